// The intro driver: start-up checks and order, the backdrop, the page cycle and shutdown.
#include "intro/driver.h"

#include <utility>

#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/surfaces.h"
#include "gfx/video.h"
#include "intro/flyin.h"
#include "intro/orbit.h"
#include "intro/scene.h"
#include "keyboard/keyboard.h"
#include "pcx/pcx.h"
#include "platform/pc.h"

namespace intro {
namespace {

std::uint8_t* backdrop = nullptr;
std::uint8_t* work_frame = nullptr;
std::uint8_t* under_sprite = nullptr;
std::uint8_t page_number = 0;
PageObserver page_observer;

constexpr std::uint8_t kMinCpuClass = gfx::kCpu80386;
constexpr std::int16_t kLogoRows = 121;  // rows 0..120 of the logo are taken aside
constexpr std::int16_t kLogoScreenY = 110;

bool EscapeHeld() {
  return keyboard::KeyDown[keyboard::kScanEscape] != 0;
}

void ComposeBackdrop(std::uint8_t* into) {
  gfx::GetImage(0, 0, 319, kLogoRows - 1, into);
  gfx::ClearTarget(0);
  gfx::PutImage(0, kLogoScreenY, into);  // rows past 199 are not drawn
  gfx::VirtualToBuffer(into);
  gfx::Flip();
}

void RunPageCycle() {
  do {
    for (int page = 1; page <= kPageCount; ++page) {
      page_number = static_cast<std::uint8_t>(page);  // never past the last page
      gfx::MoveBytes(&TextPages[page_number - 1], &CurrentPage, sizeof(TextPage));
      gfx::BufferToVirtual(backdrop);
      gfx::VirtualToBuffer(work_frame);
      const std::uint64_t before = platform::FramesWritten();
      AnimatePage();
      if (page_observer) page_observer(page_number, platform::FramesWritten() - before);
    }
  } while (!EscapeHeld());
}

}  // namespace

void RunIntro() {
  keyboard::KeyboardStartup();
  gfx::LibraryStartup();
  if (gfx::DetectCpu() < kMinCpuClass) {
    platform::WriteLine(kCpuMessage);
    platform::Exit(1);
  }
  if (platform::LargestFreeBlock() < kMinFreeBlock) {
    platform::WriteLine(kMemoryMessage);
    platform::Exit(1);
  }
  backdrop = platform::Allocate(kFrameBufferBytes);
  work_frame = platform::Allocate(kFrameBufferBytes);
  under_sprite = platform::Allocate(kUnderSpriteBytes);
  SetSceneBuffers({work_frame, under_sprite});

  keyboard::InstallKeyboard();
  // Ending the program does not give vector 9 back by itself: every way out from here on
  // (the VGA refusal inside VgaInit included) passes through RemoveKeyboard first.
  const platform::ExitProcedure previous_exit =
      platform::SetExitProcedure(keyboard::RemoveKeyboard);
  PrepareScene(backdrop);
  RunPageCycle();

  platform::Release(backdrop, kFrameBufferBytes);
  platform::Release(work_frame, kFrameBufferBytes);
  platform::Release(under_sprite, kUnderSpriteBytes);
  backdrop = work_frame = under_sprite = nullptr;
  gfx::VgaDone();
  platform::SetExitProcedure(previous_exit);
  keyboard::RemoveKeyboard();
  platform::WriteLine(kCreditLine);
}

void PrepareScene(std::uint8_t* backdrop_buffer) {
  gfx::VgaInit();
  BuildOrbit();
  gfx::SetTarget(gfx::kTargetVirtual);
  const auto logo = pcx::LogoImage();
  pcx::SetPcxSource(logo.data(), static_cast<std::uint32_t>(logo.size()));
  pcx::ShowPcx();  // the result is not looked at
  gfx::UseRomFont();
  ComposeBackdrop(backdrop_buffer);
  for (const BallShade& shade : BallShades) {
    gfx::SetColor(shade.index, shade.red, shade.green, shade.blue);
  }
}

std::uint8_t* Backdrop() {
  return backdrop;
}
std::uint8_t* WorkFrame() {
  return work_frame;
}
std::uint8_t* UnderSprite() {
  return under_sprite;
}
std::uint8_t PageNumber() {
  return page_number;
}
void SetPageObserver(PageObserver observer) {
  page_observer = std::move(observer);
}

std::uint64_t FramesForCycles(std::uint64_t cycles) {
  // The path in tables of its own: the program's are not touched.
  OrbitTable orbit_x;
  OrbitTable orbit_y;
  ComputeOrbit(orbit_x, orbit_y);
  std::uint64_t cycle = 0;
  for (const TextPage& page : TextPages) {
    cycle += TimePage(page, kPageStartOrbitIndex, orbit_x, orbit_y).frames;
  }
  return 1 + cycles * cycle;
}

void LoadProgram() {
  // Each module resets its own, in the order the program starts them up.
  keyboard::ResetKeyboard();
  gfx::ResetLibrary();
  backdrop = work_frame = under_sprite = nullptr;
  page_number = 0;
  gfx::ResetVideo();
  ResetOrbit();
  pcx::ResetPcx();
  gfx::ResetFont();
  ResetFlyin();
}

}  // namespace intro
