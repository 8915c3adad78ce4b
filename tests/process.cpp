// Child processes for the end-to-end tests: fork, exec with a changed environment, and read
// both output pipes until the child is done.
#include "tests/process.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace testing_support {

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::pair<std::string, std::string>>& env,
                         const std::string& stdin_text) {
  ProcessResult result;
  int out_pipe[2];
  int err_pipe[2];
  int in_pipe[2];
  // If any pipe cannot be made, the default result comes back with exit_code -1 and empty output.
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0 || pipe(in_pipe) != 0) return result;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // The child closes all six originals after dup2, so the parent's reads reach end of file once
    // the child exits.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      close(fd);
    }
    for (const auto& [name, value] : env) {
      // An empty value unsets the variable rather than setting it to an empty string.
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv takes argv[0] as a path and does no PATH search; if it returns, _exit(127) ends the
    // child without running the copied process's exit handlers.
    execv(args[0], args.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (!stdin_text.empty()) {
    [[maybe_unused]] auto written = write(in_pipe[1], stdin_text.data(), stdin_text.size());
  }
  // Closing the write end tells the child that its input has ended.
  close(in_pipe[1]);

  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_pipes = 2;
  char buffer[65536];
  // Polling both pipes keeps either one from filling and stalling the child. POLLHUP is included
  // so a closed pipe is still read to end of file. A read of 0 or an error retires that pipe.
  while (open_pipes > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Only a normal exit sets exit_code; a child killed by a signal keeps -1.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  // getline drops each '\n'; a last line without one is still kept, and a trailing newline adds no
  // empty line.
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string CommandOutput(const std::string& command) {
  std::string out;
  // popen runs the command through the shell; only its standard output is captured.
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[65536];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::string ImageMagickConvert() {
  // command -v is a shell builtin, so the probe runs through std::system's shell and exit status 0
  // means the name was found.
  if (std::system("command -v convert-im6.q16 >/dev/null 2>&1") == 0) return "convert-im6.q16";
  if (std::system("command -v convert >/dev/null 2>&1") == 0) return "convert";
  return "";
}

}  // namespace testing_support
