#include "cli/block_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "platform/posix_file.h"

namespace nbx::cli {
namespace {

constexpr const char* kReadFailed = "Не удалось прочитать файл";

std::string TemporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

[[noreturn]] void ThrowHeldTooLong(std::uint64_t limit) {
    throw FileError("Вывод длиннее " + std::to_string(limit) +
                    " байт: столько можно удержать до конца ввода во временной папке \"" +
                    TemporaryFolder() + "\"");
}

// A file in the temporary folder that no one else can open: no name at all
// where the file system allows it, else a fresh name removed at once.
int OpenPrivateFile() {
    const std::string folder = TemporaryFolder();
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
    std::string name = folder + "/norbix-tool-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        ThrowSystemError("Не удалось создать временный файл", folder, errno);
    }
    ::unlink(name.c_str());
    return fd;
}

}  // namespace

Input::Input(const std::string& file, std::istream& in) : name_(file) {
    if (file == "-") {
        in_ = &in;
        return;
    }
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        ThrowSystemError("Не удалось открыть файл", file, errno);
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        const int error = errno;
        ::close(fd_);
        ThrowSystemError(kReadFailed, file, error);
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd_);
        ThrowSystemError(kReadFailed, file, EISDIR);
    }
    if (S_ISREG(info.st_mode)) {
        size_ = static_cast<std::uint64_t>(info.st_size);
    }
}

Input::~Input() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::size_t Input::Read(char* buffer, std::size_t size) {
    if (in_ != nullptr) {
        in_->read(buffer, static_cast<std::streamsize>(size));
        if (in_->bad()) {
            throw FileError("Не удалось прочитать стандартный ввод");
        }
        return static_cast<std::size_t>(in_->gcount());
    }
    // A pipe or a terminal gives less than asked: fill the block, so that
    // the work per block stays the same.
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd_, buffer + done, size - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowSystemError(kReadFailed, name_, errno);
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void Input::Rewind() {
    if (::lseek(fd_, 0, SEEK_SET) != 0) {
        ThrowSystemError(kReadFailed, name_, errno);
    }
}

std::size_t Input::ReadAtOnce(char* buffer, std::size_t size, std::uint64_t offset) {
    for (;;) {
        const ssize_t got = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            ThrowSystemError(kReadFailed, name_, errno);
        }
    }
}

Output::Output(std::ostream& out, std::size_t writeSize) : out_(out), writeSize_(writeSize) {
    // Room for a whole write and the block that passes it, taken once: a
    // buffer grown by doubling would copy and fault in twice as much.
    buffer_.reserve(writeSize + writeSize / 8);
    // A pipe that holds a few writes, or one where the system allows no more
    // (1 MiB for most users). Where standard output is no pipe, or the
    // system refuses, nothing changes.
    if (&out == &std::cout && writeSize <= INT32_MAX / kWritesPerPipe) {
        if (::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(kWritesPerPipe * writeSize)) <
            0) {
            ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(writeSize));
        }
    }
}

HeldBytes::~HeldBytes() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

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
    if (fd_ < 0) {
        fd_ = OpenPrivateFile();
        struct statvfs disk {};
        if (::fstatvfs(fd_, &disk) == 0) {
            heldLimit_ = std::min<std::uint64_t>(
                heldLimit_, std::uint64_t{disk.f_bavail} * disk.f_frsize + memory_.size());
        }
        if (held_ > heldLimit_) {
            ThrowHeldTooLong(heldLimit_);
        }
    }
    if (const int error = WriteAll(fd_, memory_)) {
        ThrowSystemError("Не удалось записать временный файл в", TemporaryFolder(), error);
    }
    memory_.clear();
}

void HeldBytes::StartReadBack() {
    if (!memory_.empty()) {
        Spill();
    }
    if (::lseek(fd_, 0, SEEK_SET) != 0) {
        ThrowSystemError("Не удалось прочитать временный файл в", TemporaryFolder(), errno);
    }
}

std::size_t HeldBytes::ReadBack(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            ThrowSystemError("Не удалось прочитать временный файл в", TemporaryFolder(), errno);
        }
    }
}

}  // namespace nbx::cli
