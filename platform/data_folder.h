// The folder of the files that come with the program (the syntax profiles):
// beside the program in the build tree, the share folder once installed.
#pragma once

#include <filesystem>

namespace nbx {

// `programFolder` is the folder of the running executable. An installed
// tree has the share folder at a fixed place relative to it; without one,
// the program's own folder is meant.
std::filesystem::path DataFolder(const std::filesystem::path& programFolder);

}  // namespace nbx
