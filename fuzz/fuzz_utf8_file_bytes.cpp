// The bytes a UTF-8 document is saved as: valid UTF-8, the mark first when
// asked for, and read back they give the 8-bit text again, byte for byte.
#include "platform/utf8_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool mark = (data[0] & 1) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string bytes = nbx::Utf8FileBytes(text, mark);
    if (mark != bytes.starts_with(nbx::kUtf8Mark)) {
        std::abort();
    }
    nbx::Utf8TextCheck check;
    check.Feed(bytes);
    if (check.Failed()) {
        std::abort();  // no valid UTF-8
    }
    const std::optional<std::string> back = nbx::Utf8ToAnsi(bytes);
    if (!back || *back != text) {
        std::abort();
    }
    return 0;
}
