#include <gtest/gtest.h>

#include <optional>

#include "shell/window_place.hpp"

namespace tovri {
namespace {

using Told = std::optional<PlacePoint>;

constexpr FrameExtents OPENBOX{1, 1, 22, 4};  // a decorated window's frame
constexpr FrameExtents NONE{};

PlaceRect at(int x, int y, int width = 300, int height = 200) { return {x, y, width, height}; }

TEST(WindowPlace, TheFrameCornerIsTheClientLessItsDecorations) {
  WindowPlace place;
  EXPECT_EQ(place.mapped(at(101, 122), OPENBOX), (PlacePoint{100, 100}));
  EXPECT_EQ(place.outer_rect(), (PlaceRect{100, 100, 302, 226}));
  // The window manager moves the frame: told as the frame's corner.
  EXPECT_EQ(place.configured(at(401, 322), OPENBOX), Told(PlacePoint{400, 300}));
  // A new size in the same place tells nothing; the outer size follows.
  EXPECT_EQ(place.configured(at(401, 322, 500, 400), OPENBOX), Told());
  EXPECT_EQ(place.outer_rect(), (PlaceRect{400, 300, 502, 426}));
  // Decorations gone (the client stays): the frame's corner moved.
  EXPECT_EQ(place.configured(at(401, 322, 500, 400), NONE), Told(PlacePoint{401, 322}));
}

TEST(WindowPlace, TheProgramsOwnMovesAreNotToldBack) {
  WindowPlace place;
  place.mapped(at(0, 0), NONE);
  // Twelve steps a second: each seen where it was asked for, even when the notices lag behind.
  for (int x = 10; x <= 30; x += 10) place.asked({x, 5});
  for (int x = 10; x <= 30; x += 10) EXPECT_EQ(place.configured(at(x, 5), NONE), Told()) << x;
  // A notice for a step passed over on the way is not one either.
  place.asked({40, 5});
  place.asked({50, 5});
  EXPECT_EQ(place.configured(at(50, 5), NONE), Told());
  EXPECT_EQ(place.configured(at(40, 5), NONE), Told(PlacePoint{40, 5}));
  // With decorations the program asks for the frame's corner.
  place.mapped(at(1, 22), OPENBOX);
  place.asked({200, 100});
  EXPECT_EQ(place.configured(at(201, 122), OPENBOX), Told());
}

TEST(WindowPlace, AMoveOnItsWayIsAnsweredWhereItWasAsked) {
  WindowPlace place;
  place.mapped(at(1, 22), OPENBOX);
  // Read back at once, before the notice: where the program asked, not where it was.
  place.asked({500, 344});
  EXPECT_EQ(place.outer_rect(), (PlaceRect{500, 344, 302, 226}));
  EXPECT_EQ(place.client(), at(501, 366));
  EXPECT_EQ(place.seen_client(), at(1, 22));
  EXPECT_EQ(place.configured(at(501, 366), OPENBOX), Told());
  EXPECT_EQ(place.outer_rect(), (PlaceRect{500, 344, 302, 226}));
  // The window manager puts it elsewhere: told, and answered from then on.
  place.asked({900, 900});
  EXPECT_EQ(place.configured(at(701, 622), OPENBOX), Told(PlacePoint{700, 600}));
  EXPECT_EQ(place.outer_rect(), (PlaceRect{700, 600, 302, 226}));
}

TEST(WindowPlace, MovesOfAnyoneElseAreTold) {
  WindowPlace place;
  place.mapped(at(0, 0), NONE);
  // The window manager keeps the window elsewhere than asked.
  place.asked({-50, 700});
  EXPECT_EQ(place.configured(at(0, 600), NONE), Told(PlacePoint{0, 600}));
  // After that the old request hides no move: the user drags it there later.
  EXPECT_EQ(place.configured(at(-50, 700), NONE), Told(PlacePoint{-50, 700}));
  // Asked for where it stands: no notice comes, and none is waited for.
  place.asked({-50, 700});
  EXPECT_EQ(place.configured(at(90, 90), NONE), Told(PlacePoint{90, 90}));
  EXPECT_EQ(place.configured(at(-50, 700), NONE), Told(PlacePoint{-50, 700}));
  // The same place again tells nothing.
  EXPECT_EQ(place.configured(at(-50, 700), NONE), Told());
}

TEST(WindowPlace, TheRealPlaceReadOnceQuietEndsWhatTheNoticesLeftOpen) {
  WindowPlace place;
  place.mapped(at(1, 78), OPENBOX);
  // A move the window manager refuses: no notice, or one of the place it keeps. Answered where
  // asked until the real place is read; then told, and answered from then on.
  place.asked({0, 100});
  EXPECT_EQ(place.configured(at(1, 78), OPENBOX), Told());
  EXPECT_EQ(place.outer_rect().y, 100);
  EXPECT_FALSE(place.answers(at(1, 78)));
  EXPECT_TRUE(place.answers(at(1, 122)));
  EXPECT_EQ(place.settled(at(1, 78), OPENBOX), Told(PlacePoint{0, 56}));
  EXPECT_TRUE(place.answers(at(1, 78)));
  EXPECT_EQ(place.outer_rect(), (PlaceRect{0, 56, 302, 226}));
  EXPECT_FALSE(place.waiting());
  // The move arrives late after all: its notice is a move like any other.
  EXPECT_EQ(place.configured(at(1, 122), OPENBOX), Told(PlacePoint{0, 100}));
  // Where it was asked, or where the page was told: nothing to tell.
  place.asked({0, 12});
  EXPECT_TRUE(place.waiting());
  EXPECT_EQ(place.settled(at(1, 34), OPENBOX), Told());
  EXPECT_EQ(place.settled(at(1, 34), OPENBOX), Told());
  EXPECT_EQ(place.configured(at(1, 34), OPENBOX), Told());
  // Unmapped in between: nothing is known, nothing told.
  place.unmapped();
  EXPECT_EQ(place.settled(at(9, 9), OPENBOX), Told());
}

// Whether the window manager ignores the program's moves, as the drags need to know: where none
// was seen done and the window was placed elsewhere or kept short of one.
TEST(WindowPlace, MovesAreIgnoredWhereNoneWasSeenDone) {
  struct Case {
    const char* manager;
    void (*run)(WindowPlace&);
    bool ignores;
  };
  const Case cases[] = {
      // sway: mapped where asked as far as X knows, then centred; no move taken after.
      {"sway",
       [](WindowPlace& p) {
         EXPECT_EQ(p.configured(at(500, 308), NONE), Told(PlacePoint{500, 308}));
         p.asked({200, 108});
         EXPECT_EQ(p.configured(at(500, 308), NONE), Told());
         EXPECT_EQ(p.settled(at(500, 308), NONE), Told(PlacePoint{500, 308}));
       },
       true},
      {"sway at the start",
       [](WindowPlace& p) {
         EXPECT_EQ(p.configured(at(500, 308), NONE), Told(PlacePoint{500, 308}));
       },
       true},
      // A move asked for and never done, nothing else seen.
      {"weston",
       [](WindowPlace& p) {
         p.asked({300, 300});
         EXPECT_EQ(p.settled(at(1020, 625), NONE), Told(PlacePoint{1020, 625}));
       },
       true},
      // openbox: where it was put, and the moves followed.
      {"openbox",
       [](WindowPlace& p) {
         p.asked({900, 625});
         EXPECT_EQ(p.configured(at(900, 625), NONE), Told());
       },
       false},
      // mutter: pushed on screen at first, a walk followed, then a peek below the work area kept
      // from it.
      {"mutter",
       [](WindowPlace& p) {
         EXPECT_EQ(p.configured(at(1000, 616), NONE), Told(PlacePoint{1000, 616}));
         p.asked({990, 616});
         EXPECT_EQ(p.configured(at(990, 616), NONE), Told());
         p.asked({990, 655});
         EXPECT_EQ(p.settled(at(990, 616), NONE), Told(PlacePoint{990, 616}));
       },
       false},
      {"left alone", [](WindowPlace& p) { EXPECT_EQ(p.settled(at(1020, 625), NONE), Told()); },
       false},
  };
  for (const auto& c : cases) {
    WindowPlace place;
    place.mapped(at(1020, 625), NONE);
    c.run(place);
    EXPECT_EQ(place.ignores_moves(), c.ignores) << c.manager;
    // Unmapped nothing is known; mapped again, the window manager is the same.
    place.unmapped();
    EXPECT_FALSE(place.ignores_moves()) << c.manager;
    place.mapped(at(1020, 625), NONE);
    EXPECT_EQ(place.ignores_moves(), c.ignores) << c.manager;
  }
}

TEST(WindowPlace, UnmappedNothingIsKnownAndTheMapAlwaysTells) {
  WindowPlace place;
  EXPECT_FALSE(place.known());
  EXPECT_EQ(place.configured(at(5, 5), NONE), Told());
  place.asked({40, 50});  // placed while hidden: the map tells it all the same
  EXPECT_EQ(place.mapped(at(40, 50), NONE), (PlacePoint{40, 50}));
  EXPECT_TRUE(place.known());
  place.unmapped();
  EXPECT_FALSE(place.known());
  EXPECT_EQ(place.configured(at(70, 70), NONE), Told());
  EXPECT_EQ(place.mapped(at(40, 50), NONE), (PlacePoint{40, 50}));
}

}  // namespace
}  // namespace tovri
