/*
 * Checks the length-prefixed framing of page socket texts. append_page_frame writes each text
 * behind a four-byte little-endian length. PageFrameReader keeps whatever bytes arrive and yields
 * one whole text per next() call, or nothing until a frame is complete. The texts include empty,
 * large, multibyte and embedded-NUL cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/gtk/page_socket_frames.hpp"

namespace {

using tovri::gtk::append_page_frame;
using tovri::gtk::PageFrameReader;

std::vector<std::string> texts() {
  return {"window.__TOVRI__.cursor([1,2])", "", std::string(70000, 'x'), "안녕",
          std::string("a\0b", 3)};
}

TEST(PageSocketFrames, TextsComeOutWholeAndInOrderHoweverTheReadsCut) {
  std::string stream;
  for (const auto& text : texts()) ASSERT_TRUE(append_page_frame(stream, text));
  // One read of it all, a byte a read, and reads that end inside headers and texts.
  for (std::size_t piece : {stream.size(), std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
    PageFrameReader reader;
    std::vector<std::string> out;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      reader.add(stream.data() + at, std::min(piece, stream.size() - at));
      while (auto text = reader.next()) out.push_back(*text);
    }
    EXPECT_EQ(out, texts()) << "read " << piece << " bytes at a time";
    EXPECT_FALSE(reader.next());
  }
}

TEST(PageSocketFrames, AnUnfinishedFrameWaitsForTheRest) {
  std::string stream;
  append_page_frame(stream, "first");
  append_page_frame(stream, "second");
  PageFrameReader reader;
  reader.add(stream.data(), stream.size() - 1);
  EXPECT_EQ(reader.next(), "first");
  EXPECT_FALSE(reader.next());
  reader.add(stream.data() + stream.size() - 1, 1);
  EXPECT_EQ(reader.next(), "second");
  // The length is little-endian: 5 then 0, 0, 0.
  EXPECT_EQ(stream.substr(0, 4), std::string("\x05\0\0\0", 4));
}

}  // namespace
