// The window host (placeholder until the SDL backend lands): no window, so the headless
// host runs instead.
#include "platform/window_host.h"

namespace platform {

std::unique_ptr<Host> MakeWindowHost(const HostSettings& /*settings*/, std::string& /*error*/) {
  return nullptr;
}

}  // namespace platform
