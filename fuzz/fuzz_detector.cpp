// The code-page detector with the UTF-16 and UTF-8 tests on any bytes and
// sampling: no crash, a verdict that names a code page, and UTF-8 decoded
// and encoded again unchanged.
#include "codepage/detector.h"
#include "platform/utf16_text.h"
#include "platform/utf8_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first two bytes choose the sampling: step and part length.
    const std::int32_t step = data[0];
    const std::int32_t length = 1 + data[1];
    const std::string_view content(reinterpret_cast<const char*>(data + 2), size - 2);
    const int verdict = nbx::DetectCodePage(content, true, step, length);
    if (verdict < nbx::kWin1251 || verdict > nbx::kUtf8) {
        std::abort();
    }
    nbx::LooksLikeUtf16Text(content);
    nbx::Utf16LeToAnsi(content);
    // UTF-8 that the code page can hold comes back byte for byte.
    if (nbx::LooksLikeUtf8Text(content)) {
        if (const auto decoded = nbx::Utf8ToAnsi(content)) {
            const std::string_view body =
                content.substr(content.starts_with(nbx::kUtf8Mark) ? nbx::kUtf8Mark.size() : 0);
            if (nbx::AnsiToUtf8(*decoded) != body) {
                std::abort();
            }
        }
    }
    return 0;
}
