// The unit every host keeps time in: nanoseconds on the host's own clock (the steady clock for
// the native hosts, the page's clock in the browser).
#pragma once

#include <chrono>

namespace host {

using Nanoseconds = std::chrono::nanoseconds;

}  // namespace host
