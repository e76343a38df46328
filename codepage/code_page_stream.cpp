/*
 * Builds the byte-to-character tables for the 8-bit code pages and converts blocks of text with
 * them. The EightBitStream constructor settles the route once, as a table or as function pointers,
 * and Append follows that route for each block. Between two 8-bit pages the text passes through
 * Windows-1251, so a missing step means that side needs no recoding.
 */
#include "codepage/code_page_stream.h"

#include "codepage/norbixcore/NorbixLib.h"

#include "platform/oem_characters.h"

#include <algorithm>

namespace nbx {
namespace {

using RecodeStep = void (*)(const char* in, std::size_t size, bool drawTables, char* out);

Utf8CodePage PageOf(char16_t (*character)(unsigned char)) {
    std::array<char16_t, 256> characters{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        characters[byte] = character(static_cast<unsigned char>(byte));
    }
    return Utf8CodePage(characters);
}

RecodeStep RecodeToWin(CodePage from) {
    switch (from) {
        case CodePage::Dos:
            return [](const char* in, std::size_t n, bool draw, char* out) {
                DosToWinBlock(in, n, draw ? 1 : 0, out);
            };
        case CodePage::Koi:
            return
                [](const char* in, std::size_t n, bool, char* out) { Koi8ToWinBlock(in, n, out); };
        case CodePage::Win:
        case CodePage::Utf8:
            break;
    }
    return nullptr;
}

RecodeStep RecodeFromWin(CodePage to) {
    switch (to) {
        case CodePage::Dos:
            return
                [](const char* in, std::size_t n, bool, char* out) { WinTo866Block(in, n, out); };
        case CodePage::Koi:
            return
                [](const char* in, std::size_t n, bool, char* out) { WinToKoi8Block(in, n, out); };
        case CodePage::Win:
        case CodePage::Utf8:
            break;
    }
    return nullptr;
}

}  // namespace

const Utf8CodePage& CodePageCharacters(CodePage page) {
    static const Utf8CodePage dos = PageOf(Cp866Character);
    static const Utf8CodePage koi = PageOf(Koi8rCharacter);
    switch (page) {
        case CodePage::Dos:
            return dos;
        case CodePage::Koi:
            return koi;
        case CodePage::Win:
        case CodePage::Utf8:
            break;
    }
    return Utf8CodePage::Ansi();
}

EightBitStream::EightBitStream(CodePage from, CodePage to, bool drawTables)
    : drawTables_(drawTables) {
    // page_ is set only on this branch, and Append tests it to tell the two routes apart; toWin_
    // and fromWin_ then stay null.
    if (to == CodePage::Utf8) {
        page_ = &CodePageCharacters(from);
        // Drawn tables are ASCII look-alikes, whatever the target.
        draw_ = from == CodePage::Dos && drawTables ? RecodeToWin(from) : nullptr;
    } else {
        toWin_ = RecodeToWin(from);
        fromWin_ = RecodeFromWin(to);
    }
}

void EightBitStream::Append(std::string_view block, std::string& out) {
    if (page_ != nullptr) {
        if (draw_ != nullptr) {
            drawn_.assign(block);
            for (char& c : drawn_) {
                const auto byte = static_cast<unsigned char>(c);
                // Only this range goes through the drawing step, because page_ still reads the
                // result as CP866. A letter such as 0x80 would become 0xC0 in Windows-1251, which
                // CP866 shows as a box corner.
                if (byte >= 0xB0 && byte <= 0xDF) {
                    draw_(&c, 1, true, &c);
                }
            }
            block = drawn_;
        }
        page_->AppendUtf8(block, out);
        return;
    }
    const std::size_t at = out.size();
    // The resize may move the buffer, so the write pointer is taken after it, and `block` must not
    // view `out`.
    out.resize(at + block.size());
    char* bytes = out.data() + at;
    if (toWin_ != nullptr) {
        toWin_(block.data(), block.size(), drawTables_, bytes);
    }
    if (fromWin_ != nullptr) {
        // From DOS to KOI the first step has already written to `bytes`, and this one recodes it
        // in place.
        fromWin_(toWin_ != nullptr ? bytes : block.data(), block.size(), drawTables_, bytes);
    } else if (toWin_ == nullptr) {
        std::copy(block.begin(), block.end(), bytes);
    }
}

}  // namespace nbx
