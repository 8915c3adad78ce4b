// The intro as a BBS's ad: an ANSI-BBS file (CP437, 80 x 25, 16 colours, the page's words as
// characters) whose bytes, played at the emulated line's rate, keep the intro's own time. It
// ends with an end-of-file mark and a SAUCE record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/record/recorder.h"

namespace record {

// Where the line stands at VGA frame `frame` (1 = the first flip): the bytes a line of `baud`
// bits a second (ten bits a byte) has carried since the first frame began.
std::uint64_t LineBytesAt(std::uint64_t frame, int baud);

// Bytes that change nothing on the screen, `count` of them (at least 6): the cursor hidden
// again, its parameter padded with zeros.
std::string LineFiller(std::uint64_t count);

// Opens the ANSI file the options name; `last_frame` is the recording's length, whose frame is
// always sent. Gives nullptr and one line of reason when it cannot be written.
std::unique_ptr<FrameOutput> OpenAnsiOutput(const RecordOptions& options, std::uint64_t last_frame,
                                            std::string& error);

}  // namespace record
