// The signals that end a program from outside (SIGTERM at a session's end,
// SIGHUP from a closed terminal, SIGINT from Ctrl+C), caught so that the
// program can keep its user's text before it goes. The handler only writes
// the signal's number into a pipe; the event loop reads it and does the work.
#pragma once

namespace nbx {

// Installs the handlers; returns the pipe's end to watch, or -1 when no pipe
// could be made (the signals then end the program as before). A second
// signal of a kind before the first was taken ends the program at once.
int CatchTerminationSignals();

// The signal waiting in the pipe `fd`; 0 when none is.
int TakeTerminationSignal(int fd);

}  // namespace nbx
