#include "hook/transcript_title.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <system_error>

#include "hook/white_space.hpp"
#include "json/utf8.hpp"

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
      auto value = nlohmann::json::parse(line, nullptr, false);
      if (value.is_object()) {
        auto it = value.find(field);
        if (it != value.end() && it->is_string()) return it->get<std::string>();
      }
    }
    if (nl == std::string_view::npos) return std::nullopt;
    end = nl;
  }
}

std::optional<std::string> transcript_title(const std::filesystem::path& transcript) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(transcript, ec);
  if (ec || size > MAX_TRANSCRIPT_BYTES) return std::nullopt;
  std::ifstream in(transcript, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  text.resize(static_cast<std::size_t>(size));
  in.read(text.data(), static_cast<std::streamsize>(size));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad() || !is_valid_utf8(text)) return std::nullopt;

  for (auto [marker, field] : {std::pair{"\"custom-title\"", "customTitle"},
                               std::pair{"\"ai-title\"", "aiTitle"}}) {
    auto found = last_json_line_field(text, marker, field);
    if (found && !is_blank(*found)) return found;
  }
  return std::nullopt;
}

}  // namespace tovri
