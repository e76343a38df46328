// FILE and the held bytes on Windows: the C run time's descriptors over the
// system's handles, so that the header serves both systems.
#include "cli/block_io.h"

#include "platform/file_io.h"
#include "platform/windows/windows_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <iostream>

namespace nbx::cli {
namespace {

using windows::ThrowWindowsError;

constexpr const char* kReadFailed = "Не удалось прочитать файл";

// The handle is only borrowed: the descriptor owns it, and closing the descriptor closes both.
HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

std::filesystem::path TemporaryFolder() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) {
        ThrowWindowsError("Не удалось создать временный файл", "", ::GetLastError());
    }
    return std::filesystem::path(folder);
}

// Asks for the folder again to name it, so a failure there is thrown in place of this message.
[[noreturn]] void ThrowHeldTooLong(std::uint64_t limit) {
    throw FileError("Вывод длиннее " + std::to_string(limit) +
                    " байт: столько можно удержать до конца ввода во временной папке \"" +
                    windows::Narrow(TemporaryFolder().native()) + "\"");
}

// A file in the temporary folder that no one else can open, removed by the
// system when it is closed, also when the process is killed.
int OpenPrivateFile() {
    const std::filesystem::path folder = TemporaryFolder();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path path = folder / (L"norbix-tool-" + windows::RandomSuffix());
        const HANDLE file =
            ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            // CREATE_NEW refuses a name already taken, so another suffix is tried; any other error
            // would come back with each name and ends the search.
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            ThrowWindowsError("Не удалось создать временный файл", path, error);
        }
        // From here the descriptor owns the handle. Closing it also deletes the file, because of
        // FILE_FLAG_DELETE_ON_CLOSE.
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
        if (fd < 0) {
            ::CloseHandle(file);
            // The run time reports this failure through errno, not GetLastError, so a fitting
            // system error is named by hand.
            ThrowWindowsError("Не удалось создать временный файл", path, ERROR_TOO_MANY_OPEN_FILES);
        }
        return fd;
    }
    ThrowWindowsError("Не удалось создать временный файл", folder, ERROR_FILE_EXISTS);
}

// Up to `size` bytes from the handle, from `offset` when one is given. A
// pipe whose writer has gone reads as its end.
std::size_t ReadHandle(HANDLE file, char* buffer, std::size_t size, const std::string& name,
                       const std::uint64_t* offset) {
    OVERLAPPED at{};
    if (offset != nullptr) {
        // The offset goes in as two 32-bit halves: 0x100000005 becomes Offset 5 and OffsetHigh 1.
        at.Offset = static_cast<DWORD>(*offset);
        at.OffsetHigh = static_cast<DWORD>(*offset >> 32);
    }
    DWORD got = 0;
    // ReadFile counts in 32 bits. Without the cap a request of exactly 4 GiB would turn into 0 and
    // look like the end of the file; with it, a large request may come back short.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!::ReadFile(file, buffer, chunk, &got, offset != nullptr ? &at : nullptr)) {
        const DWORD error = ::GetLastError();
        // A read at an offset at or past the end fails with ERROR_HANDLE_EOF, where a read in
        // order succeeds with 0 bytes. Both come out as 0.
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
            return 0;
        }
        ThrowWindowsError(kReadFailed, Utf8Path(name), error);
    }
    return got;
}

}  // namespace

Input::Input(const std::string& file, std::istream& in) : name_(file) {
    if (file == "-") {
        in_ = &in;
        return;
    }
    const std::filesystem::path path = Utf8Path(file);
    // CreateFileW would refuse a directory with a mere "access denied", so it is recognised first.
    // If the attributes cannot be had, the open below reports why.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ThrowWindowsError(kReadFailed, path, ERROR_DIRECTORY);
    }
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        ThrowWindowsError("Не удалось открыть файл", path, ::GetLastError());
    }
    fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    // The destructor does not run when a constructor throws, so the handle must be closed here.
    if (fd_ < 0) {
        ::CloseHandle(handle);
        ThrowWindowsError("Не удалось открыть файл", path, ERROR_TOO_MANY_OPEN_FILES);
    }
    LARGE_INTEGER size{};
    // Only a file on disk has a size known beforehand; for a pipe or a device size_ is left as it
    // was.
    if (::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileSizeEx(handle, &size)) {
        size_ = static_cast<std::uint64_t>(size.QuadPart);
    }
}

Input::~Input() {
    if (fd_ >= 0) {
        ::_close(fd_);
    }
}

