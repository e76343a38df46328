// Whether the program runs with the system's highest rights.
#pragma once

namespace nbx {

// True for the superuser (root), whom the browser engine's sandbox refuses
// on Linux. Always false on Windows, where the sandbox takes an
// administrator too.
bool RunsAsSuperuser();

}  // namespace nbx
