// zorvex-door: the intro as a BBS door, in CP437 unless the caller's terminal says otherwise.
// Run with no argument it plays on standard input and output (a board that runs doors under a
// pseudo-terminal, or on a pipe); with a door32.sys it plays on the line the drop file names;
// with --telnet it faces a telnet client itself (behind inetd or systemd's socket activation).
// The intro is the same program as zorvex's.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "host/run.h"
#include "host/settings.h"
#include "host/std_streams.h"
#include "host/term/door32.h"
#include "host/term/raw_line.h"
#include "host/term/terminal_host.h"
#include "intro/driver.h"
#include "platform/pc.h"

namespace {

using host::term::DropFile;

constexpr int kBadSetup = 2;
constexpr int kOutputFailed = 3;
// At this line speed and above a modem's pace holds nothing back: no limit, as for 0 (local).
constexpr long kUnlimitedBaud = 115200;
// ZORVEX_BAUD's lowest value.
constexpr long kSlowestBaud = 300;

host::TerminalLine g_line;

std::unique_ptr<host::Host> MakeDoorHost(const host::HostSettings& settings, std::string& error) {
  return host::MakeTerminalHost(settings, g_line, error);
}

bool SameFile(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// One line on `fd`; to a caller on a raw line its LF comes with a CR, as a terminal driver
// would make it.
void WriteLine(int fd, const std::string& text, bool caller = true) {
  std::string line = text + "\n";
  if (caller && isatty(fd) != 1) {
    line.clear();
    char last = 0;
    host::term::AppendCrLf(text + "\n", last, line);
  }
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

// A setup the door cannot play with: one line on standard error (the board's log) and on the
// caller's line, which is standard output unless the drop file named another.
int Refuse(const std::string& why, int caller_fd = STDOUT_FILENO) {
  const std::string line = "zorvex-door: " + why;
  const bool same = SameFile(caller_fd, STDERR_FILENO);
  WriteLine(STDERR_FILENO, line, same);
  if (!same) WriteLine(caller_fd, line);
  return kBadSetup;
}

// The handle a drop file names is only used when it is an open stream socket, connected (not
// one that listens): a number that came from a file is never taken on trust.
bool IsStreamSocket(long handle) {
  const int fd = static_cast<int>(handle);
  struct stat st {};
  int type = 0;
  int listening = 1;
  socklen_t length = sizeof type;
  socklen_t listening_length = sizeof listening;
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode) &&
         getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM &&
         getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &listening_length) == 0 &&
         listening == 0;
}

// Sets up the line from the drop file; gives an exit code when the door ends here.
std::optional<int> UseDropFile(const std::string& path) {
  std::string error;
  const std::optional<DropFile> drop = host::term::ReadDropFile(path, error);
  if (!drop) return Refuse(path + ": " + error);
  int caller = STDOUT_FILENO;
  switch (drop->comm) {
    case DropFile::Comm::kSerial:
      return Refuse(path +
                    ": a serial line (comm type 1) is not supported; a telnet line (2) "
                    "or standard input and output (0) are");
    case DropFile::Comm::kTelnet:
      if (!IsStreamSocket(drop->handle)) {
        return Refuse(path + ": the comm handle " + std::to_string(drop->handle) +
                      " is not an open, connected socket");
      }
      caller = static_cast<int>(drop->handle);
      g_line.telnet = true;
      break;
    case DropFile::Comm::kLocal:
      break;
  }
  if (drop->emulation != static_cast<int>(DropFile::Emulation::kAnsi)) {
    WriteLine(caller, "This door draws in ANSI graphics; your terminal is set to " +
                          std::string(host::term::EmulationName(drop->emulation)) + ".");
    return 0;
  }
  if (caller != STDOUT_FILENO) {
    // The caller's socket becomes standard input and output: the terminal host and the
    // program's own lines use it as they would a door's pseudo-terminal.
    if (dup2(caller, STDIN_FILENO) < 0 || dup2(caller, STDOUT_FILENO) < 0) {
      return Refuse(std::string("cannot use the comm handle: ") + std::strerror(errno), caller);
    }
    if (caller > STDERR_FILENO) close(caller);
  }
  if (drop->baud > 0 && drop->baud < kUnlimitedBaud) {
    const std::string baud = std::to_string(std::max(drop->baud, kSlowestBaud));
    setenv("ZORVEX_BAUD", baud.c_str(), 0);  // a ZORVEX_BAUD given by the sysop wins
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  host::OpenClosedStandardStreams();
  // A caller who hangs up makes a write fail (EPIPE) instead of killing the door.
  std::signal(SIGPIPE, SIG_IGN);

  std::string drop_file;
  bool telnet = false;
  CLI::App app{
      "Plays the ZORVEX BBS intro as a BBS door: on standard input and output, on the line a "
      "door32.sys names, or to a telnet client on standard input and output.",
      "zorvex-door"};
  app.set_version_flag("--version", std::string("zorvex-door ") + ZORVEX_VERSION,
                       "print the version and exit");
  auto* drop_option = app.add_option(
      "DROPFILE", drop_file,
      "door32.sys: comm type 0 plays on standard input and output, 2 on the socket handle it "
      "names, spoken to as telnet");
  app.add_flag("--telnet", telnet,
               "standard input and output are a raw telnet connection (inetd, "
               "systemd-socket-activate --inetd)")
      ->excludes(drop_option);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "zorvex-door: %s\n", e.what());
    return kBadSetup;
  }

  g_line.telnet = telnet;
  // A caller's terminal does not speak the kitty keyboard protocol, and an old one may show
  // the question.
  g_line.ask_kitty = false;
  if (!drop_file.empty()) {
    if (const auto code = UseDropFile(drop_file)) return *code;
  }
  setenv("ZORVEX_HOST", "terminal", 1);
  // A BBS caller's terminal: CP437, unless ZORVEX_TERM or the caller's telnet client says.
  g_line.default_mode = host::TermMode::kCp437;

  // The settings, read once, with what the door and the drop file set among them.
  const host::SettingsResult read = host::ReadSettings();
  if (!read.error.empty()) return Refuse(read.error);
  intro::LoadProgram();
  const int code = host::RunHosted(read.settings, intro::RunIntro, nullptr, MakeDoorHost);
  if (const int error = host::StandardOutputError(); error != 0) {
    std::fprintf(stderr, "zorvex-door: cannot write to the caller: %s\n", std::strerror(error));
    return kOutputFailed;
  }
  return code;
}
