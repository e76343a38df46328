#include "cli/block_io.h"

#include <ostream>

namespace nbx::cli {

void Output::Flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
    if (!out_) {
        throw WriteError();
    }
}

void Output::Finish() {
    Flush();
    out_.flush();
    if (!out_) {
        throw WriteError();
    }
}

}  // namespace nbx::cli
