// A picture that can no longer reach the user (a window that cannot draw, a terminal gone
// away): the backend says why once on standard error, and the run ends by the intro's own path,
// as if Escape were held, through one quit event for the front end.
#pragma once

#include <optional>
#include <string>

#include "host/key_state.h"

namespace host {

class PictureLoss {
 public:
  // The picture is lost for this reason: said the first time only. True that first time.
  bool Lose(const std::string& why);
  bool lost() const { return lost_; }
  // The quit the front end is owed once the picture is lost; nothing before, or after once.
  std::optional<KeyEvent> TakeQuit();

 private:
  bool lost_ = false;
  bool quit_given_ = false;
};

}  // namespace host
