// Host settings from environment variables. The intro itself reads no arguments; these only
// choose how the machine it runs on behaves.
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "host/settings.h"

namespace host {
namespace {

// ZORVEX_PACE's range in frames a second (0, unpaced, aside).
constexpr double kSlowestPace = 1;
constexpr double kFastestPace = 1000;

template <typename T>
bool ParseNumber(const std::string& text, T& value, int base = 10) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc{} && ptr == text.data() + text.size();
}

bool ParseFlag(const std::string& text, bool& value) {
  if (text == "1" || text == "yes" || text == "on") {
    value = true;
  } else if (text == "0" || text == "no" || text == "off") {
    value = false;
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

SettingsResult ReadSettings() {
  return ReadSettings(FromEnvironment);
}

SettingsResult ReadSettings(std::optional<std::string> (*lookup)(const char* name)) {
  SettingsResult result;
  HostSettings& s = result.settings;
  auto fail = [&](const char* name, const std::string& value, const char* expected) {
    if (result.error.empty()) {
      result.error = std::string(name) + "=\"" + value + "\": expected " + expected;
    }
  };

  if (auto v = lookup("ZORVEX_HOST")) {
    s.host_chosen = true;
    if (*v == "window") {
      s.host = HostSettings::Kind::kWindow;
    } else if (*v == "headless") {
      s.host = HostSettings::Kind::kHeadless;
    } else if (*v == "terminal") {
      s.host = HostSettings::Kind::kTerminal;
    } else {
      fail("ZORVEX_HOST", *v, "window, terminal or headless");
    }
  }
  if (auto v = lookup("ZORVEX_CPU")) {
    int cpu = 0;
    if (ParseNumber(*v, cpu) && cpu >= 0 && cpu <= 9) {
      s.machine.cpu_class = cpu;
    } else {
      fail("ZORVEX_CPU", *v, "a processor class 0..9");
    }
  }
  if (auto v = lookup("ZORVEX_VGA")) {
    if (!ParseFlag(*v, s.machine.vga)) fail("ZORVEX_VGA", *v, "0 or 1");
  }
  if (auto v = lookup("ZORVEX_MEMORY")) {
    std::uint32_t bytes = 0;
    if (ParseNumber(*v, bytes) && bytes <= 16u * 1024 * 1024) {
      s.machine.conventional_memory = bytes;
    } else {
      fail("ZORVEX_MEMORY", *v, "a number of bytes up to 16 MiB");
    }
  }
  if (auto v = lookup("ZORVEX_KEYBOARD")) {
    if (*v == "enhanced") {
      s.machine.keyboard = platform::KeyboardKind::kEnhanced;
    } else if (*v == "basic") {
      s.machine.keyboard = platform::KeyboardKind::kBasic;
    } else if (*v == "old") {
      s.machine.keyboard = platform::KeyboardKind::kOldBios;
    } else {
      fail("ZORVEX_KEYBOARD", *v, "enhanced, basic or old");
    }
  }
  if (auto v = lookup("ZORVEX_VIDEO_MODE")) {
    unsigned mode = 0;
    if (ParseNumber(*v, mode, 16) && mode <= 0xFF) {
      s.machine.video_mode = static_cast<std::uint8_t>(mode);
    } else {
      fail("ZORVEX_VIDEO_MODE", *v, "a hex mode byte 00..FF");
    }
  }
  if (auto v = lookup("ZORVEX_KEYS")) s.keys = *v;
  if (auto v = lookup("ZORVEX_PACE")) {
    char* end = nullptr;
    const double hz = std::strtod(v->c_str(), &end);
    // Slower than a frame a second is no animation (and its frame period would not fit the
    // pacer's nanoseconds); faster than 1,000 no display keeps up.
    if (end != nullptr && *end == '\0' && (hz == 0 || (hz >= kSlowestPace && hz <= kFastestPace))) {
      s.pace_hz = hz;
    } else {
      fail("ZORVEX_PACE", *v, "frames a second from 1 to 1000, or 0 for unpaced");
    }
  }
  if (auto v = lookup("ZORVEX_STATS")) {
    if (!ParseFlag(*v, s.stats)) fail("ZORVEX_STATS", *v, "0 or 1");
  }
  if (auto v = lookup("ZORVEX_SCALE")) {
    int scale = 0;
    if (ParseNumber(*v, scale) && scale >= 1 && scale <= 16) {
      s.scale = scale;
    } else {
      fail("ZORVEX_SCALE", *v, "a whole factor 1..16");
    }
  }
  if (auto v = lookup("ZORVEX_ASPECT")) {
    if (*v == "4:3") {
      s.square_pixels = false;
    } else if (*v == "square") {
      s.square_pixels = true;
    } else {
      fail("ZORVEX_ASPECT", *v, "4:3 or square");
    }
  }
  if (auto v = lookup("ZORVEX_PRESENT")) {
    if (*v == "surface" || *v == "renderer") {
      s.present = *v;
    } else {
      fail("ZORVEX_PRESENT", *v, "surface or renderer");
    }
  }
  if (auto v = lookup("ZORVEX_VSYNC")) {
    if (!ParseFlag(*v, s.vsync)) fail("ZORVEX_VSYNC", *v, "0 or 1");
  }
  if (auto v = lookup("ZORVEX_LOOK")) {
    if (*v == "sharp") {
      s.look = Look::kSharp;
    } else if (*v == "crt") {
      s.look = Look::kCrt;
    } else {
      fail("ZORVEX_LOOK", *v, "sharp or crt");
    }
  }
  if (auto v = lookup("ZORVEX_TERM")) {
    if (*v == "kitty" || *v == "sixel" || *v == "truecolor" || *v == "256" || *v == "16" ||
        *v == "8" || *v == "cp437") {
      s.term_mode = *v;
    } else {
      fail("ZORVEX_TERM", *v, "kitty, sixel, truecolor, 256, 16, 8 or cp437");
    }
  }
  if (auto v = lookup("ZORVEX_BAUD")) {
    long baud = 0;
    if (ParseNumber(*v, baud) && baud >= 300 && baud <= 1'000'000'000) {
      s.baud = baud;
    } else {
      fail("ZORVEX_BAUD", *v, "bits a second, 300 or more");
    }
  }
  return result;
}

}  // namespace host
