#include <array>
#include <optional>
#include <vector>

#include "platform/listener_owner.hpp"

namespace tovri {

namespace {

// The state column's hex code for a listening TCP socket.
constexpr std::string_view LISTEN_STATE = "0A";

// Splits on runs of spaces and tabs, so leading, trailing and repeated separators give no empty
// columns: "  a \tb " yields two columns.
std::vector<std::string_view> columns(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// One to eight hex digits of either case, the most a 32-bit value holds, so the shifts cannot
// overflow; empty text, longer text or any other character gives nothing.
std::optional<std::uint32_t> hex_word(std::string_view text) {
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : text) {
    std::uint32_t d = 0;
    if (c >= '0' && c <= '9') {
      d = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      d = static_cast<std::uint32_t>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      d = static_cast<std::uint32_t>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
    v = v << 4 | d;
  }
  return v;
}

// Up to ten digits are summed in 64 bits, where 9999999999 still fits, and anything above
// 4294967295 is then refused.
std::optional<std::uint32_t> decimal(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

// The kernel prints each 32-bit word of the address as the number its bytes (in network order)
// make on this machine, so the words to compare with are made the same way.
std::uint32_t native_word(std::array<unsigned char, 4> bytes) {
  std::uint32_t v = 0;
  // Writes the bytes into the integer's memory in order, so on a little-endian machine {127, 0, 0,
  // 1} reads back as 0x0100007F, which the kernel prints as 0100007F.
  auto* p = reinterpret_cast<unsigned char*>(&v);
  for (std::size_t i = 0; i < 4; ++i) p[i] = bytes[i];
  return v;
}

// The address receives connections to 127.0.0.1.
bool takes_loopback(std::string_view hex) {
  const std::uint32_t loopback = native_word({127, 0, 0, 1});
  // Eight hex digits are an IPv4 address: loopback itself, or 0 for any address.
  if (hex.size() == 8) {
    auto w = hex_word(hex);
    return w && (*w == loopback || *w == 0);
  }
  // Otherwise only a 32-digit IPv6 address is understood: four words, each printed the same way as
  // an IPv4 word.
  if (hex.size() != 32) return false;
  std::array<std::uint32_t, 4> w{};
  for (std::size_t i = 0; i < 4; ++i) {
    auto word = hex_word(hex.substr(i * 8, 8));
    if (!word) return false;
    w[i] = *word;
  }
  // Every accepted IPv6 form begins with 64 zero bits.
  if (w[0] != 0 || w[1] != 0) return false;
  if (w[2] == 0 && w[3] == 0) return true;  // ::, which also takes IPv4 unless v6only
  // IPv4-mapped: the third word holds the bytes 00 00 FF FF, and the fourth is the IPv4 address,
  // loopback or any.
  return w[2] == native_word({0, 0, 0xFF, 0xFF}) && (w[3] == loopback || w[3] == 0);
}

// Counts the table's listeners of the port; false when one is another user's.
bool scan(std::string_view table, std::uint16_t port, std::uint32_t uid, int& found) {
  std::size_t pos = 0;
  bool header = true;
  // A last line without a newline ends at the table's end; pos then moves past the table and ends
  // the loop.
  while (pos < table.size()) {
    auto end = table.find('\n', pos);
    if (end == std::string_view::npos) end = table.size();
    const auto line = table.substr(pos, end - pos);
    pos = end + 1;
    if (header) {
      header = false;
      continue;
    }
    const auto cols = columns(line);
    // Column 1 is the local address:port, column 3 the state and column 7 the uid; shorter rows
    // are skipped.
    if (cols.size() < 8 || cols[3] != LISTEN_STATE) continue;
    // The port follows the last colon as hex digits.
    const auto colon = cols[1].rfind(':');
    if (colon == std::string_view::npos) continue;
    const auto row_port = hex_word(cols[1].substr(colon + 1));
    if (!row_port || *row_port != port || !takes_loopback(cols[1].substr(0, colon))) continue;
    const auto owner = decimal(cols[7]);
    // An owner column that does not parse counts as someone else's, so one such row makes the
    // whole answer false.
    if (!owner || *owner != uid) return false;
    ++found;
  }
  return true;
}

}  // namespace

bool proc_listeners_owned_by(std::string_view tcp, std::string_view tcp6, std::uint16_t port,
                             std::uint32_t uid) {
  int found = 0;
  // found carries across both tables, so a listener that appears only in tcp6 still counts; tcp6
  // is not scanned once tcp has shown a foreign owner.
  if (!scan(tcp, port, uid, found) || !scan(tcp6, port, uid, found)) return false;
  // Tables with no matching listener at all give false.
  return found > 0;
}

}  // namespace tovri
