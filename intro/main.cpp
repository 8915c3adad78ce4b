// The intro's executable: the program on the host that the settings choose.
#include <cstdio>

#include "host/host.h"
#include "host/run.h"
#include "host/window_host.h"
#include "intro/driver.h"

int main() {
  // Every module is put in its program-load state before the host runs the intro.
  intro::LoadProgram();
  const int code = host::RunHosted(intro::RunIntro, host::MakeWindowHost);
  const auto settings = host::ReadSettings();
  // Statistics are printed only when the settings were read without error.
  if (settings.error.empty() && settings.settings.stats) {
    const auto& pages = intro::PageFrames();
    for (std::size_t i = 0; i < pages.size(); ++i) {
      // Entries run in page order, seven per cycle: entry 9 is page 3 of cycle 2.
      std::fprintf(stderr, "page %zu (cycle %zu): %llu frames\n", i % 7 + 1, i / 7 + 1,
                   static_cast<unsigned long long>(pages[i]));
    }
  }
  return code;
}
