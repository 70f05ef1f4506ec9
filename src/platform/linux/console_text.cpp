#include "platform/console_text.hpp"

#include <cstdio>

namespace tovri {

void write_text(OutputStream stream, std::string_view utf8) {
  std::FILE* f = stream == OutputStream::standard_output ? stdout : stderr;
  std::fwrite(utf8.data(), 1, utf8.size(), f);
  std::fflush(f);
}

}  // namespace tovri
