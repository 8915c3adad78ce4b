// Standard input, output and error as a program started with any of them closed needs them, and
// the program's own output on this process's standard output.
#pragma once

#include <string_view>

namespace host {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null (input for 0, output for 1
// and 2). Call it first in main, before anything opens a file: a closed descriptor would
// otherwise be the next file's (an X connection's, a recording's), and the program's own
// lines would be written into that. What a program writes to a stream it was started
// without is dropped. Nothing is done when /dev/null cannot be opened.
void OpenClosedStandardStreams();

// Writes the program's output to this process's standard output, at once (flushed), as every
// host that gives it there does.
void WriteStandardOutput(std::string_view text);
// The error number of the first of those writes that failed, 0 while every one went through.
int StandardOutputError();

}  // namespace host
