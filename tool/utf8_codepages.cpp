#include "tool/utf8_codepages.h"

#include "platform/ansi_codepage.h"
#include "platform/utf8_text.h"

namespace nbx::tool {
namespace {

// The upper halves, as the published tables give them; the lower half is ASCII.
constexpr char16_t kCp866[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433,
    0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

constexpr char16_t kKoi8r[128] = {
    0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518, 0x251C, 0x2524, 0x252C, 0x2534, 0x253C, 0x2580,
    0x2584, 0x2588, 0x258C, 0x2590, 0x2591, 0x2592, 0x2593, 0x2320, 0x25A0, 0x2219, 0x221A, 0x2248,
    0x2264, 0x2265, 0x00A0, 0x2321, 0x00B0, 0x00B2, 0x00B7, 0x00F7, 0x2550, 0x2551, 0x2552, 0x0451,
    0x2553, 0x2554, 0x2555, 0x2556, 0x2557, 0x2558, 0x2559, 0x255A, 0x255B, 0x255C, 0x255D, 0x255E,
    0x255F, 0x2560, 0x2561, 0x0401, 0x2562, 0x2563, 0x2564, 0x2565, 0x2566, 0x2567, 0x2568, 0x2569,
    0x256A, 0x256B, 0x256C, 0x00A9, 0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433,
    0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x044F, 0x0440, 0x0441,
    0x0442, 0x0443, 0x0436, 0x0432, 0x044C, 0x044B, 0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A,
    0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413, 0x0425, 0x0418, 0x0419, 0x041A,
    0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x042F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0416, 0x0412,
    0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A,
};

void AppendCode(char16_t code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

CharacterTable::CharacterTable(CodePage page) {
    for (unsigned byte = 0; byte < 256; ++byte) {
        char16_t code = static_cast<char16_t>(byte);
        if (page == CodePage::Win) {
            code = ansi::ToUnicode(static_cast<unsigned char>(byte));
        } else if (byte >= 0x80) {
            code = (page == CodePage::Dos ? kCp866 : kKoi8r)[byte - 0x80];
        }
        characters_[byte] = code;
    }
    bytes_.fill(-1);
    for (unsigned byte = 0; byte < 256; ++byte) {
        bytes_[characters_[byte]] = static_cast<std::int16_t>(byte);
    }
}

void AppendUtf8(const CharacterTable& table, std::string_view text, std::string& out) {
    for (const char c : text) {
        AppendCode(table.CharacterOf(static_cast<unsigned char>(c)), out);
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
            fault_ = position_ + at;
            return false;
        }
        out += '?';
        // One "?" a character: a broken sequence takes its continuation bytes along.
        at += decoded ? decoded->length : 1;
        skippingTail_ = !decoded;
    }
    position_ += at;
    work_.erase(0, at);
    return true;
}

}  // namespace nbx::tool
