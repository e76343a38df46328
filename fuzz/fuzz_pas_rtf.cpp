// The Object Pascal scanner and RTF writer: whatever the source, the RTF
// reads back as that source (up to its first NUL, with CR LF line breaks, as
// the editor hands it over); the token loop writes the same document; and
// the source in blocks cut anywhere gives it too.
#include "syntax/highlight_stream.h"
#include "syntax/qevPas.h"
#include "syntax/rtf_reader.h"
#include "tools/text_search.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string source(reinterpret_cast<const char*>(data), size);
    source = nbx::WithCrLf(source.substr(0, source.find('\0')));
    nbx::TqevPasRTF converter(0x000000, 0x800000, 0x008000, 0x000080);
    converter.SetText(source.c_str());
    const std::string whole = converter.GetRtf();
    if (nbx::ReadRtf(whole).text != source) {
        std::abort();
    }

    nbx::TqevPasRTF tokens(0x000000, 0x800000, 0x008000, 0x000080);
    tokens.SetText(source.c_str());
    std::string tokenByToken;
    tokens.TqevRTFSyntax::SaveToStream(tokenByToken);
    if (tokenByToken != whole) {
        std::abort();
    }

    // Blocks of a size the first byte gives.
    const std::size_t step = size > 0 ? data[0] % 64 + 1 : 1;
    nbx::TqevPasRTF blocks(0x000000, 0x800000, 0x008000, 0x000080);
    nbx::HighlightStream writer(blocks, nbx::TqevPasRTF::LineBreaks::kAsTheyAre);
    std::string inBlocks;
    blocks.WriteHead(inBlocks);
    for (std::size_t at = 0; at < source.size(); at += step) {
        writer.Feed(std::string_view(source).substr(at, step), false, inBlocks);
    }
    writer.Feed({}, true, inBlocks);
    blocks.WriteTail(inBlocks);
    if (inBlocks != whole) {
        std::abort();
    }
    return 0;
}
