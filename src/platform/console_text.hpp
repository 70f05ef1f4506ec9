#pragma once
#include <string_view>

namespace tovri {

enum class OutputStream { standard_output, standard_error };

// Writes UTF-8 text as it is; on a Windows console it is shown as Unicode text (the console's
// code page is not UTF-8), into a pipe or file the bytes go unchanged.
void write_text(OutputStream stream, std::string_view utf8);

}  // namespace tovri
