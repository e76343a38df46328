// What tells one state of a file from another: another program that writes
// the file changes at least its time, and one that replaces it its inode.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace nbx {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;  // nanoseconds since the epoch
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at `path`, its links followed; nothing when no
// file is there or it cannot be asked.
std::optional<FileIdentity> IdentifyFile(const std::filesystem::path& path);

}  // namespace nbx
