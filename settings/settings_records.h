// The binary values of the settings: the editor font, the places of the bars
// and the main window's placement. Little-endian, of fixed length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nbx {

// Sizes in points the editor can draw; far larger ones draw every glyph as
// an empty box.
inline constexpr std::int32_t kMinFontSize = 1;
inline constexpr std::int32_t kMaxFontSize = 4096;

// "Font": 52 bytes.
struct FontRecord {
    static constexpr std::size_t kSize = 52;
    static constexpr std::size_t kMaxNameLength = 40;

    static constexpr std::uint8_t kBold = 1;
    static constexpr std::uint8_t kItalic = 2;
    static constexpr std::uint8_t kUnderline = 4;
    static constexpr std::uint8_t kStrikeOut = 8;

    std::int32_t size = 10;                // points
    std::string faceName = "Courier New";  // Windows-1251 bytes
    std::uint8_t style = 0;                // the bits above
    std::int32_t colour = 0;               // a colour value (colour_text.h)

    // A face name longer than 40 bytes is cut to its first 40.
    std::vector<std::uint8_t> Encode() const;
    // Empty for any other length, or a name length over 40.
    static std::optional<FontRecord> Decode(const std::vector<std::uint8_t>& bytes);

    bool operator==(const FontRecord&) const = default;
};

// "Panels": 64 bytes, tops then lefts. Slots 0..3 are the menu bar and the
// standard, formatting and code-page tool bars; 4..7 carry no meaning.
struct PanelsRecord {
    static constexpr std::size_t kSize = 64;

    std::array<std::int32_t, 8> tops{};
    std::array<std::int32_t, 8> lefts{};

    std::vector<std::uint8_t> Encode() const;
    static std::optional<PanelsRecord> Decode(const std::vector<std::uint8_t>& bytes);

    bool operator==(const PanelsRecord&) const = default;
};

// "PosData": 16 bytes, the window's outer bounds in pixels.
struct PlacementRecord {
    static constexpr std::size_t kSize = 16;

    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    std::vector<std::uint8_t> Encode() const;
    static std::optional<PlacementRecord> Decode(const std::vector<std::uint8_t>& bytes);

    bool operator==(const PlacementRecord&) const = default;
};

}  // namespace nbx
