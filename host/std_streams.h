// Standard input, output and error as a program started with any of them closed needs them.
#pragma once

namespace host {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null (input for 0, output for 1
// and 2). Call it first in main, before anything opens a file: a closed descriptor would
// otherwise be the next file's (an X connection's, a recording's), and the program's own
// lines would be written into that. What a program writes to a stream it was started
// without is dropped. Nothing is done when /dev/null cannot be opened.
void OpenClosedStandardStreams();

}  // namespace host
