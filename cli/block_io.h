// How the tool's commands read FILE and write their results: block by block,
// so that memory stays the same whatever the size of the input.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace nbx::cli {

// The size of a block read. Results are written in pieces of a few blocks,
// into a pipe that holds several pieces: a write that needed the pipe empty
// would wait for the reader each time.
inline constexpr std::size_t kBlockSize = std::size_t{1} << 17;
inline constexpr std::size_t kBlocksPerWrite = 2;
inline constexpr std::size_t kWritesPerPipe = 4;

// A buffer that reads land in, aligned to a cache line: the kernel copies a
// file's pages to an address 16 bytes past one several times slower, as a
// string's storage is.
class ReadBuffer {
  public:
    explicit ReadBuffer(std::size_t size)
        : data_(new (std::align_val_t{64}) char[size]), size_(size) {}

    char* data() { return data_.get(); }
    std::size_t size() const { return size_; }

  private:
    struct Free {
        void operator()(char* bytes) const { ::operator delete[](bytes, std::align_val_t{64}); }
    };
    std::unique_ptr<char[], Free> data_;
    std::size_t size_;
};

// Standard output failed: the command ends with a message that says so.
class WriteError : public std::runtime_error {
  public:
    WriteError() : std::runtime_error("ошибка записи в стандартный вывод") {}
};

// FILE: the named file, or `in` for "-". Throws FileError with the system's
// text when the file cannot be opened or read.
class Input {
  public:
    Input(const std::string& file, std::istream& in);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Up to `size` bytes; 0 at the end.
    std::size_t Read(char* buffer, std::size_t size);
    // Reads a regular file from its start again.
    void Rewind();
    // The size of a regular file; nothing for standard input, a FIFO or a device.
    std::optional<std::uint64_t> Size() const { return size_; }
    // `size` bytes from `offset` of a regular file, to `sink` block by block.
    template <class Sink>
    void ReadAt(std::uint64_t offset, std::uint64_t size, Sink&& sink);

  private:
    std::size_t ReadAtOnce(char* buffer, std::size_t size, std::uint64_t offset);

    std::string name_;
    std::istream* in_ = nullptr;
    int fd_ = -1;
    std::optional<std::uint64_t> size_;
};

// Standard output, written `writeSize` bytes at a time. Throws WriteError.
// Each write goes out on a thread of its own while the command makes the
// next bytes: the copy into a pipe costs as much as most commands' work.
class Output {
  public:
    Output(std::ostream& out, std::size_t writeSize);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Where results are appended; Step writes them once there are enough.
    std::string& Buffer() { return buffer_; }
    void Step() {
        if (buffer_.size() >= writeSize_) {
            Flush();
        }
    }
    void Write(std::string_view bytes) {
        buffer_ += bytes;
        Step();
    }
    void Flush();
    // Flush, and the stream's own buffer too: the command's last write.
    void Finish();

  private:
    // Until the writer has written what it was given; throws WriteError
    // when that failed.
    void AwaitWriter();
    void Writer();

    std::ostream& out_;
    std::size_t writeSize_;
    std::string buffer_;
    // The bytes the writer has, and whether it has them or failed.
    std::string writing_;
    bool handed_ = false;
    bool failed_ = false;
    bool quit_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread writer_;
};

// The most output held back: an endless input must not fill the disk.
inline constexpr std::uint64_t kMaxHeldBytes = std::uint64_t{1} << 30;

// Bytes kept for later, in memory up to a limit and past it in a temporary
// file of this process alone (created exclusively, without a name). No more
// than `heldLimit` bytes, nor more than the temporary folder has free when
// the file is made: past that, Append throws FileError naming the limit.
class HeldBytes {
  public:
    explicit HeldBytes(std::size_t memoryLimit, std::uint64_t heldLimit = kMaxHeldBytes)
        : memoryLimit_(memoryLimit), heldLimit_(heldLimit) {}
    ~HeldBytes();
    HeldBytes(const HeldBytes&) = delete;
    HeldBytes& operator=(const HeldBytes&) = delete;

    void Append(std::string_view bytes);
    // Everything appended, to `sink` block by block.
    template <class Sink>
    void Replay(std::size_t blockSize, Sink&& sink);

  private:
    void Spill();
    void StartReadBack();
    std::size_t ReadBack(char* buffer, std::size_t size);

    std::size_t memoryLimit_;
    std::uint64_t heldLimit_;
    std::uint64_t held_ = 0;
    std::string memory_;
    int fd_ = -1;
};

template <class Sink>
void Input::ReadAt(std::uint64_t offset, std::uint64_t size, Sink&& sink) {
    ReadBuffer block(kBlockSize);
    while (size > 0) {
        const std::size_t got =
            ReadAtOnce(block.data(),
                       static_cast<std::size_t>(std::min<std::uint64_t>(size, kBlockSize)), offset);
        if (got == 0) {
            return;  // the file became shorter meanwhile
        }
        sink(std::string_view(block.data(), got));
        offset += got;
        size -= got;
    }
}

template <class Sink>
void HeldBytes::Replay(std::size_t blockSize, Sink&& sink) {
    if (fd_ < 0) {
        for (std::size_t at = 0; at < memory_.size(); at += blockSize) {
            sink(std::string_view(memory_).substr(at, blockSize));
        }
        memory_.clear();
        return;
    }
    StartReadBack();
    ReadBuffer block(blockSize);
    while (const std::size_t got = ReadBack(block.data(), block.size())) {
        sink(std::string_view(block.data(), got));
    }
}

}  // namespace nbx::cli
