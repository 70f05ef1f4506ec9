// bench/link: link and unlink of a generated 5 MiB Claude Code settings.json, next
// to parsing and dumping the same text with nlohmann::ordered_json. Prints medians.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "agents/agents.hpp"
#include "agents/hook_linking.hpp"
#include "json/json_value.hpp"
#include "platform/environment_write.hpp"
#include "platform/path_text.hpp"

namespace fs = std::filesystem;

namespace {

// A settings file of the usual kinds of content, grown to the size asked for.
std::string generate_settings(std::size_t target_bytes) {
  // A fixed head, 2000 permission entries, 40 hook events of 20 groups each with non-ASCII text
  // and escapes, then project entries until the size is reached.
  std::string s =
      "{\n  \"model\": \"opus\",\n  \"cleanupPeriodDays\": 1e2,\n  \"permissions\": {\n    "
      "\"allow\": [\n";
  for (int i = 0; i < 2000; ++i) {
    s += "      \"Bash(tool-" + std::to_string(i) + " --flag:*)\",\n";
  }
  s += "      \"Read(~/notes/**)\"\n    ],\n    \"deny\": []\n  },\n  \"hooks\": {\n";
  // Every event closes with "],", which stays valid JSON because the "Stop": [] member always
  // follows.
  for (int e = 0; e < 40; ++e) {
    s += "    \"Event" + std::to_string(e) + "\": [\n";
    for (int g = 0; g < 20; ++g) {
      s += "      {\n        \"matcher\": \"Tool" + std::to_string(g) +
           "\",\n        \"hooks\": [\n          {\n            \"type\": \"command\",\n"
           "            \"command\": \"say \\\"끝\\\" \\u0001 \\\\ done-" +
           std::to_string(g) + "\",\n            \"timeout\": 30\n          }\n        ]\n      }" +
           (g < 19 ? ",\n" : "\n");
    }
    s += "    ],\n";
  }
  s += "    \"Stop\": []\n  },\n  \"projects\": {\n";
  // The size is checked before each project, so the loop stops at the first size of at least
  // target_bytes - 400 (5242480 for 5 MiB); the closing text is then appended.
  for (int p = 0; s.size() < target_bytes - 400; ++p) {
    // A comma before every project but the first keeps the object valid.
    if (p > 0) s += ",\n";
    s += "    \"/home/user/projects/프로젝트-" + std::to_string(p) +
         "\": {\n      \"allowedTools\": [\"Edit\", \"Write\", \"Bash\"],\n"
         "      \"history\": [\n        {\"display\": \"고쳐 줘 \\ud83d\\ude00 \\n 줄\", "
         "\"pastedContents\": {}},\n"
         "        {\"display\": \"run the tests, then commit\", \"pastedContents\": {}}\n      ],\n"
         "      \"lastCost\": 0.0731,\n      \"lastDuration\": 123456,\n      \"trusted\": true,\n"
         "      \"mcpServers\": null\n    }";
  }
  s += "\n  },\n  \"env\": {\n    \"A\": \"값\"\n  }\n}\n";
  return s;
}

// Takes the vector by value, so sorting leaves the caller's samples alone; with an even count it
// takes the upper middle, e.g. [1, 2, 3, 4] gives 3.
double median_ms(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double time_ms(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void write_plain(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: link_bench <folder> [rounds]\n");
    return 2;
  }
  const fs::path folder = argv[1];
  // A non-numeric or zero count from atoi becomes 1, so every vector gets at least one sample.
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
  tovri::set_env_var("TOVRI_AGENT_HOME", tovri::path_to_utf8(folder));
  // The first row is Claude Code, whose config_path matches the file written at config.
  const tovri::AgentSpec& claude = tovri::AGENTS[0];
  const fs::path config = folder / ".claude" / "settings.json";
  fs::create_directories(config.parent_path());

  const std::string text = generate_settings(5 * 1024 * 1024);
  std::vector<double> nl_parse, nl_dump, sorted_parse, sorted_dump, own_parse, own_write,
      link_first, link_again, unlink;
  // Output sizes are summed and decide the exit code, so the dump and write results are used.
  std::size_t sink = 0;
  for (int r = 0; r < rounds; ++r) {
    nlohmann::ordered_json j;
    nl_parse.push_back(time_ms([&] { j = nlohmann::ordered_json::parse(text); }));
    nl_dump.push_back(time_ms([&] { sink += j.dump(2).size(); }));

    nlohmann::json sorted;
    sorted_parse.push_back(time_ms([&] { sorted = nlohmann::json::parse(text); }));
    sorted_dump.push_back(time_ms([&] { sink += sorted.dump(2).size(); }));

    tovri::JsonParse doc = tovri::JsonValue::null();
    own_parse.push_back(time_ms([&] { doc = tovri::parse_document(text); }));
    own_write.push_back(time_ms([&] {
      std::string out;
      tovri::write_value_pretty(out, doc.value(), 0);
      sink += out.size();
    }));

    // Rewritten every round, so each first link starts from the same text without the pet's hooks.
    write_plain(config, text);
    tovri::Status err;
    link_first.push_back(
        time_ms([&] { err = tovri::link_agent_hooks(claude, "/opt/tovri/tovri"); }));
    // Each step runs only after the one before succeeded; the second link reads text that already
    // holds the hook, so link_agent_hooks skips the backup when config_mentions_hook finds it.
    if (err)
      link_again.push_back(
          time_ms([&] { err = tovri::link_agent_hooks(claude, "/opt/tovri/tovri"); }));
    if (err) unlink.push_back(time_ms([&] { err = tovri::unlink_agent_hooks(claude); }));
    // The status of whichever step ran last; the first failure ends the program before anything is
    // printed, so median_ms never sees an empty vector.
    if (!err) {
      std::fprintf(stderr, "link failed: %s\n", err.error().c_str());
      return 1;
    }
  }
  // The baseline for the link ratios below: median ordered_json parse plus median dump of the same
  // text.
  const double nl = median_ms(nl_parse) + median_ms(nl_dump);
  std::printf("settings.json: %.2f MiB, %d rounds, files in %s\n", text.size() / 1048576.0, rounds,
              folder.string().c_str());
  std::printf("nlohmann::ordered_json parse %.1f ms + dump %.1f ms = %.1f ms\n",
              median_ms(nl_parse), median_ms(nl_dump), nl);
  std::printf("(nlohmann::json, keys sorted: parse %.1f ms + dump %.1f ms = %.1f ms)\n",
              median_ms(sorted_parse), median_ms(sorted_dump),
              median_ms(sorted_parse) + median_ms(sorted_dump));
  std::printf("JsonValue parse %.1f ms + write %.1f ms = %.1f ms\n", median_ms(own_parse),
              median_ms(own_write), median_ms(own_parse) + median_ms(own_write));
  std::printf("link (first: read, backup, write, flush, rename) %.1f ms = %.2fx\n",
              median_ms(link_first), median_ms(link_first) / nl);
  std::printf("link again (no backup) %.1f ms = %.2fx\n", median_ms(link_again),
              median_ms(link_again) / nl);
  std::printf("unlink %.1f ms = %.2fx\n", median_ms(unlink), median_ms(unlink) / nl);
  // Exits with 1 if nothing was produced at all.
  return sink == 0 ? 1 : 0;
}