// Returns less than `size` only at the end of the input, and 0 once nothing is left.
std::size_t Input::Read(char* buffer, std::size_t size) {
    if (in_ != nullptr) {
        in_->read(buffer, static_cast<std::streamsize>(size));
        // A short last block sets the stream's fail and eof bits, which is no error; only bad()
        // means a fault. gcount() then gives what did arrive.
        if (in_->bad()) {
            throw FileError("Не удалось прочитать стандартный ввод");
        }
        return static_cast<std::size_t>(in_->gcount());
    }
    // A pipe gives less than asked: fill the block, so that the work per
    // block stays the same.
    std::size_t done = 0;
    // If 64 bytes are asked and a pipe gives 40, the next turn asks for the remaining 24 at buffer
    // + 40.
    while (done < size) {
        const std::size_t got =
            ReadHandle(HandleOf(fd_), buffer + done, size - done, name_, nullptr);
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

// Works on the descriptor, so it is for a named FILE and not for "-", which has none.
void Input::Rewind() {
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(HandleOf(fd_), start, nullptr, FILE_BEGIN)) {
        ThrowWindowsError(kReadFailed, Utf8Path(name_), ::GetLastError());
    }
}

std::size_t Input::ReadAtOnce(char* buffer, std::size_t size, std::uint64_t offset) {
    // A read at an offset moves the file's position here, unlike pread:
    // put back, for the reads in order that may follow.
    const HANDLE file = HandleOf(fd_);
    // Moving by zero from the current place changes nothing and reports the position.
    LARGE_INTEGER none{};
    LARGE_INTEGER position{};
    if (!::SetFilePointerEx(file, none, &position, FILE_CURRENT)) {
        ThrowWindowsError(kReadFailed, Utf8Path(name_), ::GetLastError());
    }
    // A single read, with no loop to fill the buffer, so the result may be shorter than `size`.
    const std::size_t got = ReadHandle(file, buffer, size, name_, &offset);
    if (!::SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) {
        ThrowWindowsError(kReadFailed, Utf8Path(name_), ::GetLastError());
    }
    return got;
}

// `out` is not copied and must outlive this object. A writeSize of 65536 reserves 73728 bytes.
Output::Output(std::ostream& out, std::size_t writeSize) : out_(out), writeSize_(writeSize) {
    // Room for a whole write and the block that passes it, taken once.
    buffer_.reserve(writeSize + writeSize / 8);
}

// Closing the descriptor is also what removes the temporary file, if one was opened.
HeldBytes::~HeldBytes() {
    if (fd_ >= 0) {
        ::_close(fd_);
    }
}

// held_ counts all bytes so far, in memory and in the file, and is checked before the new ones are
// stored; reaching the limit exactly is allowed. Memory may pass memoryLimit_ by the last piece,
// and then all of it goes to the file.
void HeldBytes::Append(std::string_view bytes) {
    held_ += bytes.size();
    if (held_ > heldLimit_) {
        ThrowHeldTooLong(heldLimit_);
    }
    memory_ += bytes;
    if (memory_.size() > memoryLimit_) {
        Spill();
    }
}

void HeldBytes::Spill() {
    // The file is opened by the first spill only, so a result that fits in memory needs none until
    // it is read back.
    if (fd_ < 0) {
        fd_ = OpenPrivateFile();
        // No more than the temporary folder has free.
        ULARGE_INTEGER free{};
        if (::GetDiskFreeSpaceExW(TemporaryFolder().c_str(), &free, nullptr, nullptr)) {
            heldLimit_ = std::min<std::uint64_t>(heldLimit_, free.QuadPart + memory_.size());
        }
        if (held_ > heldLimit_) {
            ThrowHeldTooLong(heldLimit_);
        }
    }
    // Each spill continues where the last one ended, which keeps the bytes in order. The memory is
    // cleared only after the write has succeeded.
    if (const DWORD error = windows::WriteAll(HandleOf(fd_), memory_)) {
        ThrowWindowsError("Не удалось записать временный файл в", TemporaryFolder(), error);
    }
    memory_.clear();
}

// Moves the rest of the memory to the file, so that the file holds the whole result, and goes back
// to its start. Something must have been appended before, as only Spill opens the file. Nothing
// may be appended afterwards: a spill would write at the reading position.
void HeldBytes::StartReadBack() {
    if (!memory_.empty()) {
        Spill();
    }
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(HandleOf(fd_), start, nullptr, FILE_BEGIN)) {
        ThrowWindowsError("Не удалось прочитать временный файл в", TemporaryFolder(),
                          ::GetLastError());
    }
}

// Goes on from where the last call stopped. It may give less than `size` before the end; 0 means
// the end.
std::size_t HeldBytes::ReadBack(char* buffer, std::size_t size) {
    return ReadHandle(HandleOf(fd_), buffer, size, "", nullptr);
}

}  // namespace nbx::cli
