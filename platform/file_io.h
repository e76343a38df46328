// Whole-file reading and crash-safe replacing, with the system's own error texts.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nbx {

// A file operation that failed; what() is a complete message for the user,
// carrying the system's own description of the failure.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Standard input, output or error that the program was started without gets
// a stand-in that refuses it (reading or writing fails), so that no file
// the program opens takes the number and receives what was meant for them.
void ReserveStandardDescriptors();

// The path that UTF-8 text names, on every system: a path made from a plain
// string takes the system's 8-bit code page on Windows.
inline std::filesystem::path Utf8Path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// True when something exists at the path (a dangling link does not count).
bool FileExists(const std::filesystem::path& path);

// The most a reader takes in: a larger text is beyond what the editor can
// hold, and an endless device (/dev/zero) must not fill the memory.
inline constexpr std::size_t kMaxReadBytes = std::size_t{1} << 30;

// The whole content of the file as raw bytes. Throws FileError, also for a
// file of more than `limit` bytes and for a pipe, a device or a socket,
// which is refused at once instead of waited on.
std::string ReadWholeFile(const std::filesystem::path& path, std::size_t limit = kMaxReadBytes);

// The same, or nothing when no file is there.
std::optional<std::string> ReadFileIfExists(const std::filesystem::path& path,
                                            std::size_t limit = kMaxReadBytes);

// The error for a text longer than `limit` bytes read from `path`.
FileError TooLongError(const std::filesystem::path& path, std::size_t limit);

// The file that `path` finally names, its symbolic links followed; one that
// another user planted in a shared sticky folder is refused with FileError.
std::filesystem::path FinalTarget(std::filesystem::path path);

// Who may read and write a replaced file: as before (a new file as the
// umask allows), or its owner only.
enum class FileMode { KeepOrDefault, OwnerOnly };

// Replaces the file at `path` by `bytes` so that a crash, a full disk or any
// other failure leaves the old file untouched: the bytes go to a new file in
// the same folder, are flushed, take over the old file's permissions and are
// renamed over it. A symbolic link keeps pointing where it pointed; the file
// it points to is the one replaced, links being followed as FinalTarget
// follows them. Throws FileError.
void WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes,
                        FileMode mode = FileMode::KeepOrDefault);

// Saves a document as `bytes` over the file at `path`, keeping what it
// replaces: the file's owner, group, permissions and other names (hard
// links), and the link that led to it. A file the user may not write, or
// that nobody may write, is refused with the system's text. Where the folder
// is writable and all of these can be kept, a new file is written, flushed
// and renamed over the old one, so that a failure or a crash leaves the old
// file whole; the access list and the extended attributes go with it.
// Otherwise the file is written in place, after a flushed copy of its old
// text has gone to the backup folder (platform/save_backup.h): a failed
// write puts the old text back, and a crash leaves the copy for the next
// start to name. Links are followed as FinalTarget follows them; a pipe or a
// device is refused. A temporary file that a killed save left beside the
// file is removed. Throws FileError.
void SaveFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace nbx
