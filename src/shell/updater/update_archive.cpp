/*
 * Unpacks a gzip tar into a folder, reading through one libarchive handle and writing to disk
 * through another. unpack_update_archive opens both and walks the headers in order. unpack_member
 * checks each entry's count, path, type, size budget and duplicates, rewrites its path to lie
 * under `into`, and sets its permissions. copy_data then streams the entry's blocks. Unpacking
 * carries the two handles and the running totals from one member to the next. The whole unpack
 * fails unless `bin/tovri` arrived as a file with an execute bit.
 */
#include "shell/updater/update_archive.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <system_error>

namespace tovri {

namespace {

// The one first path component every member must have.
constexpr std::string_view TOP = "tovri";

struct ReadCloser {
  void operator()(struct archive* a) const { archive_read_free(a); }
};
struct WriteCloser {
  void operator()(struct archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<struct archive, ReadCloser>;
using Writer = std::unique_ptr<struct archive, WriteCloser>;

std::string error_of(struct archive* a) {
  const char* text = archive_error_string(a);
  return text ? std::string(text) : std::string("unknown error");
}

// `into` is held by reference, so an Unpacking must not outlive the caller's path. `unpacked` sums
// header sizes and `members` counts every header, the top folder included.
struct Unpacking {
  struct archive* in;
  struct archive* out;
  const std::filesystem::path& into;
  std::uint64_t unpacked = 0;
  std::size_t members = 0;
  bool saw_executable = false;
};

// The member's bytes through to its file; libarchive stops at the size its header gives.
Status copy_data(Unpacking& u, const std::string& member) {
  for (;;) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    // Each block's offset is handed on unchanged, so it lands at the position the reader gives it
    // in the file.
    const int status = archive_read_data_block(u.in, &block, &size, &offset);
    if (status == ARCHIVE_EOF) return {};
    if (status != ARCHIVE_OK)
      return Error{"the update archive is damaged or ends early: " + error_of(u.in)};
    if (archive_write_data_block(u.out, block, size, offset) != ARCHIVE_OK)
      return Error{"the update cannot be unpacked: `" + member + "`: " + error_of(u.out)};
  }
}

// One member checked, then written below `into`.
Status unpack_member(Unpacking& u, struct archive_entry* entry) {
  const char* raw_name = archive_entry_pathname(entry);
  const std::string name = raw_name ? raw_name : "";
  // The count is raised before any other check, so the 10001st header fails whatever it is.
  if (++u.members > MAX_ARCHIVE_MEMBERS) return Error{"the update archive has too many members"};
  const auto member = installation_member(name);
  if (!member) return Error{"the update archive holds a member outside its folder: `" + name + "`"};
  const auto type = archive_entry_filetype(entry);
  // Links, devices, fifos and hard-link entries are all refused; only regular files and
  // directories pass.
  if ((type != AE_IFREG && type != AE_IFDIR) || archive_entry_hardlink(entry) != nullptr) {
    return Error{"the update archive holds `" + name + "`, which is not a plain file or folder"};
  }
  const bool folder = type == AE_IFDIR;
  if (member->empty()) {
    if (!folder) return Error{"the update archive is damaged"};
    return {};  // the top folder is `into` itself
  }
  // Sizes are summed from headers before any data is written. For example, two 600 MiB files total
  // 1200 MiB, above the 1024 MiB cap, so the second fails before its bytes arrive.
  const auto size = archive_entry_size(entry);
  if (size < 0) return Error{"the update archive is damaged"};
  u.unpacked += static_cast<std::uint64_t>(size);
  if (u.unpacked > MAX_UNPACKED_BYTES) return Error{"the update archive unpacks too large"};

  const auto target = u.into / *member;
  std::error_code ec;
  // symlink_status does not follow a link at the target, so a link there also counts as already
  // existing.
  const auto status = std::filesystem::symlink_status(target, ec);
  if (std::filesystem::exists(status)) {
    // A folder made already for a file inside it is no second member.
    if (folder && std::filesystem::is_directory(status)) return {};
    return Error{"the update archive holds `" + name + "` twice"};
  }

  // Any execute bit marks a file executable. The archive's own mode is then replaced by 0755 or
  // 0644, dropping its other bits.
  const bool executable = !folder && (archive_entry_perm(entry) & 0111) != 0;
  archive_entry_set_pathname(entry, target.c_str());
  archive_entry_set_perm(entry, folder || executable ? 0755 : 0644);
  if (archive_write_header(u.out, entry) != ARCHIVE_OK)
    return Error{"the update cannot be unpacked: `" + *member + "`: " + error_of(u.out)};
  if (!folder) {
    if (auto copied = copy_data(u, *member); !copied) return copied;
  }
  if (archive_write_finish_entry(u.out) != ARCHIVE_OK)
    return Error{"the update cannot be unpacked: `" + *member + "`: " + error_of(u.out)};
  // bin/tovri counts only as a file with an execute bit; as a folder, or without one, it leaves
  // the flag false.
  if (*member == "bin/tovri") u.saw_executable = executable;
  return {};
}

}  // namespace

// Trailing slashes are stripped, then the name is split on '/'. For example, "tovri/bin/tovri"
// gives "bin/tovri" and "tovri/" gives "". "tovri//x", "./tovri/x", "other/x" and any part with a
// backslash give nothing.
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

Status unpack_update_archive(const std::filesystem::path& archive,
                             const std::filesystem::path& into) {
  Reader in(archive_read_new());
  Writer out(archive_write_disk_new());
  if (!in || !out) return Error{"the update archive cannot be opened"};
  // Only the gzip filter and the tar format are enabled, so any other kind of archive fails at its
  // first header.
  archive_read_support_filter_gzip(in.get());
  archive_read_support_format_tar(in.get());
  // Each member's path is checked above and made absolute below `into`; libarchive's own rules
  // refuse what would still pass through a link or climb out with "..".
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                ARCHIVE_EXTRACT_NO_OVERWRITE);
  if (archive_read_open_filename(in.get(), archive.c_str(), 64 * 1024) != ARCHIVE_OK)
    return Error{"the update archive cannot be opened: " + error_of(in.get())};

  Unpacking u{in.get(), out.get(), into};
  for (;;) {
    struct archive_entry* entry = nullptr;
    const int status = archive_read_next_header(in.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK)
      return Error{"the update archive is damaged or ends early: " + error_of(in.get())};
    if (auto unpacked = unpack_member(u, entry); !unpacked) return unpacked;
  }
  if (!u.saw_executable) return Error{"the update archive holds no bin/tovri"};
  return {};
}

}  // namespace tovri
