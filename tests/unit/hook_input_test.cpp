#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "hook/hook_input.hpp"

using namespace std::chrono_literals;

namespace {

TEST(HookInput, EndOfTheFirstValue) {
  const std::pair<std::vector<std::string>, std::optional<std::size_t>> cases[] = {
      {{R"({"a":"}"})"}, 9},
      {{" \r\n\t{\"a\":", R"([1,{"b":"\"}]"}]})", " trailing"}, 26},
      {{R"("a \"quoted\" one")", "{}"}, 18},
      {{"[[]]]"}, 4},
      {{"{\"a\":\"\\", "\\\"}"}, 10},  // an escaped reverse solidus split across pieces
      // Not yet ended, or never here: a number or a literal may go on.
      {{R"({"a":1)", ",\"b\":[2]"}, std::nullopt},
      {{"42", "}"}, std::nullopt},
      {{"true"}, std::nullopt},
      {{"", "  "}, std::nullopt},
  };
  for (const auto& [pieces, end] : cases) {
    SCOPED_TRACE(pieces.front());
    tovri::JsonValueEnd value;
    std::optional<std::size_t> found;
    for (const auto& piece : pieces) found = value.feed(piece);
    EXPECT_EQ(found, end);
  }
}

// What a reader is asked for and gives, piece by piece: a piece of bytes, or nothing for a while
// (bytes empty, not ended), or the end.
struct ScriptedInput {
  std::vector<tovri::InputPiece> script;
  std::vector<std::string> bytes;
  std::size_t calls = 0;
  std::chrono::milliseconds longest_wait{};
  tovri::InputReader reader() {
    return [this](char* out, std::size_t count, std::chrono::milliseconds wait) {
      longest_wait = std::max(longest_wait, wait);
      if (calls >= script.size()) return tovri::InputPiece{0, false};
      const auto& text = bytes[calls];
      const std::size_t n = std::min(text.size(), count);
      std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out);
      return tovri::InputPiece{n, script[calls++].ended};
    };
  }
  void add(std::string text, bool ended = false) {
    script.push_back({text.size(), ended});
    bytes.push_back(std::move(text));
  }
};

TEST(HookInput, ReadsUntilTheValueTheEndOrASilence) {
  {
    SCOPED_TRACE("a complete object is enough, and what follows it is left");
    ScriptedInput in;
    in.add(R"({"session_id":)");
    in.add(R"("S"} more)");
    in.add("never asked for");
    EXPECT_EQ(tovri::read_hook_input(1024, in.reader()), R"({"session_id":"S"})");
    EXPECT_EQ(in.calls, 2u);
    EXPECT_LE(in.longest_wait, tovri::HOOK_INPUT_QUIET);
  }
  {
    SCOPED_TRACE("the end keeps what came");
    ScriptedInput in;
    in.add(R"({"cut)");
    in.add("", true);
    EXPECT_EQ(tovri::read_hook_input(1024, in.reader()), R"({"cut)");
  }
  {
    SCOPED_TRACE("a silence ends it");
    ScriptedInput in;
    in.add("4");
    in.add("2");
    EXPECT_EQ(tovri::read_hook_input(1024, in.reader()), "42");
    EXPECT_EQ(in.calls, 2u);
  }
  {
    SCOPED_TRACE("never past the limit");
    ScriptedInput in;
    for (int i = 0; i < 10; ++i) in.add(std::string(40, '['));
    EXPECT_EQ(tovri::read_hook_input(100, in.reader()).size(), 100u);
  }
}

// A writer that keeps sending a byte now and then, never a whole value, still lets it end.
TEST(HookInput, ATrickleEndsInBoundedTime) {
  std::size_t calls = 0;
  const auto started = std::chrono::steady_clock::now();
  const auto input =
      tovri::read_hook_input(1u << 20, [&](char* out, std::size_t, std::chrono::milliseconds) {
        std::this_thread::sleep_for(20ms);
        ++calls;
        out[0] = '[';
        return tovri::InputPiece{1, false};
      });
  EXPECT_EQ(input.size(), calls);
  EXPECT_LT(std::chrono::steady_clock::now() - started, tovri::HOOK_INPUT_TIME + 5s);
}

}  // namespace
