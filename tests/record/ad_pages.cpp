// Prints the intro's pages as the recorder's ANSI and asciinema tests need them: for each page
// its first and last VGA frame (1 = the backdrop's flip) and its lines in UTF-8, as JSON.
#include <cstdio>
#include <string>

#include "host/term/letters.h"
#include "intro/flyin.h"
#include "intro/orbit.h"
#include "intro/scene.h"

int main() {
  intro::BuildOrbit();
  std::uint64_t frame = 1;
  std::printf("[");
  for (int page = 0; page < intro::kPageCount; ++page) {
    const auto& text = intro::TextPages[static_cast<std::size_t>(page)];
    const auto timing = intro::TimePage(text, intro::kPageStartOrbitIndex);
    std::printf("%s{\"first\": %llu, \"last\": %llu, \"lines\": [", page > 0 ? ", " : "",
                static_cast<unsigned long long>(frame + 1),
                static_cast<unsigned long long>(frame + timing.frames));
    frame += timing.frames;
    for (int line = 0; line < intro::kLinesPerPage; ++line) {
      std::string utf8;
      for (int k = 1; k <= text[line][0]; ++k) {
        const char32_t c = host::term::Cp437ToUnicode(text[line][k]);
        if (c < 0x80) {
          if (c == '"' || c == '\\') utf8 += '\\';
          utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
          utf8 += static_cast<char>(0xC0 | (c >> 6));
          utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
          utf8 += static_cast<char>(0xE0 | (c >> 12));
          utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
          utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
      }
      std::printf("%s\"%s\"", line > 0 ? ", " : "", utf8.c_str());
    }
    std::printf("]}");
  }
  std::printf("]\n");
  return 0;
}
