// The intro's scene made ready the way the driver makes it (mode 13h, orbit, logo backdrop,
// font, ball shades), so that single pages can be animated and every shown frame recorded.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/surfaces.h"
#include "gfx/video.h"
#include "intro/driver.h"
#include "intro/flyin.h"
#include "intro/orbit.h"
#include "intro/scene.h"
#include "keyboard/keyboard.h"
#include "pcx/pcx.h"
#include "platform/pc.h"
#include "tests/machine_fixture.h"

namespace intro {

// Positions compare and print in failures as (x, y).
inline bool operator==(const LineOrigin& a, const LineOrigin& b) {
  return a.x == b.x && a.y == b.y;
}
inline std::ostream& operator<<(std::ostream& out, const LineOrigin& p) {
  return out << "(" << p.x << ", " << p.y << ")";
}

}  // namespace intro

namespace testing_support {

// What one shown frame tells about the animation, read while the frame is being shown.
struct FrameRecord {
  std::uint8_t ball_index;   // BallIndex: the ball's orbit step in this frame
  std::uint8_t orbit_index;  // OrbitIndex: the step of the next frame
  std::array<intro::LineOrigin, intro::kLinesPerPage> letter_pos;
  int letter;  // 1 for the page's first letter; counts the commits into WorkFrame
};

// Where two frames first differ, for readable failures ("" when they are equal).
inline std::string FirstDifference(const std::uint8_t* expected, const std::uint8_t* actual) {
  for (std::uint32_t i = 0; i < 64000; ++i) {
    if (expected[i] != actual[i]) {
      return "first difference at pixel (" + std::to_string(i % 320) + ", " +
             std::to_string(i / 320) + "): expected " + std::to_string(expected[i]) + ", got " +
             std::to_string(actual[i]);
    }
  }
  return "";
}

class SceneTest : public MachineTest {
 protected:
  using Frame = std::vector<std::uint8_t>;

  void SetUp() override { SetUpScene(); }

  void SetUpScene(platform::MachineConfig config = {}) {
    Boot(config);
    keyboard::InstallKeyboard();
    intro::PrepareScene(backdrop.data());
    intro::SetSceneBuffers({work_frame.data(), under_sprite.data()});
    host.SetFrameHandler([this](const host::Frame&) { OnFrame(); });
  }

  // The driver's preparation of a page: the page copied in, both frames back to the backdrop.
  void LoadPage(const intro::TextPage& page) {
    gfx::MoveBytes(&page, &intro::CurrentPage, sizeof(intro::TextPage));
    gfx::BufferToVirtual(backdrop.data());
    gfx::VirtualToBuffer(work_frame.data());
    records.clear();
    committed = work_frame;
    letter = 1;
  }

  // A page of blank lines with the given texts on the given lines.
  static intro::TextPage MakePage(const std::vector<std::pair<int, std::string>>& lines) {
    intro::TextPage page{};
    for (auto& line : page) {
      line[0] = 1;
      line[1] = ' ';
    }
    for (const auto& [index, text] : lines) {
      page[index].fill(0);
      page[index][0] = static_cast<std::uint8_t>(text.size());
      std::memcpy(&page[index][1], text.data(), text.size());
    }
    return page;
  }

  // Number of frames shown so far by the host.
  std::uint64_t Shown() const { return platform::FramesWritten(); }

  Frame Display() const {
    return Frame(platform::DisplayMemory(), platform::DisplayMemory() + 64000);
  }
  Frame Virtual() const { return Frame(gfx::VirtualScreen(), gfx::VirtualScreen() + 64000); }

  Frame backdrop = Frame(64000);
  Frame work_frame = Frame(64000);
  Frame under_sprite = Frame(4096);
  std::vector<FrameRecord> records;
  // Frames to keep whole, by the index of the frame in the page (1-based).
  std::vector<std::uint64_t> keep_frames;
  std::vector<Frame> kept;

 private:
  void OnFrame() {
    if (work_frame != committed) {
      committed = work_frame;
      ++letter;
    }
    records.push_back({intro::BallIndex, intro::OrbitIndex, intro::LetterPos, letter});
    for (std::uint64_t f : keep_frames) {
      if (f == records.size()) kept.push_back(Display());
    }
  }

  Frame committed;
  int letter = 1;
};

}  // namespace testing_support
