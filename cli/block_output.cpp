/*
 * Output is written by a background thread, one piece at a time, while the command fills the next.
 * Flush waits until the writer is idle, swaps buffer_ with writing_ under the mutex and sets
 * handed_; Writer writes without the lock and then clears handed_. Finish must be the last call,
 * because the destructor only stops the thread and drops what is still in buffer_.
 */
#include "cli/block_io.h"

#include <ostream>

namespace nbx::cli {

Output::~Output() {
    if (writer_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        writer_.join();
    }
}

void Output::Writer() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return handed_ || quit_; });
        // handed_ decides, not quit_, so a piece already handed over is still written when the
        // destructor asks for the end.
        if (!handed_) {
            return;
        }
        lock.unlock();
        out_.write(writing_.data(), static_cast<std::streamsize>(writing_.size()));
        const bool failed = !out_;
        writing_.clear();
        lock.lock();
        failed_ = failed;
        handed_ = false;
        changed_.notify_all();
    }
}

void Output::AwaitWriter() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !handed_; });
    if (failed_) {
        throw WriteError();
    }
}

void Output::Flush() {
    AwaitWriter();
    if (buffer_.empty()) {
        return;
    }
    if (!writer_.joinable()) {
        try {
            writing_.reserve(buffer_.capacity());
            writer_ = std::thread(&Output::Writer, this);
        } catch (const std::system_error&) {
            // No thread to be had: written here, only slower.
            out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
            buffer_.clear();
            if (!out_) {
                throw WriteError();
            }
            return;
        }
    }
    {
        std::lock_guard lock(mutex_);
        // The writer's emptied buffer, with its room, takes the next bytes.
        std::swap(buffer_, writing_);
        handed_ = true;
    }
    changed_.notify_all();
}

void Output::Finish() {
    Flush();
    // Flush only hands the last piece over; this wait brings its failure here.
    AwaitWriter();
    out_.flush();
    if (!out_) {
        throw WriteError();
    }
}

}  // namespace nbx::cli
