/*
 * Converts text between single-byte code pages and UTF-8, using one table that maps both ways.
 * Encoding looks up each byte's character and appends it. Decoding takes the input in blocks and
 * carries unfinished sequences, the byte-order-mark check and the running offset from one call to
 * the next, so blocks must arrive in order, the final one flagged as last.
 */
#include "tool/utf8_codepages.h"

#include "platform/ansi_codepage.h"
#include "platform/oem_characters.h"
#include "platform/utf8_text.h"

namespace nbx::tool {
namespace {

bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

CharacterTable::CharacterTable(CodePage page) {
    for (unsigned byte = 0; byte < 256; ++byte) {
        char16_t code = static_cast<char16_t>(byte);
        if (page == CodePage::Win) {
            code = ansi::ToUnicode(static_cast<unsigned char>(byte));
        } else {
            code = page == CodePage::Dos ? Cp866Character(static_cast<unsigned char>(byte))
                                         : Koi8rCharacter(static_cast<unsigned char>(byte));
        }
        characters_[byte] = code;
    }
    // -1 marks a character the page lacks. Zero could not, being a valid byte value. If two bytes
    // share a character, the higher byte wins.
    bytes_.fill(-1);
    for (unsigned byte = 0; byte < 256; ++byte) {
        bytes_[characters_[byte]] = static_cast<std::int16_t>(byte);
    }
}

void AppendUtf8(const CharacterTable& table, std::string_view text, std::string& out) {
    for (const char c : text) {
        nbx::AppendUtf8(table.CharacterOf(static_cast<unsigned char>(c)), out);
    }
}

bool Utf8Decoder::Feed(std::string_view block, bool last, std::string& out) {
    work_ += block;
    std::size_t at = 0;
    if (!markChecked_) {
        if (work_.size() < kUtf8Mark.size() && kUtf8Mark.starts_with(work_) && !last) {
            return true;  // perhaps a mark, not yet whole
        }
        markChecked_ = true;
        if (std::string_view(work_).starts_with(kUtf8Mark)) {
            at = kUtf8Mark.size();
        }
    }
    const std::string_view bytes = work_;
    while (at < bytes.size()) {
        if (skippingTail_) {
            if (IsContinuation(bytes[at])) {
                ++at;
                continue;
            }
            skippingTail_ = false;
        }
        const auto lead = static_cast<unsigned char>(bytes[at]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++at;
            continue;
        }
        const std::size_t length = Utf8SequenceLength(lead);
        // The unfinished bytes stay in work_ and are decoded once the next block is appended. In
        // the last block nothing can follow, so they go to the decoder as they are.
        if (!last && length > 1 && at + length > bytes.size()) {
            break;  // the rest of the character is in the next block
        }
        const auto decoded = DecodeUtf8At(bytes, at);
        const int byte = decoded ? table_.ByteOf(decoded->code) : -1;
        if (byte >= 0) {
            out += static_cast<char>(byte);
            at += decoded->length;
            continue;
        }
        if (!replace_) {
            // The offset counts from the start of the whole input, including a skipped mark.
            // Characters converted before the fault remain in out.
            fault_ = position_ + at;
            return false;
        }
        out += '?';
        // One "?" a character: a broken sequence takes its continuation bytes along.
        at += decoded ? decoded->length : 1;
        // With replacement on, E2 82 41 gives "?A": E2 becomes the "?", 82 is skipped, and 41 ends
        // the skipping. The flag outlives the call, so a tail split between blocks adds no second
        // "?".
        skippingTail_ = !decoded;
    }
    position_ += at;
    work_.erase(0, at);
    return true;
}

}  // namespace nbx::tool
