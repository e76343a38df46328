// The thorough detector on any bytes, cut into blocks where the input says:
// no crash, a code page named, and the same answer as for one block.
#include "codepage/thorough_detector.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    // The first byte sets the block length.
    const std::size_t block = 1 + data[0];
    const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
    nbx::ThoroughDetector whole;
    whole.Feed(content);
    nbx::ThoroughDetector cut;
    for (std::size_t at = 0; at < content.size(); at += block) {
        cut.Feed(content.substr(at, block));
    }
    const nbx::CodePageId verdict = whole.Result();
    if (verdict < nbx::kWin1251 || verdict > nbx::kUtf8 || cut.Result() != verdict) {
        std::abort();
    }
    return 0;
}
