#pragma once
// Runs the built executable as a child process with its own environment, feeding standard input
// and collecting its output (Linux).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace tovri::test {

struct ChildResult {
  int exit_code = -1;  // -1 when it did not end in time (it is then killed)
  std::string out, err;
  std::chrono::milliseconds elapsed{};
  long peak_kib = 0;  // the child's peak resident memory
};

struct ChildOptions {
  std::vector<std::string> args;                          // after the executable
  std::map<std::string, std::optional<std::string>> env;  // nullopt removes a variable
  std::optional<std::string> input;                       // nullopt: stdin stays open, unwritten
  bool hold_input = false;  // with `input`: stdin stays open after it, until the child ends
  std::optional<std::string> input_path;  // stdin opened from this file (a FIFO) instead
  // Only a child that hangs meets it: long enough for a loaded machine and the sanitizers.
  std::chrono::milliseconds timeout{60000};
};

inline ChildResult run_child(const std::string& exe, const ChildOptions& o) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv(*e);
    auto eq = kv.find('=');
    if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [k, v] : o.env) {
    if (v)
      env[k] = *v;
    else
      env.erase(k);
  }
  std::vector<std::string> env_text;
  for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_text{exe};
  argv_text.insert(argv_text.end(), o.args.begin(), o.args.end());
  std::vector<char*> argv;
  for (auto& s : argv_text) argv.push_back(s.data());
  argv.push_back(nullptr);

  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (o.input_path)
    posix_spawn_file_actions_addopen(&fa, 0, o.input_path->c_str(), O_RDONLY, 0);
  else
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  ChildResult r;
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return r;
  }
  signal(SIGPIPE, SIG_IGN);
  if (o.input) {
    std::size_t done = 0;
    while (done < o.input->size()) {
      ssize_t n = write(in[1], o.input->data() + done, o.input->size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (!o.hold_input) {
      close(in[1]);
      in[1] = -1;
    }
  }
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open_fds = 2;
  const auto deadline = start + o.timeout;
  while (open_fds > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      } else {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      }
    }
  }
  int status = 0;
  bool ended = false;
  rusage usage{};
  while (std::chrono::steady_clock::now() < deadline) {
    if (wait4(pid, &status, WNOHANG, &usage) == pid) {
      ended = true;
      break;
    }
    usleep(2000);
  }
  r.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  if (!ended) {
    kill(pid, SIGKILL);
    wait4(pid, &status, 0, &usage);
  } else if (WIFEXITED(status)) {
    r.exit_code = WEXITSTATUS(status);
  }
  r.peak_kib = usage.ru_maxrss;
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  if (in[1] >= 0) close(in[1]);
  return r;
}

}  // namespace tovri::test
