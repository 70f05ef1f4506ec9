// Windows (under Wine): runs `tovri.exe --agent-link-test` on a new folder under the Windows
// temporary folder, twice, and on a folder outside it; exit code 0 when all is as it should be.
// Usage: link_wine_runner <path of tovri.exe>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "agents/link_self_test.hpp"
#include "platform/folders.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;

namespace {

// Runs the executable with the arguments; its output goes to ours. The exit code, or -1.
int run(const std::wstring& exe, const std::wstring& args) {
  std::wstring command = L"\"" + exe + L"\" " + args;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return -1;
  }
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0)
    GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

int failures = 0;

void check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  std::fflush(stdout);
  if (!ok) ++failures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::wstring exe = fs::path(argv[1]).wstring();
  const fs::path temp = tovri::temp_dir();  // ends with a backslash
  const fs::path folder =
      temp.wstring() + L"tovri-link-test-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring quoted = L"\"" + folder.wstring() + L"\"";

  check(run(exe, L"--agent-link-test " + quoted) == 0, "first run passes");
  check(run(exe, L"--agent-link-test " + quoted + L" extra") == 0,
        "second run on the same folder passes");
  check(tovri::test::read_file(folder / ".claude" / "settings.json") == tovri::SAMPLE_SETTINGS,
        "settings.json is the sample again");
  check(tovri::test::read_file(folder / ".claude" / "settings.json.tovri-backup") ==
            tovri::SAMPLE_SETTINGS,
        "the backup holds the sample");
  check(!fs::exists(folder / ".codex" / "hooks.json") && fs::is_directory(folder / ".codex"),
        "the Codex file is gone, its folder stays");

  // Outside the temporary folder: refused before anything is touched.
  const fs::path outside = fs::current_path() / "link-wine-outside";
  tovri::test::write_file(outside / "keep.txt", "keep");
  check(run(exe, L"--agent-link-test \"" + outside.wstring() + L"\"") == 1,
        "outside folder refused");
  check(run(exe, L"--agent-link-test") == 1, "empty folder text refused");
  check(run(exe, L"--agent-link-test \"" + temp.wstring() + L"..\\x\"") == 1, "a way out refused");
  check(tovri::test::read_file(outside / "keep.txt") == "keep", "outside folder untouched");

  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::remove_all(outside, ec);
  return failures == 0 ? 0 : 1;
}
