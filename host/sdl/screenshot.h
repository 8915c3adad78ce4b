// The window's screenshots: the frame as the VGA held it (320 x 200, through the DAC) as a PNG
// file under a new name each time, in the user's pictures folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/frontend.h"

namespace host::sdl {

// The pictures folder: XDG_PICTURES_DIR from the environment, else from the user's folder
// settings (user-dirs.dirs in XDG_CONFIG_HOME or ~/.config), else the working folder (".").
std::string PicturesFolder(std::optional<std::string> (*lookup)(const char* name));

struct SavedScreenshot {
  std::string path;   // where it went, when it went
  std::string error;  // why not, otherwise
};

// Writes `frame` into `folder` as zorvex-NNNN.png with the first number from `next` on whose
// name is free (a file is never overwritten: the name is taken with O_EXCL), and moves `next`
// past it.
SavedScreenshot SaveScreenshot(const Frame& frame, const std::string& folder, int& next);

}  // namespace host::sdl
