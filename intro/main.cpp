// The intro's executable: the program on the host that the settings choose.
#include <cstdio>

#include "intro/driver.h"
#include "platform/host.h"
#include "platform/run.h"
#include "platform/window_host.h"

int main() {
  intro::LoadProgram();
  const int code = platform::RunHosted(intro::RunIntro, platform::MakeWindowHost);
  const auto settings = platform::ReadSettings();
  if (settings.error.empty() && settings.settings.stats) {
    const auto& pages = intro::PageFrames();
    for (std::size_t i = 0; i < pages.size(); ++i) {
      std::fprintf(stderr, "page %zu (cycle %zu): %llu frames\n", i % 7 + 1, i / 7 + 1,
                   static_cast<unsigned long long>(pages[i]));
    }
  }
  return code;
}
