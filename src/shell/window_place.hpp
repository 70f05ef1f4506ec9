#pragma once
// Where a window stands, kept from what the window system tells anyway (the map, each configure
// notice, a change of the frame's extents), so that neither a move nor a question about the
// window waits on a round trip to the display server. Header only: the GTK module builds it.
//
// All figures are the toolkit's (logical) pixels. The outer position is the frame's corner (the
// window manager's decorations included), the client rectangle the window's own area.
#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace tovri {

struct PlacePoint {
  int x = 0, y = 0;
  bool operator==(const PlacePoint&) const = default;
};

struct PlaceRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PlaceRect&) const = default;
};

// The decorations around the client area, as _NET_FRAME_EXTENTS gives them; all 0 undecorated.
struct FrameExtents {
  int left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const FrameExtents&) const = default;
};

class WindowPlace {
 public:
  // The window was mapped: from now on its place is known. The page always hears of it.
  PlacePoint mapped(PlaceRect client, FrameExtents frame) {
    client_ = client;
    frame_ = frame;
    known_ = true;
    asked_.clear();
    told_ = seen_outer();
    return told_;
  }

  // Unmapped: nothing is known until the next map.
  void unmapped() {
    known_ = false;
    asked_.clear();
  }

  // The program asked for the frame's corner to go to `outer`. Where it stands already, no
  // notice will come.
  void asked(PlacePoint outer) {
    if (known_ && asked_.empty() && outer == told_) return;
    if (asked_.size() == MAX_ASKED) asked_.erase(asked_.begin());
    asked_.push_back(outer);
  }

  // A configure notice: the client area stands at `client` now, in a frame of `frame` (the
  // same as before unless its size changed). Gives the outer position the page must hear of, or
  // nothing when it did not change or is where the program asked.
  std::optional<PlacePoint> configured(PlaceRect client, FrameExtents frame) {
    if (!known_) return std::nullopt;
    client_ = client;
    frame_ = frame;
    return moved();
  }

  // Where the window really stands, read from the display server once its notices and the
  // program's requests have gone quiet. A move the window manager refused or overrode, or one
  // that a resize still carrying the old place undid, leaves no notice that differs from the last
  // one told, so the requests alone would keep answering a place the window is not at. Gives the
  // outer position to tell when it is not the one answered so far.
  std::optional<PlacePoint> settled(PlaceRect client, FrameExtents frame) {
    if (!known_) return std::nullopt;
    const PlacePoint answered = asked_.empty() ? told_ : asked_.back();
    client_ = client;
    frame_ = frame;
    asked_.clear();
    told_ = seen_outer();
    if (told_ == answered) return std::nullopt;
    refused_ = true;
    return told_;
  }

  // Whether the window manager takes no move of the program's (sway and weston under XWayland):
  // none was seen done, and the window was seen short of one or put elsewhere. One that only
  // keeps some places from the window (mutter, openbox: off the screen) is taken for one until
  // it follows a move. Kept over unmaps: the window manager stays the same. The map itself says
  // nothing: X has the window where it was asked until the window manager places it.
  bool ignores_moves() const { return known_ && refused_ && !followed_; }

  // Whether a reading of the client area at `client` is where the window is answered to be.
  bool answers(const PlaceRect& client) const {
    const PlacePoint answered = asked_.empty() ? told_ : asked_.back();
    return PlacePoint{client.x - frame_.left, client.y - frame_.top} == answered;
  }

  bool known() const { return known_; }
  // Moves asked for whose notice has not come.
  bool waiting() const { return !asked_.empty(); }
  // The client area as the last notice had it.
  const PlaceRect& seen_client() const { return client_; }
  const FrameExtents& frame() const { return frame_; }

  // What to answer for the window: where it stands, or, while a move the program asked for has
  // not been seen yet, where it is on its way to. A page that moves its window and reads the
  // place back gets where it asked; should the window manager put it elsewhere, that notice is
  // told.
  PlaceRect client() const {
    if (asked_.empty()) return client_;
    return {asked_.back().x + frame_.left, asked_.back().y + frame_.top, client_.width,
            client_.height};
  }
  PlaceRect outer_rect() const {
    const PlaceRect c = client();
    return {c.x - frame_.left, c.y - frame_.top, c.width + frame_.left + frame_.right,
            c.height + frame_.top + frame_.bottom};
  }

 private:
  // Moves asked for and not yet seen: a busy machine's notices lag a walking pet by seconds.
  static constexpr std::size_t MAX_ASKED = 32;

  PlacePoint seen_outer() const { return {client_.x - frame_.left, client_.y - frame_.top}; }

  std::optional<PlacePoint> moved() {
    const PlacePoint now = seen_outer();
    if (now == told_) return std::nullopt;
    told_ = now;
    // The program's own move, seen where it was asked for: whoever asked knows already. Requests
    // before it were passed over on the way.
    auto own = std::find(asked_.begin(), asked_.end(), now);
    if (own != asked_.end()) {
      asked_.erase(asked_.begin(), own + 1);
      followed_ = true;
      return std::nullopt;
    }
    // Moved by someone else: what was asked before no longer says where the window is.
    asked_.clear();
    // Placed by the window manager before it ever took a move: its own place, not the program's.
    if (!followed_) refused_ = true;
    return now;
  }

  bool known_ = false;
  PlaceRect client_;
  FrameExtents frame_;
  PlacePoint told_;  // the outer position last told or asked for
  std::vector<PlacePoint> asked_;
  bool followed_ = false;  // a move asked for was seen done
  bool refused_ = false;   // the window was seen short of a move asked for, or put elsewhere
};

// The X window managers of Wayland compositors that never put an X program's window where it asks
// (wlroots' own, weston's): a move request gets a place of their choosing (sway centres the
// window again), so none is sent there. Told by the name the window manager gives itself.
inline bool manager_ignores_moves(std::string_view name) {
  return name == "wlroots wm" || name == "Weston WM";
}

}  // namespace tovri
