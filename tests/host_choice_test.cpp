// Which host runs the program in a build without the window host.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "host/run.h"
#include "host/settings.h"
#include "platform/pc.h"

namespace {

// The environment variables this test sets, given back as they were.
class Environment {
 public:
  void Set(const char* name, const char* value) {
    if (const char* old = std::getenv(name))
      saved_.emplace_back(name, old);
    else
      unset_.emplace_back(name);
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    for (const std::string& name : unset_) unsetenv(name.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
  std::vector<std::string> unset_;
};

bool g_ran = false;
bool g_vga = false;
void Program() {
  g_ran = true;
  g_vga = platform::Config().vga;
}

// A build without the window host (a server's): asked for, the window is a setting it cannot
// use; unasked, with a display about, the machine has no VGA and the program refuses by its
// own path, as the window does where there is no display.
TEST(HostChoice, ABuildWithoutTheWindow) {
  struct Case {
    const char* host;
    int exit_code;
    bool ran;
  };
  const Case cases[] = {{"window", 2, false}, {nullptr, 0, true}};
  for (const Case& c : cases) {
    Environment env;
    env.Set("ZORVEX_HOST", c.host);
    env.Set("DISPLAY", ":5");
    g_ran = false;
    g_vga = true;
    EXPECT_EQ(host::RunHosted(host::ReadSettings().settings, Program, nullptr, nullptr),
              c.exit_code)
        << (c.host ? c.host : "-");
    EXPECT_EQ(g_ran, c.ran);
    if (c.ran) {
      EXPECT_FALSE(g_vga) << "the program ran on a machine with a VGA";
    }
  }
}

}  // namespace
