// The window's screenshots without a window: where they go (the pictures folder from the
// environment or the user's folder settings) and the names they take (never an existing one).
#include "host/sdl/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace host::sdl {
namespace {

// PicturesFolder asks for environment variables through Lookup, and this map answers, so each case
// sees only the variables it lists; a name not in the map gives nullopt.
std::map<std::string, std::string> environment;
std::optional<std::string> Lookup(const char* name) {
  const auto it = environment.find(name);
  if (it == environment.end()) return std::nullopt;
  return it->second;
}

class ScreenshotTest : public testing::Test {
 protected:
  // mkdtemp replaces the X's in place, so the name must be a writable array; each test gets its
  // own folder, and TearDown removes it with everything in it.
  void SetUp() override {
    char name[] = "/tmp/zorvex-shot-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  // Creates the parent folders first, so a settings file can be written before .config exists.
  void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
  }
  std::string folder;
};

TEST_F(ScreenshotTest, ThePicturesFolder) {
  const std::string pictures = folder + "/Bilder";
  std::filesystem::create_directories(pictures);
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    std::string user_dirs;  // ~/.config/user-dirs.dirs, when not empty
    std::string expected;
  };
  // HOME is the test folder, so "$HOME/Bilder" in the settings expands to the Bilder folder made
  // above; every case that finds no existing absolute folder expects ".".
  const Case cases[] = {
      {"from the environment",
       {{"XDG_PICTURES_DIR", "/srv/pics"}, {"HOME", folder}},
       "",
       "/srv/pics"},
      {"from the settings, under $HOME",
       {{"HOME", folder}},
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       pictures},
      {"from the settings, absolute",
       {{"HOME", folder}},
       "XDG_PICTURES_DIR=\"" + pictures + "\"\n",
       pictures},
      {"a folder the settings name but nobody made",
       {{"HOME", folder}},
       "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n",
       "."},
      {"a relative path is no folder of the settings' form",
       {{"HOME", folder}},
       "XDG_PICTURES_DIR=\"Bilder\"\n",
       "."},
      {"no settings", {{"HOME", folder}}, "", "."},
      {"no home", {}, "", "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The settings file is removed on each pass, so a case without settings never sees the file
    // written by the case before it.
    std::filesystem::remove(folder + "/.config/user-dirs.dirs");
    if (!c.user_dirs.empty()) Write(folder + "/.config/user-dirs.dirs", c.user_dirs);
    environment = c.environment;
    EXPECT_EQ(PicturesFolder(Lookup), c.expected);
  }
}

TEST_F(ScreenshotTest, NewNamesOnlyAndThePicture) {
  platform::DacTable dac{};
  // The DAC value 63, 32, 0 becomes 255, 130, 0 in 8 bits; every other pixel uses entry 0, which
  // is black.
  dac[7] = {63, 32, 0};
  std::uint8_t pixels[platform::kDisplayBytes] = {};
  pixels[0] = 7;
  const Frame frame{pixels, &dac, 5};
  // The name 0002 is already taken, so the second save must skip it: the first save takes 0001,
  // the second takes 0003, and next then stands at 4.
  Write(folder + "/zorvex-0002.png", "someone else's");
  int next = 1;
  const SavedScreenshot first = SaveScreenshot(frame, folder, next);
  const SavedScreenshot second = SaveScreenshot(frame, folder, next);
  EXPECT_EQ(first.error, "");
  EXPECT_EQ(first.path, folder + "/zorvex-0001.png");
  EXPECT_EQ(second.path, folder + "/zorvex-0003.png");
  EXPECT_EQ(next, 4);
  std::ifstream kept(folder + "/zorvex-0002.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "someone else's");

  // The picture: 320 x 200, the DAC's colour at (0, 0), black beside it.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, first.path.c_str()), 0) << image.message;
  // The format is set after the header is read and before the size is computed, so libpng converts
  // to 3 bytes per pixel, and rgb[3] is the red of pixel (1, 0).
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;
  EXPECT_EQ(image.width, 320u);
  EXPECT_EQ(image.height, 200u);
  EXPECT_EQ((std::vector<int>{rgb[0], rgb[1], rgb[2], rgb[3]}), (std::vector<int>{255, 130, 0, 0}));
}

TEST_F(ScreenshotTest, AFolderThatCannotBeWrittenSaysWhy) {
  platform::DacTable dac{};
  std::uint8_t pixels[platform::kDisplayBytes] = {};
  int next = 1;
  // The missing folder is not created; the result has no path, and the error gives the file name
  // with the system's reason.
  const SavedScreenshot saved = SaveScreenshot({pixels, &dac, 1}, folder + "/missing", next);
  EXPECT_EQ(saved.path, "");
  EXPECT_EQ(saved.error,
            "cannot create " + folder + "/missing/zorvex-0001.png: No such file or directory");
}

}  // namespace
}  // namespace host::sdl
