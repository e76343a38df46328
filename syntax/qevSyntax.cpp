#include "syntax/qevSyntax.h"

#include <charconv>

namespace nbx {

namespace {

void AppendNumber(std::string& out, long long value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, static_cast<std::size_t>(result.ptr - digits));
}

}  // namespace

TqevRTFSyntax::TqevRTFSyntax(std::string_view fontName)
    : header_(
          "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\\deftab720{\\fonttbl"
          "{\\f0\\fnil MS Sans Serif;}{\\f1\\fnil\\fcharset2 Symbol;}{\\f2\\fnil "),
      paragraphDefaults_("\\deflang1049\\pard\\plain\\f0\\fs20") {
    // A face name of the font list, escaped so that nothing in it can end
    // the entry or the table: "\", "{" and "}" by a backslash, ";" and
    // control characters as hex.
    for (const char c : fontName) {
        // Windows-1251 letters lie above 0x7F and are negative where char is signed; without the
        // cast they would pass the test for control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '{' || c == '}') {
            header_ += '\\';
            header_ += c;
        } else if (c == ';' || byte < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            header_ += "\\'";
            // Two digits per byte: ";" is 0x3B, so it goes out as \'3b and does not end the font
            // entry.
            header_ += kHex[byte >> 4];
            header_ += kHex[byte & 0xF];
        } else {
            header_ += c;
        }
    }
    // Ends the entry of font 2, which the initialiser left open, and the font table; the
    // document's own group stays open until SaveToStream closes it.
    header_ += ";}}\r\n";
}

void TqevRTFSyntax::EscapeText(std::string&) {}

void TqevRTFSyntax::FormatToken(int style, std::string_view text, std::string& out) {
    // One append for the control word: this runs once per token.
    char word[24] = {'\\', 'c', 'f'};
    char* end = std::to_chars(word + 3, word + sizeof word - 1, style).ptr;
    *end++ = ' ';
    out.append(word, static_cast<std::size_t>(end - word));
    out += text;
}

void TqevRTFSyntax::NextToken() {}

bool TqevRTFSyntax::AtEnd() {
    return true;
}

std::string TqevRTFSyntax::GetToken() {
    return {};
}

int TqevRTFSyntax::GetTokenStyle() {
    return 0;
}

std::string TqevRTFSyntax::ColorToRtf(std::int32_t colour,
                                      const SystemColourFunction& systemColour) const {
    unsigned red = 0;
    unsigned green = 0;
    unsigned blue = 0;
    // The two branches take red and blue from opposite ends of the number: a plain 0x00FF8000
    // gives red 0, green 128, blue 255, while the same value from systemColour gives red 255, blue
    // 0.
    if (colour < 0) {
        const std::uint32_t rgb =
            systemColour ? systemColour(static_cast<int>(colour & 0xFF)) & 0x00FFFFFFu : 0;
        red = rgb >> 16 & 0xFF;
        green = rgb >> 8 & 0xFF;
        blue = rgb & 0xFF;
    } else {
        const auto bgr = static_cast<std::uint32_t>(colour);
        red = bgr & 0xFF;
        green = bgr >> 8 & 0xFF;
        blue = bgr >> 16 & 0xFF;
    }
    std::string entry = "\\red";
    AppendNumber(entry, red);
    entry += "\\green";
    AppendNumber(entry, green);
    entry += "\\blue";
    AppendNumber(entry, blue);
    entry += ';';
    return entry;
}

void TqevRTFSyntax::SetLine(const char*, int) {}

void TqevRTFSyntax::SetText(const char* text) {
    SetLine(text, 1);
}

void TqevRTFSyntax::SaveToStream(std::string& stream) {
    stream += header_;
    stream += colorTable_;
    stream += paragraphDefaults_;
    stream += "\\f2 ";
    while (!AtEnd()) {
        std::string token = GetToken();
        const int style = GetTokenStyle();
        EscapeText(token);
        // A line break gets its \par here and still passes through FormatToken below; the raw CR
        // LF written there is not text to an RTF reader.
        if (token.size() == 2 && token[0] == '\r' && token[1] == '\n') {
            stream += "\\par ";
        }
        FormatToken(style, token, stream);
        NextToken();
    }
    stream += "\\par }";
}

std::string TqevRTFSyntax::GetRtf() {
    std::string stream;
    SaveToStream(stream);
    return stream;
}

void TqevRTFSyntax::BuildColorTable(std::span<const std::int32_t> colors,
                                    const SystemColourFunction& systemColour) {
    colorTable_ = "{\\colortbl\\red0\\green0\\blue0;";
    for (const std::int32_t colour : colors) {
        colorTable_ += ColorToRtf(colour, systemColour);
    }
    colorTable_ += "}\r\n";
}

}  // namespace nbx
