// The terminal's abilities as chafa's terminal database reads them from the environment.
#include "host/term/modes.h"

#include <chafa.h>

namespace host::term {

bool IsPixelMode(Mode mode) {
  return mode == Mode::kKitty || mode == Mode::kSixel;
}

Mode DetectMode(char** environment) {
  ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), environment);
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

}  // namespace host::term
