// What the tests read of a run: every entry the machine reports and the frames of every page,
// kept by a recorder that the test fixtures attach as the machine's and the driver's observer,
// and every line the program wrote, as the tests' host hands it on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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
// The lines the program wrote since the last Boot, as a host's output handler gives them to
// NoteOutput.
const std::vector<std::string>& OutputLines();
void NoteOutput(std::string_view text);
// The frames shown while each page was written, in the order the pages ran.
const std::vector<std::uint64_t>& PageFrames();

// An entry as text: "out 3C8h,29h", "int 10h AX=0013h BX=...", "allocate 64000".
std::string Describe(const platform::LogEntry& entry);

}  // namespace testing_support
