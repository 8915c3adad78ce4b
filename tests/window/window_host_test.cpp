// The window host on SDL's dummy video driver: a picture that is lost after the start (the
// window grows past what a surface can hold) is reported once and ends the run by the intro's
// own path.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/sdl/faults.h"
#include "host/window_host.h"
#include "intro/driver.h"
#include "platform/pc.h"

namespace host {
namespace {

constexpr const char* kCredit = "ZORVEX BBs intro by NoVaRiX";

int Lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

TEST(WindowHostTest, APictureLostAfterTheStartEndsTheRunByItsOwnPath) {
  // The dummy driver, asked for by name, counts as a display.
  ASSERT_EQ(setenv("SDL_VIDEODRIVER", "dummy", 1), 0);
  HostSettings settings;
  settings.pace_hz = 0;
  std::string error;
  std::unique_ptr<Host> window = MakeWindowHost(settings, error);
  ASSERT_NE(window, nullptr) << error;
  sdl::GrowPastAnySurfaceWhenShown(true);

  platform::MachineConfig config;
  intro::LoadProgram();
  platform::Boot(config, *window);
  // A run that never ends is the fault this test is about: it is reported, not waited for.
  static std::atomic<bool> ended{false};
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::seconds(30));
    if (!ended) {
      std::fprintf(stderr, "the run did not end 30 s after the picture was lost\n");
      std::_Exit(1);
    }
  }).detach();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int code = platform::RunProgram(intro::RunIntro);
  ended = true;
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  sdl::GrowPastAnySurfaceWhenShown(false);

  EXPECT_EQ(code, 0);
  // The program's lines went where the window host puts them: standard output.
  EXPECT_EQ(out.rfind("VGA card detected\n", 0), 0u) << out;
  EXPECT_TRUE(out.ends_with(std::string(kCredit) + "\n")) << out;
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_NE(err.find("the window cannot show the picture any more (no window surface"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("the intro ends as if Escape were held"), std::string::npos) << err;
}

}  // namespace
}  // namespace host
