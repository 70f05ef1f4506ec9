#include "hook/transcript_title.hpp"

#include "hook/bounded_json.hpp"
#include "platform/regular_file.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace tovri {

std::optional<std::string> last_json_line_field(std::string_view lines, std::string_view marker,
                                                const char* field) {
  std::size_t end = lines.size();
  // An empty remainder after the final line feed is not a line.
  if (end > 0 && lines[end - 1] == '\n') --end;
  for (;;) {
    const std::size_t nl = end == 0 ? std::string_view::npos : lines.rfind('\n', end - 1);
    const std::size_t start = nl == std::string_view::npos ? 0 : nl + 1;
    std::string_view line = lines.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find(marker) != std::string_view::npos) {
      auto value = parse_bounded_json(line, MAX_TRANSCRIPT_LINE_DEPTH);
      if (value && value->is_object()) {
        auto it = value->find(field);
        if (it != value->end() && it->is_string()) return it->get<std::string>();
      }
    }
    if (nl == std::string_view::npos) return std::nullopt;
    end = nl;
  }
}

std::optional<std::string> transcript_title(const std::filesystem::path& transcript) {
  auto read = read_regular_file(transcript, MAX_TRANSCRIPT_BYTES, Links::follow);
  if (!read || !is_valid_utf8(*read)) return std::nullopt;
  const std::string& text = *read;

  for (auto [marker, field] :
       {std::pair{"\"custom-title\"", "customTitle"}, std::pair{"\"ai-title\"", "aiTitle"}}) {
    auto found = last_json_line_field(text, marker, field);
    if (found && !is_blank(*found)) return found;
  }
  return std::nullopt;
}

}  // namespace tovri
