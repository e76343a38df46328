// The UTF-16 check fed in blocks of any length, with the size known or
// not, answers as the check of the whole text.
#include "platform/utf16_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::size_t block = 1 + (data[0] | (data[1] << 8)) % 4096;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    const bool whole = nbx::LooksLikeUtf16Text(bytes);
    for (const bool sized : {false, true}) {
        nbx::Utf16TextCheck check(sized ? std::optional<std::uint64_t>(bytes.size())
                                        : std::nullopt);
        for (std::size_t at = 0; at < bytes.size() && !check.Failed(); at += block) {
            check.Feed(bytes.substr(at, block));
        }
        if (check.Finish() != whole) {
            std::abort();
        }
    }
    return 0;
}
