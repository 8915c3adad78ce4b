// The recorder tests' helpers.
#include "tests/record/record_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/geometry.h"
#include "host/headless_host.h"
#include "host/scaler.h"
#include "intro/driver.h"
#include "platform/pc.h"
#include "tools/common/headless_machine.h"

namespace record_test {

// Each embedded single quote becomes '\'' (close the quote, add an escaped quote, reopen it), so
// any text reaches sh as one literal word; for example it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  // std::system gives a wait status, not an exit code; a shell that did not exit normally yields
  // -1 rather than a number that could pass for a tool's own exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const std::filesystem::path& path) {
  // A file that cannot be opened inserts no characters, so the result is an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ToolRun RunTool(const std::vector<std::string>& args, const std::string& stdout_file,
                const std::string& path) {
  // Naming the scratch folder by process id keeps test processes running in parallel from sharing
  // the stdout and stderr files.
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("zorvex-record-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  // With a caller's file, output goes there and run.out stays empty; only the scratch file is read
  // back.
  const std::string out = stdout_file.empty() ? (scratch / "stdout").string() : stdout_file;
  const std::string err = (scratch / "stderr").string();
  // The env prefix changes PATH for the tool alone, which lets a test hide ffmpeg or put a fake
  // one first.
  std::string command = path.empty() ? std::string() : "env PATH=" + Quote(path) + " ";
  command += Quote(ZORVEX_RECORD);
  for (const std::string& arg : args) command.append(" ").append(Quote(arg));
  // Standard input from /dev/null means the tool can never wait on a terminal.
  command.append(" >").append(Quote(out)).append(" 2>").append(Quote(err)).append(" </dev/null");
  ToolRun run;
  run.exit_code = Shell(command);
  if (stdout_file.empty()) run.out = ReadFile(out);
  run.err = ReadFile(err);
  // Removed only after both files are read, since run.out and run.err come from inside it.
  std::filesystem::remove_all(scratch);
  return run;
}

std::vector<ShownFrame> CaptureIntro(std::uint64_t last) {
  std::vector<ShownFrame> frames;
  host::HeadlessHost host;
  // Escape is held from frame `last`, so the intro ends there and the handler sees frames 1..last.
  host.HoldEscapeFrom(last);
  host.SetFrameHandler([&](const host::Frame& shown) {
    ShownFrame frame;
    // 64000 bytes are the 320x200 palette indices of display memory.
    frame.pixels.assign(shown.pixels, shown.pixels + 64000);
    frame.dac = *shown.dac;
    frames.push_back(std::move(frame));
  });
  tools::BootHeadless(host);
  // The handler fills `frames` while RunProgram runs, which is why the vector is returned only
  // afterwards.
  platform::RunProgram(intro::RunIntro);
  return frames;
}

Picture Expected(const ShownFrame& frame, int scale, record::Aspect aspect) {
  Picture picture;
  picture.width = host::kScreenWidth * scale;
  // The width is always 320 times the scale; only the height depends on the aspect.
  picture.height = host::AspectShape(aspect).height * scale;
  const auto columns = host::AxisSamples(host::kScreenWidth, picture.width);
  const auto rows = host::AxisSamples(host::kScreenHeight, picture.height);
  auto colour = [&](int x, int y) {
    // The index is 320*y+x; the entry's three 6-bit components are widened to 8 bits and packed as
    // 0xRRGGBB.
    const auto& entry = frame.dac[frame.pixels[static_cast<std::size_t>(320 * y + x)]];
    return std::uint32_t{host::DacTo8Bit(entry[0])} << 16 |
           std::uint32_t{host::DacTo8Bit(entry[1])} << 8 | host::DacTo8Bit(entry[2]);
  };
  // A column blend first, then the row blend of two such, as the window does.
  auto sample = [&](host::AxisSample column, int y) {
    const std::uint32_t a = colour(column.first, y);
    // With weight 0 the sample lies exactly on column.first, so its neighbour is never read.
    return column.weight == 0 ? a
                              : host::BlendPixels(a, colour(column.first + 1, y), column.weight);
  };
  for (const host::AxisSample row : rows) {
    for (const host::AxisSample column : columns) {
      std::uint32_t pixel = sample(column, row.first);
      if (row.weight != 0) {
        pixel = host::BlendPixels(pixel, sample(column, row.first + 1), row.weight);
      }
      // Bytes go in R, G, B order, row by row, the same layout as rgb24 frames decoded from a
      // video.
      picture.rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
      picture.rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
      picture.rgb.push_back(static_cast<std::uint8_t>(pixel));
    }
  }
  return picture;
}

::testing::AssertionResult SamePicture(const Picture& expected, const Picture& actual) {
  // Sizes are checked first so the pixel loop never reads past the end of actual.rgb.
  if (expected.width != actual.width || expected.height != actual.height ||
      actual.rgb.size() != expected.rgb.size()) {
    return ::testing::AssertionFailure()
           << "size " << actual.width << "x" << actual.height << " (" << actual.rgb.size()
           << " bytes), expected " << expected.width << "x" << expected.height;
  }
  for (std::size_t i = 0; i < expected.rgb.size(); i += 3) {
    if (std::equal(expected.rgb.begin() + static_cast<std::ptrdiff_t>(i),
                   expected.rgb.begin() + static_cast<std::ptrdiff_t>(i + 3),
                   actual.rgb.begin() + static_cast<std::ptrdiff_t>(i))) {
      continue;
    }
    // Byte offset to (x, y): at width 640, i = 1926 is pixel 642, which is (2, 1).
    const std::size_t pixel = i / 3;
    char text[160];
    std::snprintf(text, sizeof text,
                  "first differing pixel (%zu, %zu): expected #%02X%02X%02X, got #%02X%02X%02X",
                  pixel % static_cast<std::size_t>(expected.width),
                  pixel / static_cast<std::size_t>(expected.width), expected.rgb[i],
                  expected.rgb[i + 1], expected.rgb[i + 2], actual.rgb[i], actual.rgb[i + 1],
                  actual.rgb[i + 2]);
    return ::testing::AssertionFailure() << text;
  }
  return ::testing::AssertionSuccess();
}

TempFolder::TempFolder() {
  std::string name = (std::filesystem::temp_directory_path() / "zorvex-record-XXXXXX").string();
  // mkdtemp replaces XXXXXX in the buffer and creates the folder, so the name is new and the
  // folder is empty.
  path_ = ::mkdtemp(name.data());
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps removal failures from throwing out of a destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorting makes the list comparable with a fixed vector whatever order the directory yields.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace record_test
