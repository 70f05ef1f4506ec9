#include "platform/process_restart.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace tovri {

namespace {

std::filesystem::path read_exe() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path{} : p;
}

// Taken while the process starts, before anything could replace the file.
const std::filesystem::path START_EXE = read_exe();

}  // namespace

std::filesystem::path start_exe_path() { return START_EXE.empty() ? read_exe() : START_EXE; }

std::string restart_process(const std::filesystem::path& exe) {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (std::size_t at = 0; at < all.size();) {
    const auto end = all.find('\0', at);
    args.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  if (args.empty()) args.push_back(exe.string());
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ::execv(exe.c_str(), argv.data());
  return std::string("the new version could not be started: ") + std::strerror(errno);
}

}  // namespace tovri
