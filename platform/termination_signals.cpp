/*
 * Passes signals from a handler to the event loop through a pipe. The handler does only what is
 * allowed at such a moment: it sets a flag and writes one byte, which TakeTerminationSignal later
 * reads.
 */
#include "platform/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace nbx {
namespace {

int writeEnd = -1;
volatile sig_atomic_t caught[3] = {0, 0, 0};
constexpr int kSignals[3] = {SIGTERM, SIGHUP, SIGINT};

void OnSignal(int signal) {
    const int saved = errno;
    for (int i = 0; i < 3; ++i) {
        // The raised signal stays blocked until the handler returns; then the default action ends
        // the program.
        if (kSignals[i] == signal && caught[i]) {
            // The program did not get round to the first: the user insists.
            ::signal(signal, SIG_DFL);
            ::raise(signal);
        } else if (kSignals[i] == signal) {
            caught[i] = 1;
        }
    }
    const char byte = static_cast<char>(signal);
    // The pipe does not block, so a full one cannot hang the handler.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = saved;
}

}  // namespace

int CatchTerminationSignals() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return -1;
    }
    // Set before the handlers are installed, as they write to it.
    writeEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
    }
    return ends[0];
}

int TakeTerminationSignal(int fd) {
    char byte = 0;
    return ::read(fd, &byte, 1) == 1 ? static_cast<unsigned char>(byte) : 0;
}

}  // namespace nbx
