// make-backdrop: runs the intro on a headless machine up to its first frame, the backdrop it
// composes from the logo, and writes that frame as a PNG in the DAC's colours.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "host/headless_host.h"
#include "intro/driver.h"
#include "intro/headless_machine.h"
#include "platform/pc.h"
#include "tools/record/frame.h"
#include "tools/record/png_writer.h"

namespace {

struct Shot {
  std::vector<std::uint8_t> pixels;  // 320 x 200 palette indices
  platform::DacTable dac{};
};

// The first frame is the backdrop's flip; the program ends right there, as if by Exit.
Shot FirstFrame() {
  Shot shot;
  host::HeadlessHost host;
  host.SetFrameSink([&shot](std::uint64_t frame) {
    if (frame != 1) return;
    shot.pixels.assign(platform::DisplayMemory(),
                       platform::DisplayMemory() + platform::kDisplayBytes);
    shot.dac = platform::Dac();
    platform::Exit(0);
  });
  intro::BootHeadless(host);
  platform::RunProgram(intro::RunIntro);
  return shot;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes the intro's backdrop (its first frame) as a PNG."};
  std::string out;
  int scale = 1;
  std::string aspect = "square";
  app.add_option("--out,-o", out, "the PNG file to write (docs/backdrop.png)")->required();
  app.add_option("--scale", scale, "whole-number pixel scale")
      ->check(CLI::Range(1, record::kMaxScale))
      ->capture_default_str();
  app.add_option("--aspect", aspect, "square pixels, or 4:3 as the monitor showed mode 13h")
      ->check(CLI::IsMember({"square", "4:3"}))
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  try {
    const Shot shot = FirstFrame();
    if (shot.pixels.empty()) {
      std::fprintf(stderr, "make-backdrop: the intro ended before its first frame\n");
      return 1;
    }
    record::FrameScaler scaler(scale,
                               aspect == "4:3" ? record::Aspect::k4x3 : record::Aspect::kSquare);
    std::vector<std::uint8_t> rgb(scaler.frame_bytes());
    scaler.Render(shot.pixels.data(), shot.dac, rgb.data());
    std::FILE* file = std::fopen(out.c_str(), "wb");
    if (file == nullptr) {
      std::fprintf(stderr, "make-backdrop: cannot write %s\n", out.c_str());
      return 1;
    }
    record::WritePng(file, rgb.data(), scaler.width(), scaler.height());
    if (std::fclose(file) != 0) {
      std::fprintf(stderr, "make-backdrop: cannot write %s\n", out.c_str());
      return 1;
    }
    std::printf("%s: %d x %d\n", out.c_str(), scaler.width(), scaler.height());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-backdrop: %s\n", e.what());
    return 1;
  }
  return 0;
}
