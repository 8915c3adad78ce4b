// zorvex-digest: the intro run headless, one line per frame with a digest of what the monitor
// shows (display memory and the DAC), so that two builds can be compared frame by frame.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "host/headless_host.h"
#include "intro/driver.h"
#include "platform/pc.h"
#include "tools/common/headless_machine.h"

namespace {

// 64-bit FNV-1a, carried on from `hash`.
std::uint64_t Fnv1a(const std::uint8_t* bytes, std::size_t size, std::uint64_t hash) {
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001B3ull;
  }
  return hash;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t whole_cycle = intro::FramesForCycles(1);  // the backdrop and seven pages
  std::uint64_t escape_at = whole_cycle;
  if (argc > 2 ||
      (argc == 2 && std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), escape_at).ptr !=
                        argv[1] + std::strlen(argv[1]))) {
    std::fprintf(stderr,
                 "usage: zorvex-digest [ESCAPE_FRAME]\n"
                 "  runs the intro headless with Escape held from that frame on (default %llu,\n"
                 "  one whole cycle) and prints one line per frame: number and digest\n",
                 static_cast<unsigned long long>(whole_cycle));
    return 2;
  }
  host::HeadlessHost host;
  host.HoldEscapeFrom(escape_at);
  std::string lines;
  host.SetFrameHandler([&lines](const host::Frame& frame) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    hash = Fnv1a(frame.pixels, platform::kDisplayBytes, hash);
    for (const auto& entry : *frame.dac) hash = Fnv1a(entry.data(), entry.size(), hash);
    char line[48];
    std::snprintf(line, sizeof line, "%llu %016llx\n",
                  static_cast<unsigned long long>(frame.number),
                  static_cast<unsigned long long>(hash));
    lines += line;
  });
  // The program's lines, as it writes them: each one "output TEXT".
  std::string output;
  bool line_start = true;
  host.SetOutputHandler([&output, &line_start](std::string_view text) {
    for (const char c : text) {
      if (line_start) output += "output ";
      output += c;
      line_start = c == '\n';
    }
  });
  tools::BootHeadless(host);
  const int code = platform::RunProgram(intro::RunIntro);
  lines += output;
  lines += "exit " + std::to_string(code) + "\n";
  std::fwrite(lines.data(), 1, lines.size(), stdout);
  return 0;
}
