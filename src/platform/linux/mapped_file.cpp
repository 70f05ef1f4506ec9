#include "platform/mapped_file.hpp"

#include <signal.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>

namespace tovri {

namespace {

// A file cut short under its mapping raises SIGBUS at the first byte read past its new end. While
// a mapping is open, that signal is caught for it: the whole mapping is replaced by zero pages
// (so no read of it faults again) and marked as cut. One mapping at a time is guarded.
std::atomic<bool> claimed{false};
std::atomic<char*> guarded_begin{nullptr};
std::atomic<std::size_t> guarded_size{0};
std::atomic<bool> cut{false};
struct sigaction previous_action {};

void on_bus_error(int signal, siginfo_t* info, void* /*context*/) {
  char* const begin = guarded_begin.load();
  const std::size_t size = guarded_size.load();
  char* const at = static_cast<char*>(info->si_addr);
  if (begin != nullptr && at >= begin && at < begin + size &&
      ::mmap(begin, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
          MAP_FAILED) {
    cut.store(true);
    return;
  }
  // Not ours: the next fault meets the handler that was there before.
  ::sigaction(signal, &previous_action, nullptr);
}

}  // namespace

std::optional<MappedFile> MappedFile::map(const RegularFile& file) {
  const std::uint64_t size = file.size();
  if (size == 0 || size > SIZE_MAX) return std::nullopt;
  bool expected = false;
  if (!claimed.compare_exchange_strong(expected, true)) return std::nullopt;
  struct sigaction action {};
  action.sa_sigaction = on_bus_error;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGBUS, &action, &previous_action) != 0) {
    claimed.store(false);
    return std::nullopt;
  }
  // Populated at once: the pages come from the page cache without a fault each.
  void* p = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE,
                   static_cast<int>(file.native_handle()), 0);
  if (p == MAP_FAILED) {
    ::sigaction(SIGBUS, &previous_action, nullptr);
    claimed.store(false);
    return std::nullopt;
  }
  cut.store(false);
  guarded_size.store(static_cast<std::size_t>(size));
  guarded_begin.store(static_cast<char*>(p));
  return MappedFile(std::string_view(static_cast<const char*>(p), static_cast<std::size_t>(size)));
}

MappedFile::~MappedFile() {
  if (bytes_.data() == nullptr) return;
  guarded_begin.store(nullptr);
  ::munmap(const_cast<char*>(bytes_.data()), bytes_.size());
  ::sigaction(SIGBUS, &previous_action, nullptr);
  claimed.store(false);
}

bool MappedFile::intact() const { return !cut.load(); }

}  // namespace tovri
