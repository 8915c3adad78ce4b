// Standard output through a glibc cookie stream (fopencookie): the C library still buffers and
// flushes it as any stream, and every write passes the line-end rule on its way to descriptor 1.
#include "host/term/raw_line.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/term/telnet.h"

namespace host::term {
namespace {

struct RawOutput {
  Telnet* telnet = nullptr;
  char last = 0;
  std::string text;
  std::string wire;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 1000);
    } else {
      return false;
    }
  }
  return true;
}

ssize_t WriteRaw(void* cookie, const char* bytes, std::size_t size) {
  auto& out = *static_cast<RawOutput*>(cookie);
  out.text.clear();
  AppendCrLf(std::string_view(bytes, size), out.last, out.text);
  std::string_view send = out.text;
  if (out.telnet != nullptr) {
    out.wire.clear();
    out.telnet->Encode(out.text, out.wire);
    send = out.wire;
  }
  return WriteAll(STDOUT_FILENO, send) ? static_cast<ssize_t>(size) : -1;
}

}  // namespace

void AppendCrLf(std::string_view text, char& last, std::string& out) {
  for (const char c : text) {
    if (c == '\n' && last != '\r') out += '\r';
    out += c;
    last = c;
  }
}

void UseRawLineForStandardOutput(bool telnet) {
  // Kept to the program's end: the stream is written until exit() flushes it.
  static RawOutput* output = nullptr;
  if (output != nullptr) return;
  output = new RawOutput;
  if (telnet) output->telnet = new Telnet;
  cookie_io_functions_t functions{};
  functions.write = WriteRaw;
  std::fflush(stdout);
  FILE* stream = fopencookie(output, "w", functions);
  if (stream == nullptr) return;
  // glibc's standard streams are variables a program may set.
  stdout = stream;
}

}  // namespace host::term
