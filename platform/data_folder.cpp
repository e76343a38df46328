/*
 * Probes for the share folder with the non-throwing is_directory, so a missing or unreadable one
 * yields the program's own folder.
 */
#include "platform/data_folder.h"

#include <system_error>

namespace nbx {

std::filesystem::path DataFolder(const std::filesystem::path& programFolder) {
    const std::filesystem::path installed = programFolder / NORBIX_DATA_FROM_PROGRAM;
    std::error_code error;
    if (std::filesystem::is_directory(installed, error)) {
        return installed.lexically_normal();
    }
    return programFolder;
}

}  // namespace nbx
