// make-backdrop: runs the intro on a headless machine up to its first frame, the backdrop it
// composes from the logo, and writes that frame (or a band of its rows) as a PNG in the DAC's
// colours.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "host/geometry.h"
#include "host/headless_host.h"
#include "intro/driver.h"
#include "platform/pc.h"
#include "tools/common/headless_machine.h"
#include "tools/common/png_writer.h"
#include "tools/record/frame.h"

namespace {

// The frame rows that show nothing but source rows `first`..`last`, as [begin, end).
std::pair<int, int> FrameRows(const host::Geometry& geometry, int first, int last) {
  // Both stay at -1 until some frame row qualifies; the first qualifying row sets begin, and each
  // later one moves end.
  int begin = -1;
  int end = -1;
  for (int r = 0; r < static_cast<int>(geometry.rows.size()); ++r) {
    const host::AxisSample& sample = geometry.rows[static_cast<std::size_t>(r)];
    const int top = sample.first;
    // A row with weight 0 shows only source row `first`, while any other row blends it with the
    // next one, so both rows must lie in range: with --rows 112,181, a row blending 111 into 112
    // is left out.
    const int bottom = sample.weight == 0 ? top : top + 1;
    if (top < first || bottom > last) continue;
    if (begin < 0) begin = r;
    end = r + 1;
  }
  // The picture's rows begin at picture.y within the frame, so the indices are shifted by it.
  return {geometry.picture.y + begin, geometry.picture.y + end};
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
  // The default takes every screen row, 0 to 199.
  std::pair<int, int> rows{0, host::kScreenHeight - 1};
  app.add_option("--rows", rows,
                 "FIRST,LAST: only the frame's rows that show these rows of the screen "
                 "(112,181 for the logo, docs/logo.png)")
      ->delimiter(',')
      ->check(CLI::Range(0, host::kScreenHeight - 1))
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  // The range check tests each value alone, so their order is checked here.
  if (rows.first > rows.second) {
    return app.exit(CLI::ValidationError("--rows", "the first row is below the last"));
  }

  try {
    const tools::BackdropPicture shot = tools::CaptureBackdrop();
    if (shot.pixels.empty()) {
      std::fprintf(stderr, "make-backdrop: the intro ended before its first frame\n");
      return 1;
    }
    record::FrameScaler scaler(scale,
                               aspect == "4:3" ? record::Aspect::k4x3 : record::Aspect::kSquare);
    // Each pixel takes 3 bytes, which is also what row_bytes counts per row.
    std::vector<std::uint8_t> rgb(scaler.frame_bytes());
    scaler.Render(shot.pixels.data(), shot.dac, rgb.data());
    const auto [begin, end] = FrameRows(scaler.geometry(), rows.first, rows.second);
    const std::size_t row_bytes = static_cast<std::size_t>(scaler.width()) * 3;
    std::FILE* file = std::fopen(out.c_str(), "wb");
    if (file == nullptr) {
      std::fprintf(stderr, "make-backdrop: cannot write %s\n", out.c_str());
      return 1;
    }
    // Starting begin rows in and giving end − begin as the height writes only the chosen band.
    tools::WritePng(file, rgb.data() + begin * row_bytes, scaler.width(), end - begin);
    // Buffered output may fail only when it is flushed, so the close is checked as well.
    if (std::fclose(file) != 0) {
      std::fprintf(stderr, "make-backdrop: cannot write %s\n", out.c_str());
      return 1;
    }
    std::printf("%s: %d x %d\n", out.c_str(), scaler.width(), end - begin);
  } catch (const std::exception& e) {
    // A failure in capturing or rendering ends the run with its message and exit status 1.
    std::fprintf(stderr, "make-backdrop: %s\n", e.what());
    return 1;
  }
  return 0;
}
