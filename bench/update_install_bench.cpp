// Time and peak memory of checking the signature of a 50 MiB update archive and installing it
// (unpack beside the installation, swap in), as the updater does after its download.
// Usage: update_install_bench <folder> [MiB]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include "shell/updater/install_swap.hpp"
#include "shell/updater/minisign.hpp"
#include "updater/update_fixtures.hpp"

namespace fs = std::filesystem;

namespace {

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

long current_kib() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (f) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: update_install_bench <folder> [MiB]\n");
    return 2;
  }
  const fs::path folder = argv[1];
  const std::size_t mib = argc > 2 ? std::stoul(argv[2]) : 50;
  const auto root = folder / "tovri";
  const auto archive = folder / "update.tar.gz";
  fs::remove_all(root);
  fs::create_directories(root / "bin");
  std::ofstream(root / "bin" / "tovri") << "old";

  // Incompressible bytes, written as a tar.gz in pieces of one MiB each.
  std::mt19937_64 random(7);
  std::vector<tovri::test::TarMember> members = {{"tovri/bin/tovri", "new executable", '0', 0755}};
  for (std::size_t i = 0; i < mib; ++i) {
    std::string bytes(1 << 20, '\0');
    for (std::size_t j = 0; j < bytes.size(); j += 8) {
      const auto value = random();
      std::memcpy(bytes.data() + j, &value, 8);
    }
    members.push_back({"tovri/lib/tovri/part-" + std::to_string(i), std::move(bytes)});
  }
  std::string tar = tovri::test::tar_of(members);
  members.clear();
  tovri::test::write_gzip(archive, tar);
  tar.clear();
  tar.shrink_to_fit();
  const std::string bytes = tovri::test::file_bytes(archive);
  const auto key = tovri::test::secret_key_of(tovri::test::fixture("test.key"));
  const std::string signature_text = tovri::test::minisign_sign(key, bytes);
  const std::size_t archive_size = bytes.size();
  const_cast<std::string&>(bytes).clear();
  const_cast<std::string&>(bytes).shrink_to_fit();

  auto public_key =
      tovri::parse_minisign_key(tovri::test::file_bytes(tovri::test::fixture("test.pub"))).value();
  auto signature = tovri::parse_minisign_signature(signature_text).value();

  // The preparation above touched far more memory than the work below may: measure the work in a
  // fresh child so its peak is its own.
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    const long before = current_kib();
    const auto start = std::chrono::steady_clock::now();
    auto done_so_far = tovri::minisign_check_file(public_key, signature, archive);
    const auto checked = std::chrono::steady_clock::now();
    if (done_so_far) done_so_far = tovri::install_update_archive(archive, root, 1);
    const auto done = std::chrono::steady_clock::now();
    if (!done_so_far) {
      std::fprintf(stderr, "failed: %s\n", done_so_far.error().c_str());
      _exit(1);
    }
    using ms = std::chrono::duration<double, std::milli>;
    std::printf(
        "archive %.1f MiB: signature %.0f ms, unpack and swap %.0f ms; resident before %.1f MiB, "
        "peak %.1f MiB (%.1f MiB above)\n",
        archive_size / 1048576.0, ms(checked - start).count(), ms(done - checked).count(),
        before / 1024.0, peak_kib() / 1024.0, (peak_kib() - before) / 1024.0);
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  fs::remove_all(root);
  fs::remove(archive);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
