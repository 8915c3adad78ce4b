// make-manual FILE: writes the settings entries of zorvex(6), in groff, to FILE; the build puts
// them into the manual page.
#include <cstdio>
#include <fstream>

#include "host/settings.h"
#include "tools/manual/settings_section.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-manual FILE\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << manual::SettingsSection(host::AllSettings());
  out.close();
  if (!out) {
    std::fprintf(stderr, "make-manual: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
