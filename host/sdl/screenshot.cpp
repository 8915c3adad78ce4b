// Screenshots: the pictures folder, the free name, the PNG.
#include "host/sdl/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "host/scaler.h"
#include "tools/common/png_writer.h"

namespace host::sdl {
namespace {

// Names past this are not tried: a folder that full is a fault to report, not to search.
constexpr int kLastNumber = 99'999;

// XDG_PICTURES_DIR's line in user-dirs.dirs: XDG_PICTURES_DIR="$HOME/Pictures" or an absolute
// path, the only two forms the file has.
std::optional<std::string> FromUserDirs(const std::string& file, const std::string& home) {
  std::ifstream in(file);
  std::string line;
  const std::string key = "XDG_PICTURES_DIR=\"";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.rfind("$HOME", 0) == 0) {
      if (home.empty()) return std::nullopt;
      value = home + value.substr(5);
    }
    if (value.empty() || value.front() != '/') return std::nullopt;
    return value;
  }
  return std::nullopt;
}

}  // namespace

std::string PicturesFolder(std::optional<std::string> (*lookup)(const char* name)) {
  if (auto folder = lookup("XDG_PICTURES_DIR")) return *folder;
  const std::string home = lookup("HOME").value_or("");
  std::string config = lookup("XDG_CONFIG_HOME").value_or("");
  if (config.empty() && !home.empty()) config = home + "/.config";
  if (!config.empty()) {
    if (auto folder = FromUserDirs(config + "/user-dirs.dirs", home)) {
      // A folder the settings name but nobody made is no place to put a picture.
      if (access(folder->c_str(), W_OK) == 0) return *folder;
    }
  }
  return ".";
}

SavedScreenshot SaveScreenshot(const Frame& frame, const std::string& folder, int& next) {
  SavedScreenshot saved;
  int fd = -1;
  std::string path;
  for (next = std::max(next, 1); next <= kLastNumber; ++next) {
    char name[32];
    std::snprintf(name, sizeof name, "zorvex-%04d.png", next);
    path = folder + "/" + name;
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) break;
  }
  if (fd < 0) {
    saved.error = next > kLastNumber ? "no free name left in " + folder
                                     : "cannot create " + path + ": " + std::strerror(errno);
    return saved;
  }
  ++next;
  std::vector<std::uint8_t> rgb(platform::kDisplayBytes * 3);
  for (std::size_t i = 0; i < platform::kDisplayBytes; ++i) {
    const auto& entry = (*frame.dac)[frame.pixels[i]];
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = DacTo8Bit(entry[c]);
  }
  std::FILE* out = fdopen(fd, "wb");
  if (out == nullptr) {
    saved.error = "cannot write " + path + ": " + std::strerror(errno);
    close(fd);
    unlink(path.c_str());
    return saved;
  }
  try {
    tools::WritePng(out, rgb.data(), kScreenWidth, kScreenHeight);
  } catch (const std::exception& e) {
    saved.error = "cannot write " + path + ": " + e.what();
  }
  if (std::fclose(out) != 0 && saved.error.empty()) {
    saved.error = "cannot write " + path + ": " + std::strerror(errno);
  }
  if (!saved.error.empty()) {
    unlink(path.c_str());
    return saved;
  }
  saved.path = path;
  return saved;
}

}  // namespace host::sdl
