/*
 * Checks the frame that the converters share: header and font table, optional colour table,
 * defaults, and the loop that writes tokens. The base class alone shows the frame without a body,
 * and ListSyntax feeds the loop with prepared tokens so that styles and line breaks can be tested
 * without a real scanner. A colour table has to be built before GetRtf or SaveToStream is called.
 * Font names are also sent through the Pascal converter and read back with ReadRtf, to show that
 * they leave the text alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "syntax/qevPas.h"
#include "syntax/qevSyntax.h"
#include "syntax/rtf_reader.h"

namespace nbx {
namespace {

// Stops right where the face name begins, so each test adds the name, the closing ";}}" and, if it
// built one, the colour table.
const std::string kHeaderStart =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\\deftab720{\\fonttbl"
    "{\\f0\\fnil MS Sans Serif;}{\\f1\\fnil\\fcharset2 Symbol;}{\\f2\\fnil ";
const std::string kDefaults = "\\deflang1049\\pard\\plain\\f0\\fs20";

// A scanner that hands out a fixed list of tokens, to watch the writing loop.
class ListSyntax : public TqevRTFSyntax {
  public:
    explicit ListSyntax(std::vector<std::pair<std::string, int>> tokens,
                        std::string_view fontName = {})
        : TqevRTFSyntax(fontName), tokens_(std::move(tokens)) {}

    // Stands in for real escaping with a change that is easy to see, so a test can tell that the
    // loop passes its tokens through this hook.
    void EscapeText(std::string& text) override {
        for (char& c : text) {
            if (c == '#') {
                c = '!';
            }
        }
    }
    void NextToken() override { ++next_; }
    bool AtEnd() override { return next_ >= tokens_.size(); }
    // Neither getter checks the index, so the caller has to ask AtEnd before reading a token.
    std::string GetToken() override { return tokens_[next_].first; }
    int GetTokenStyle() override { return tokens_[next_].second; }

    using TqevRTFSyntax::BuildColorTable;

  private:
    std::vector<std::pair<std::string, int>> tokens_;
    // Moves forward only. Once the tokens have been written, a second document from the same
    // object has no body.
    std::size_t next_ = 0;
};

TEST(RtfSyntaxBase, AloneWritesHeaderDefaultsAndClosingOnly) {
    TqevRTFSyntax converter("Courier New");
    // The base class has no scanner of its own, so this text does not appear in the output.
    converter.SetText("begin end.");
    EXPECT_EQ(converter.GetRtf(), kHeaderStart + "Courier New;}}\r\n" + kDefaults + "\\f2 \\par }");
}

TEST(RtfSyntaxBase, EmptyFontName) {
    TqevRTFSyntax empty;
    TqevRTFSyntax arial("Arial");
    // The entry is written even without a name, because the body selects font 2 in any case.
    EXPECT_EQ(empty.GetRtf(), kHeaderStart + ";}}\r\n" + kDefaults + "\\f2 \\par }");
    EXPECT_NE(empty.GetRtf().find("{\\f2\\fnil ;}"), std::string::npos);
    EXPECT_EQ(arial.GetRtf(), kHeaderStart + "Arial;}}\r\n" + kDefaults + "\\f2 \\par }");
}

TEST(RtfSyntaxBase, FontNameIsWrittenAsItIs) {
    // Cyrillic face names stay 8-bit bytes.
    TqevRTFSyntax converter("\xCA\xF3\xF0\xFC\xE5\xF0");
    // Eleven bytes are the six letters of the name and the five of ";}}" with CR LF.
    EXPECT_EQ(converter.GetRtf().substr(kHeaderStart.size(), 11),
              "\xCA\xF3\xF0\xFC\xE5\xF0;}}\r\n");
}

// A face name cannot end its entry or the font table early, whatever it holds:
// the document reads back as the highlighted text alone.
TEST(RtfSyntaxBase, FontNameIsEscaped) {
    // Braces and backslashes get a backslash in front. A semicolon ends a font entry and has no
    // such escape, so it is written as its hex code \'3b; a control character is written the same
    // way, tab as \'09.
    const struct {
        const char* name;
        const char* written;
    } cases[] = {
        {"A}", "A\\}"},
        {"Evil;}}{\\rtf1 \\par INJECTED\\par}{",
         "Evil\\'3b\\}\\}\\{\\\\rtf1 \\\\par INJECTED\\\\par\\}\\{"},
        {"a\\b{c", "a\\\\b\\{c"},
        {"tab\there", "tab\\'09here"},
    };
    for (const auto& c : cases) {
        TqevPasRTF converter(0, 0, 0, 0, {}, c.name);
        converter.SetText("begin end.");
        const std::string rtf = converter.GetRtf();
        EXPECT_NE(rtf.find(std::string("{\\f2\\fnil ") + c.written + ";}}"), std::string::npos)
            << c.name << ": " << rtf;
        EXPECT_EQ(ReadRtf(rtf).text, "begin end.") << c.name;
    }
}

TEST(RtfSyntaxBase, ColourEntries) {
    TqevRTFSyntax converter;
    struct Case {
        std::int32_t colour;
        const char* entry;
    };
    // Red is the low byte: 0x00123456 gives red 0x56 = 86, green 0x34 = 52, blue 0x12 = 18.
    const Case cases[] = {
        {0x008000, "\\red0\\green128\\blue0;"},
        {0x000000, "\\red0\\green0\\blue0;"},
        {0x0000FF, "\\red255\\green0\\blue0;"},
        {0xFF0000, "\\red0\\green0\\blue255;"},
        {0x00123456, "\\red86\\green52\\blue18;"},
        // The top byte of an ordinary colour is ignored.
        {0x1FFFFFFF, "\\red255\\green255\\blue255;"},
        {0x02010203, "\\red3\\green2\\blue1;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(converter.ColorToRtf(c.colour, {}), c.entry) << std::hex << c.colour;
    }
}

TEST(RtfSyntaxBase, SystemColourResolvedThroughCallerAtBuildTime) {
    std::vector<int> asked;
    std::uint32_t current = 0x00102030;  // 0x00RRGGBB
    const SystemColourFunction palette = [&](int index) {
        asked.push_back(index);
        return current;
    };
    // The palette captures both variables by reference, so a lookup delayed until GetRtf would see
    // the white set below. The list of requests must be exactly {8}: the ordinary red never
    // reaches the palette.
    ListSyntax converter({});
    const std::int32_t colours[] = {0x0000FF, static_cast<std::int32_t>(0xFF000008)};
    converter.BuildColorTable(colours, palette);
    current = 0x00FFFFFF;  // a later change of the palette does not reach the table
    EXPECT_EQ(asked, std::vector<int>{8});
    EXPECT_NE(converter.GetRtf().find("{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;"
                                      "\\red16\\green32\\blue48;}\r\n"),
              std::string::npos);
    // Without a palette a system colour is black.
    EXPECT_EQ(converter.ColorToRtf(static_cast<std::int32_t>(0xFF00000F), {}),
              "\\red0\\green0\\blue0;");
}

TEST(RtfSyntaxBase, EightColoursGiveNineEntriesAndAnyStyleIndexIsWritten) {
    // Each value sits in the low byte and so shows up as red 1 to 8, which makes the order of the
    // entries visible. With the leading black they fill indexes 0 to 8, yet style 12 is still
    // written unchanged.
    const std::int32_t colours[] = {0x000001, 0x000002, 0x000003, 0x000004,
                                    0x000005, 0x000006, 0x000007, 0x000008};
    ListSyntax converter({{"a", 8}, {"b", 12}, {"c", 0}}, "F");
    converter.BuildColorTable(colours);
    std::string table = "{\\colortbl\\red0\\green0\\blue0;";
    for (int red = 1; red <= 8; ++red) {
        table += "\\red" + std::to_string(red) + "\\green0\\blue0;";
    }
    table += "}\r\n";
    EXPECT_EQ(converter.GetRtf(),
              kHeaderStart + "F;}}\r\n" + table + kDefaults + "\\f2 \\cf8 a\\cf12 b\\cf0 c\\par }");
    // A second build replaces the table.
    converter.BuildColorTable({});
    EXPECT_NE(converter.GetRtf().find("{\\colortbl\\red0\\green0\\blue0;}\r\n" + kDefaults),
              std::string::npos);
}

TEST(RtfSyntaxBase, OnlyAnEscapedCrLfTokenGetsAParagraph) {
    // The whole token has to equal CR LF. A lone CR, a lone LF and a double CR LF are written raw,
    // without a paragraph.
    ListSyntax converter({{"x", 2}, {"\r\n", 5}, {"\r", 5}, {"\n", 5}, {"\r\n\r\n", 5}, {"#", 1}});
    const std::string rtf = converter.GetRtf();
    const std::string body = rtf.substr(rtf.find("\\f2 ", kHeaderStart.size()) + 4);
    // The tokens pass through EscapeText first ("#" becomes "!").
    EXPECT_EQ(body, "\\cf2 x\\par \\cf5 \r\n\\cf5 \r\\cf5 \n\\cf5 \r\n\r\n\\cf1 !\\par }");
}

TEST(RtfSyntaxBase, SaveToStreamAppendsTheSameBytesAsGetRtf) {
    // Two converters with equal tokens are needed, because writing one document uses the tokens
    // up.
    ListSyntax first({{"a", 1}});
    ListSyntax second({{"a", 1}});
    std::string stream = "before";
    first.SaveToStream(stream);
    EXPECT_EQ(stream, "before" + second.GetRtf());
}

}  // namespace
}  // namespace nbx
