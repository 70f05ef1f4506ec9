// Preloaded into the updater's tests: renameat2 refuses RENAME_EXCHANGE with EINVAL, as FUSE and
// some network file systems do; every other rename goes through.
#include <dlfcn.h>
#include <stdio.h>

#include <cerrno>

extern "C" int renameat2(int old_dir, const char* old_path, int new_dir, const char* new_path,
                         unsigned int flags) {
  if ((flags & RENAME_EXCHANGE) != 0) {
    errno = EINVAL;
    return -1;
  }
  using Real = int (*)(int, const char*, int, const char*, unsigned int);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "renameat2"));
  return real(old_dir, old_path, new_dir, new_path, flags);
}
