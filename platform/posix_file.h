// What the file code of platform/ shares: an owned descriptor and the error
// that carries the system's own text.
#pragma once

#include "platform/file_io.h"

#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <utility>

namespace nbx {

// Throws FileError: `what` "path": the system's text for `error`.
[[noreturn]] void ThrowSystemError(const char* what, const std::filesystem::path& path, int error);

// Writes all of `bytes`, again after an interruption; 0 or the system's
// error number.
int WriteAll(int fd, std::string_view bytes);

// The folder holding `file` ("." for a bare name), and flushing it so that a
// rename in it lasts.
std::filesystem::path FolderOf(const std::filesystem::path& file);
void SyncFolder(const std::filesystem::path& folder);

// A writer killed between making its new file beside `target` and renaming
// it leaves that file behind: this removes such files of this user, hidden
// ".<name>.XXXXXX" beside `target`.
void RemoveLeftoverFiles(const std::filesystem::path& target);

// Closes the descriptor when the scope ends, whatever path leaves it.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

}  // namespace nbx
