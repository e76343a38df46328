#include "platform/utf16_text.h"

#include "platform/ansi_codepage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace nbx {
namespace {

// Characters below 0100h that text may contain: the breaks and spacing controls, ASCII without
// DEL, and the printable half of Latin-1.
bool PlausibleLowCharacter(unsigned u) {
    return (u >= 0x09 && u <= 0x0D) || (u >= 0x20 && u <= 0x7E) || u >= 0xA0;
}

// Lanes of sixteen bits, four to a word: a lane's top bit set where the lane
// (below 8000h) is zero.
constexpr std::uint64_t kLaneTop = 0x8000800080008000u;
constexpr std::uint64_t kLaneOne = 0x0001000100010001u;

std::uint64_t ZeroLanes(std::uint64_t lanes) {
    return ~((lanes | kLaneTop) - kLaneOne) & kLaneTop;
}

// Whether eight units are none below 0100h, no surrogate and not FFFE or
// FFFF: what 8-bit text read as UTF-16 mostly gives. `outside` counts those
// outside 04xxh. Four units a word, without a branch.
bool OrdinaryUnits(const unsigned char* bytes, std::uint64_t& outside) {
    std::uint64_t unusual = 0;
    int inside = 0;
    for (int half = 0; half < 2; ++half) {
        std::uint64_t units;
        std::memcpy(&units, bytes + 8 * half, 8);
        const std::uint64_t high = units >> 8 & 0x00FF00FF00FF00FFu;
        unusual |= ZeroLanes(high) | ZeroLanes((high & 0x00F800F800F800F8u) ^ 0x00D800D800D800D8u) |
                   ZeroLanes(((units & 0xFFFEFFFEFFFEFFFEu) ^ 0xFFFEFFFEFFFEFFFEu) >> 1);
        // The four top bits summed into the top lane by one multiplication.
        inside += static_cast<int>(((ZeroLanes(high ^ 0x0004000400040004u) >> 15) * kLaneOne) >> 48);
    }
    outside = static_cast<std::uint64_t>(8 - inside);
    return unusual == 0;
}

}  // namespace

bool LooksLikeUtf16Text(std::string_view bytes) {
    Utf16TextCheck check(bytes.size());
    check.Feed(bytes);
    return check.Finish();
}

Utf16TextCheck::Utf16TextCheck(std::optional<std::uint64_t> totalSize)
    // More units than a quarter outside 00xxh and 04xxh and the share can no longer be reached;
    // plain 8-bit text gets there after a quarter of the bytes.
    : allowedOthersAtMost_(totalSize ? *totalSize / 2 / 4 : UINT64_MAX) {}

void Utf16TextCheck::Feed(std::string_view block) {
    std::size_t i = 0;
    if (oddByte_ >= 0 && !block.empty()) {
        Take(static_cast<unsigned>(oddByte_) |
             static_cast<unsigned>(static_cast<unsigned char>(block[0])) << 8);
        oddByte_ = -1;
        i = 1;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    while (i + 1 < block.size() && !failed_) {
        // Ordinary units eight at once, after the one that waits: none of
        // them is the NUL that only the last unit may be.
        std::uint64_t outside = 0;
        if (!lowSurrogateDue_ && seenUnit_ && i + 16 <= block.size() &&
            OrdinaryUnits(bytes + i, outside)) {
            if (pending_) {
                Judge(*pending_);
                pending_.reset();
            }
            if (!lowSurrogateDue_ && !failed_) {
                do {
                    units_ += 8;
                    others_ += outside;
                    i += 16;
                } while (i + 16 <= block.size() && OrdinaryUnits(bytes + i, outside));
                failed_ |= others_ > allowedOthersAtMost_;
                continue;
            }
        }
        Take(bytes[i] | static_cast<unsigned>(bytes[i + 1]) << 8);
        i += 2;
    }
    if (i < block.size()) {
        oddByte_ = static_cast<unsigned char>(block[i]);
    }
}

void Utf16TextCheck::Take(unsigned unit) {
    if (!seenUnit_) {
        seenUnit_ = true;
        if (unit == 0xFEFF) {
            marked_ = true;
            return;  // FF FE leads: a mark, not judged
        }
    }
    if (pending_) {
        Judge(*pending_);
    }
    pending_ = unit;
}

void Utf16TextCheck::Judge(unsigned unit) {
    ++units_;
    if (lowSurrogateDue_) {
        lowSurrogateDue_ = false;
        failed_ |= unit < 0xDC00 || unit > 0xDFFF;
        ++others_;
    } else {
        const unsigned high = unit >> 8;
        if (high == 0x00) {
            failed_ |= !PlausibleLowCharacter(unit);
            return;
        }
        if (high == 0x04) {
            return;
        }
        ++others_;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            lowSurrogateDue_ = true;
        } else if ((unit >= 0xDC00 && unit <= 0xDFFF) || unit >= 0xFFFE) {
            // Any other character is plausible but not typical of the texts we look for.
            failed_ = true;
        }
    }
    // A marked text needs only plausible characters, so the share may not end it early.
    failed_ |= !marked_ && others_ > allowedOthersAtMost_;
}

bool Utf16TextCheck::Finish() {
    // Some writers end the text with a NUL character.
    if (pending_ && *pending_ != 0) {
        Judge(*pending_);
    }
    pending_.reset();
    plausible_ = !failed_ && oddByte_ < 0 && !lowSurrogateDue_ && units_ > 0;
    return plausible_ && others_ <= units_ / 4;
}

std::string Utf16LeToAnsi(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() / 2);
    const bool marked = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                        static_cast<unsigned char>(bytes[1]) == 0xFE;
    for (std::size_t i = marked ? 2 : 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (unit == 0) {
            break;
        }
        text += static_cast<char>(ansi::FromUnicode(unit));
    }
    return text;
}

}  // namespace nbx
