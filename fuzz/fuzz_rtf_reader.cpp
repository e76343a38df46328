// The RTF reader on any bytes: no crash, and runs that lie inside the text.
#include "syntax/rtf_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const nbx::RtfDocument document =
        nbx::ReadRtf(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const nbx::RtfRun& run : document.runs) {
        if (run.start > document.text.size() || run.length > document.text.size() - run.start) {
            std::abort();
        }
    }
    return 0;
}
