// What the tests read of a run: every entry the machine reports, every line the program wrote
// and the frames of every page, kept by a recorder that the test fixtures attach as the
// machine's and the driver's observer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace testing_support {

// Attaches the recorder to the machine and the driver (emptied again at every Boot), or takes
// it off both.
void AttachLog();
void DetachLog();

// Everything recorded since the last Boot or ClearLog, in order.
const std::vector<platform::LogEntry>& Log();
void ClearLog();
// The lines the program wrote with WriteLine since the last Boot.
const std::vector<std::string>& OutputLines();
// The frames shown while each page was written, in the order the pages ran.
const std::vector<std::uint64_t>& PageFrames();

}  // namespace testing_support
