// The terminal's abilities as chafa's terminal database reads them from the environment.
#include "host/term/modes.h"

#include <chafa.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace host::term {

// Picks how to draw on a terminal from chafa's terminal database: DetectMode asks it about an
// environment and takes the richest output it knows, and ModeForTerminalType feeds it a telnet
// caller's terminal name as a lone TERM, after first catching BBS names.
bool IsPixelMode(Mode mode) {
  return mode == Mode::kKitty || mode == Mode::kSixel;
}

Mode DetectMode(char** environment) {
  ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), environment);
  // The fallback when the database knows none of the sequences tried; kitty is tried first, then
  // sixel, then 24-bit, 256 and 16 colours.
  Mode mode = Mode::k8;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
    mode = Mode::kKitty;
  } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
    mode = Mode::kSixel;
  } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) {
    mode = Mode::kTruecolor;
  } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256)) {
    mode = Mode::k256;
  } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16)) {
    mode = Mode::k16;
  }
  chafa_term_info_unref(info);
  return mode;
}

Mode ModeForTerminalType(std::string_view type) {
  std::string name(type);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Matched by prefix on the lowercased name: "ANSI-BBS" becomes "ansi-bbs" and takes CP437.
  for (const std::string_view bbs : {"ansi", "syncterm", "pcansi", "cp437"}) {
    if (name.starts_with(bbs)) return Mode::kCp437;
  }
  std::string term = "TERM=" + name;
  // A null-terminated environment of one entry, so detection sees this TERM and nothing of the
  // program's own environment.
  char* environment[] = {term.data(), nullptr};
  const Mode mode = DetectMode(environment);
  return IsPixelMode(mode) ? Mode::kTruecolor : mode;
}

}  // namespace host::term
