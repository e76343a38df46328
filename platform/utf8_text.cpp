#include "platform/utf8_text.h"

#include "platform/ansi_codepage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace nbx {

std::size_t Utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    return lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
}

std::optional<Utf8Char> DecodeUtf8At(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
        return Utf8Char{lead, 1};
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        least = 0x10000;
    } else {
        return std::nullopt;  // a continuation byte, C0, C1 or F5..FF
    }
    if (at + length > bytes.size()) {
        return std::nullopt;  // cut short
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[at + i]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        code = code << 6 | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;  // overlong, beyond Unicode, or a surrogate
    }
    return Utf8Char{code, length};
}

namespace {

// The decoding both forms share: at a character the code page lacks, or a
// byte that is no UTF-8, either "?" (`replace`) or nothing at all.
std::optional<std::string> Decode(std::string_view bytes, bool replace, std::size_t* firstMissing) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t at = bytes.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
    while (at < bytes.size()) {
        const auto decoded = DecodeUtf8At(bytes, at);
        const char32_t code = decoded ? decoded->code : 0xFFFD;
        const unsigned char byte =
            code <= 0xFFFF ? ansi::FromUnicode(static_cast<char16_t>(code)) : '?';
        if (decoded && (byte != '?' || code == U'?')) {
            text += static_cast<char>(byte);
            at += decoded->length;
            continue;
        }
        if (!replace) {
            if (firstMissing) {
                *firstMissing = at;
            }
            return std::nullopt;
        }
        text += '?';
        // One "?" a character: a broken sequence takes its continuation bytes along.
        at += decoded ? decoded->length : 1;
        while (!decoded && at < bytes.size() &&
               (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80) {
            ++at;
        }
    }
    return text;
}

}  // namespace

bool LooksLikeUtf8Text(std::string_view bytes) {
    Utf8TextCheck check;
    check.Feed(bytes);
    return check.Finish();
}

void Utf8TextCheck::Feed(std::string_view block) {
    std::size_t at = 0;
    if (pendingSize_ > 0) {
        // The character split between blocks, completed from this one.
        const std::size_t length = Utf8SequenceLength(static_cast<unsigned char>(pending_[0]));
        const std::size_t taken = std::min(length - pendingSize_, block.size());
        std::copy_n(block.data(), taken, pending_ + pendingSize_);
        pendingSize_ += taken;
        if (pendingSize_ < length) {
            return;
        }
        failed_ |= !DecodeUtf8At(std::string_view(pending_, length), 0);
        pendingSize_ = 0;
        multibyte_ = true;
        at = taken;
    }
    while (at < block.size() && !failed_) {
        // Most text is ASCII: eight bytes at a time while it is.
        while (at + 8 <= block.size()) {
            std::uint64_t word;
            std::memcpy(&word, block.data() + at, 8);
            if ((word & 0x8080808080808080u) != 0) {
                break;
            }
            at += 8;
        }
        if (at == block.size()) {
            break;
        }
        const auto lead = static_cast<unsigned char>(block[at]);
        const std::size_t length = Utf8SequenceLength(lead);
        if (length > 1 && at + length > block.size()) {
            pendingSize_ = block.size() - at;
            std::copy_n(block.data() + at, pendingSize_, pending_);
            return;
        }
        const auto decoded = DecodeUtf8At(block, at);
        if (!decoded) {
            failed_ = true;
            return;
        }
        multibyte_ |= decoded->length > 1;
        at += decoded->length;
    }
}

std::optional<std::string> Utf8ToAnsi(std::string_view bytes, std::size_t* firstMissing) {
    return Decode(bytes, false, firstMissing);
}

std::string Utf8ToAnsiReplacing(std::string_view bytes) {
    return *Decode(bytes, true, nullptr);
}

void AppendUtf8(char32_t code, std::string& bytes) {
    if (code < 0x80) {
        bytes += static_cast<char>(code);
    } else if (code < 0x800) {
        bytes += static_cast<char>(0xC0 | code >> 6);
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes += static_cast<char>(0xE0 | code >> 12);
        bytes += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | code >> 18);
        bytes += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        bytes += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string AnsiToUtf8(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (const char c : text) {
        AppendUtf8(ansi::ToUnicode(static_cast<unsigned char>(c)), bytes);
    }
    return bytes;
}

}  // namespace nbx
