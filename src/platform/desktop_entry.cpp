#include "platform/desktop_entry.hpp"

#include <cstddef>

namespace tovri {

namespace {

// The escapes every string value takes; applied after the Exec quoting, undone before it.
std::string escape_string_value(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string unescape_string_value(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (const char c = text[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default:
        // Not a string escape: it belongs to the Exec quoting.
        out += '\\';
        out += c;
    }
  }
  return out;
}

// The first argument of an Exec value whose string escapes are undone.
std::optional<std::string> first_argument(std::string_view exec) {
  std::size_t i = 0;
  while (i < exec.size() && exec[i] == ' ') ++i;
  std::string word;
  if (i < exec.size() && exec[i] == '"') {
    for (++i; i < exec.size(); ++i) {
      const char c = exec[i];
      if (c == '"') break;
      if (c == '\\' && i + 1 < exec.size()) {
        const char next = exec[i + 1];
        if (next == '"' || next == '`' || next == '$' || next == '\\') {
          word += next;
          ++i;
          continue;
        }
      }
      word += c;
    }
    if (i >= exec.size()) return std::nullopt;  // the quote never closes
  } else {
    while (i < exec.size() && exec[i] != ' ' && exec[i] != '\t') word += exec[i++];
  }
  // Field codes: "%%" is a literal percent sign; any other makes the word something else.
  std::string out;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (word[k] != '%') {
      out += word[k];
    } else if (k + 1 < word.size() && word[k + 1] == '%') {
      out += '%';
      ++k;
    } else {
      return std::nullopt;
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

std::string_view trim_left(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

}  // namespace

std::string desktop_exec_value(std::string_view program) {
  std::string quoted = "\"";
  for (const char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return escape_string_value(quoted);
}

std::string autostart_desktop_entry(std::string_view name, std::string_view program,
                                    std::string_view icon) {
  // TryExec is a plain string, not quoted as Exec is.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" +
         escape_string_value(name) + "\nIcon=" + escape_string_value(icon) +
         "\nTryExec=" + escape_string_value(program) + "\nExec=" + desktop_exec_value(program) +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

DesktopEntryFacts read_desktop_entry(std::string_view text) {
  DesktopEntryFacts facts;
  bool in_main_group = false;
  bool seen_exec = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = trim_right(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = trim_right(line.substr(0, eq));
    const std::string_view value = trim_left(line.substr(eq + 1));
    // The first of a repeated key counts, as for the readers that start the entry.
    if (key == "Exec" && !seen_exec) {
      seen_exec = true;
      facts.program = first_argument(unescape_string_value(value));
    } else if (key == "Hidden") {
      facts.hidden = value == "true";
    }
  }
  return facts;
}

}  // namespace tovri
