// The code-page detector and the UTF-16 test on any bytes and sampling: no
// crash, and a verdict that names a code page.
#include "codepage/detector.h"
#include "platform/utf16_text.h"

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
    if (verdict < nbx::kWin1251 || verdict > nbx::kUnicode) {
        std::abort();
    }
    nbx::LooksLikeUtf16Text(content);
    nbx::Utf16LeToAnsi(content);
    return 0;
}
