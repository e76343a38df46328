// norbix-tool: the editor's code-page recognition, conversion and
// transliteration for batch work.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/block_io.h"

namespace nbx::cli {

// Runs the tool on `args` (without the program's name). FILE is read and
// the result written `blockSize` bytes at a time, so memory stays bounded
// whatever the input; messages go to `err`. A command that fails on its
// arguments, on opening FILE or on the first block writes nothing to `out`;
// convert from UTF-8 without --replace holds its result until the end, so a
// fault found late leaves `out` empty too. Returns the exit status: 0
// success, 1 failure, 2 wrong usage.
int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err, std::size_t blockSize = kBlockSize);

}  // namespace nbx::cli
