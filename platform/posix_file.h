// What the file code of platform/ shares: an owned descriptor, the error
// that carries the system's own text, and a file named from its folder.
#pragma once

#include "platform/file_io.h"

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace nbx {

// Throws FileError: `what` "path": the system's text for `error`.
[[noreturn]] void ThrowSystemError(const char* what, const std::filesystem::path& path, int error);

// Writes all of `bytes`, again after an interruption; 0 or the system's
// error number.
int WriteAll(int fd, std::string_view bytes);

// The same at `offset` of the file, leaving its position alone.
int WriteAllAt(int fd, std::string_view bytes, off_t offset);

// The folder holding `file` ("." for a bare name), and flushing it so that a
// rename in it lasts.
std::filesystem::path FolderOf(const std::filesystem::path& file);
void SyncFolder(const std::filesystem::path& folder);

// Closes the descriptor when the scope ends, whatever path leaves it.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    ~FileDescriptor() { reset(); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_;
};

// A file named by an open descriptor of its folder and its name there, so
// that what is checked and what is opened are the same file: every open of
// it goes through `folder` with O_NOFOLLOW.
struct PlacedFile {
    FileDescriptor folder;
    std::string name;
    // The file's path, for messages.
    std::filesystem::path path;
};

// The file that `path` finally names, its symbolic links, the file's own
// and those of the folders on the way, followed where the user may trust
// them: a link in a folder that everyone may write and that has the sticky
// bit is followed only when it belongs to the user or to the folder's
// owner, as the kernel's protection of such folders does.
// `what` begins the message of a failure. Throws FileError.
PlacedFile PlaceFinalFile(const std::filesystem::path& path, const char* what);

}  // namespace nbx
