#include "shell/updater/update_archive.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

namespace tovri {

namespace {

constexpr std::size_t BLOCK = 512;
constexpr std::string_view TOP = "tovri";

struct GzCloser {
  void operator()(gzFile_s* file) const { gzclose_r(file); }
};

std::optional<std::uint64_t> octal(const char* field, std::size_t size) {
  std::uint64_t value = 0;
  std::size_t i = 0;
  while (i < size && field[i] == ' ') ++i;
  bool any = false;
  for (; i < size && field[i] >= '0' && field[i] <= '7'; ++i) {
    if (value >> 60) return std::nullopt;
    value = value * 8 + static_cast<std::uint64_t>(field[i] - '0');
    any = true;
  }
  if (!any) return std::nullopt;
  for (; i < size; ++i) {
    if (field[i] != ' ' && field[i] != '\0') return std::nullopt;
  }
  return value;
}

std::string field_text(const char* field, std::size_t size) {
  return std::string(field, strnlen(field, size));
}

class Reader {
 public:
  explicit Reader(gzFile_s* file) : file_(file) {}
  // Exactly `size` bytes, else false (the archive ends early or is damaged).
  bool read(void* into, std::size_t size) {
    auto* at = static_cast<char*>(into);
    while (size > 0) {
      const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 20));
      const int got = gzread(file_, at, chunk);
      if (got <= 0) return false;
      at += got;
      size -= static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  gzFile_s* file_;
};

std::optional<std::string> pax_path(const std::string& records) {
  std::optional<std::string> path;
  std::size_t at = 0;
  while (at < records.size()) {
    const auto space = records.find(' ', at);
    if (space == std::string::npos) break;
    const auto length = std::strtoull(records.c_str() + at, nullptr, 10);
    if (length == 0 || at + length > records.size()) break;
    const std::string record = records.substr(space + 1, at + length - space - 2);
    if (record.rfind("path=", 0) == 0) path = record.substr(5);
    at += length;
  }
  return path;
}

}  // namespace

std::optional<std::string> installation_member(std::string_view name) {
  if (name.empty() || name.front() == '/') return std::nullopt;
  while (!name.empty() && name.back() == '/') name.remove_suffix(1);
  std::string out;
  bool first = true;
  while (!name.empty() || first) {
    const auto end = name.find('/');
    const auto part = name.substr(0, end);
    if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string_view::npos)
      return std::nullopt;
    if (first) {
      if (part != TOP) return std::nullopt;
      first = false;
    } else {
      if (!out.empty()) out += '/';
      out += part;
    }
    if (end == std::string_view::npos) break;
    name.remove_prefix(end + 1);
  }
  return out;
}

std::optional<std::string> unpack_update_archive(const std::filesystem::path& archive,
                                                 const std::filesystem::path& into) {
  std::unique_ptr<gzFile_s, GzCloser> file(gzopen(archive.c_str(), "rb"));
  if (!file) return std::string("the update archive cannot be opened");
  Reader reader(file.get());
  std::uint64_t unpacked = 0;
  std::size_t members = 0;
  std::optional<std::string> long_name;
  bool saw_executable = false;
  std::vector<char> buffer(64 * 1024);

  for (;;) {
    std::array<char, BLOCK> header{};
    if (!reader.read(header.data(), BLOCK)) return std::string("the update archive ends early");
    if (std::all_of(header.begin(), header.end(), [](char c) { return c == 0; })) break;
    unsigned sum = 0;
    for (std::size_t i = 0; i < BLOCK; ++i) {
      sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
    }
    const auto stored_sum = octal(header.data() + 148, 8);
    if (!stored_sum || *stored_sum != sum) return std::string("the update archive is damaged");
    const auto size = octal(header.data() + 124, 12);
    const auto mode = octal(header.data() + 100, 8);
    if (!size || !mode) return std::string("the update archive is damaged");
    if (++members > MAX_ARCHIVE_MEMBERS)
      return std::string("the update archive has too many members");
    const char type = header[156];
    const std::uint64_t padded = (*size + BLOCK - 1) / BLOCK * BLOCK;

    if (type == 'L' || type == 'x') {  // the next member's long name
      if (*size > 64 * 1024) return std::string("the update archive is damaged");
      std::string data(static_cast<std::size_t>(padded), '\0');
      if (!reader.read(data.data(), data.size()))
        return std::string("the update archive ends early");
      data.resize(static_cast<std::size_t>(*size));
      if (type == 'L') {
        long_name = data.substr(0, strnlen(data.c_str(), data.size()));
      } else if (auto path = pax_path(data)) {
        long_name = *path;
      }
      continue;
    }

    std::string name = field_text(header.data(), 100);
    if (std::memcmp(header.data() + 257, "ustar", 5) == 0) {
      const std::string prefix = field_text(header.data() + 345, 155);
      if (!prefix.empty()) name = prefix + "/" + name;
    }
    if (long_name) name = *std::exchange(long_name, std::nullopt);
    const auto member = installation_member(name);
    if (!member) return "the update archive holds a member outside its folder: `" + name + "`";

    if (type == '5') {
      if (*size != 0) return std::string("the update archive is damaged");
      std::error_code ec;
      if (!member->empty()) std::filesystem::create_directories(into / *member, ec);
      if (ec) return "the update cannot be unpacked: " + ec.message();
      continue;
    }
    if (type != '0' && type != '\0') {
      return "the update archive holds `" + name + "`, which is not a plain file or folder";
    }
    if (member->empty()) return std::string("the update archive is damaged");
    unpacked += *size;
    if (unpacked > MAX_UNPACKED_BYTES) return std::string("the update archive unpacks too large");

    const auto target = into / *member;
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) return "the update cannot be unpacked: " + ec.message();
    if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
      return "the update archive holds `" + name + "` twice";
    }
    {
      std::ofstream out(target, std::ios::binary | std::ios::trunc);
      if (!out) return "the update cannot be unpacked: `" + *member + "` cannot be written";
      std::uint64_t left = padded;
      std::uint64_t data_left = *size;
      while (left > 0) {
        const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        if (!reader.read(buffer.data(), chunk)) return std::string("the update archive ends early");
        const auto data = static_cast<std::size_t>(std::min<std::uint64_t>(data_left, chunk));
        out.write(buffer.data(), static_cast<std::streamsize>(data));
        data_left -= data;
        left -= chunk;
      }
      out.flush();
      if (!out) return "the update cannot be unpacked: `" + *member + "` cannot be written";
    }
    const bool executable = (*mode & 0111) != 0;
    std::filesystem::permissions(
        target, executable ? std::filesystem::perms(0755) : std::filesystem::perms(0644), ec);
    if (*member == "bin/tovri") saw_executable = executable;
  }
  // The end: GNU tar writes two zero blocks; a damaged stream shows in the close.
  int code = Z_OK;
  gzerror(file.get(), &code);
  if (code != Z_OK && code != Z_STREAM_END) return std::string("the update archive is damaged");
  if (!saw_executable) return std::string("the update archive holds no bin/tovri");
  return std::nullopt;
}

}  // namespace tovri
