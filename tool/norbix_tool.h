// norbix-tool: the editor's code-page recognition, conversion and
// transliteration for batch work.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace nbx::tool {

// Runs the tool on `args` (without the program's name). The result goes to
// `out` only when the whole command succeeded; messages go to `err`.
// Returns the exit status: 0 success, 1 failure, 2 wrong usage.
int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err);

}  // namespace nbx::tool
