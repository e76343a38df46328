// The Object Pascal scanner and RTF writer: whatever the source, the RTF
// reads back as that source (up to its first NUL, with CR LF line breaks, as
// the editor hands it over).
#include "syntax/qevPas.h"
#include "syntax/rtf_reader.h"
#include "tools/text_search.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string source(reinterpret_cast<const char*>(data), size);
    source = nbx::WithCrLf(source.substr(0, source.find('\0')));
    nbx::TqevPasRTF converter(0x000000, 0x800000, 0x008000, 0x000080);
    converter.SetText(source.c_str());
    if (nbx::ReadRtf(converter.GetRtf()).text != source) {
        std::abort();
    }
    return 0;
}
