// The one way a backend reports a lost picture.
#include "host/picture_loss.h"

#include <cstdio>

namespace host {

bool PictureLoss::Lose(const std::string& why) {
  if (lost_) return false;
  lost_ = true;
  std::fprintf(stderr, "zorvex: %s; the intro ends as if Escape were held\n", why.c_str());
  return true;
}

std::optional<KeyEvent> PictureLoss::TakeQuit() {
  if (!lost_ || quit_given_) return std::nullopt;
  quit_given_ = true;
  return KeyEvent{KeyEvent::Kind::kQuit};
}

}  // namespace host
