/*
 * Checks that ReadRtf turns RTF into plain text and a list of formatted runs. The first tests
 * convert Pascal source and expect the same text back with the right colours and styles; later
 * ones use RTF from elsewhere, documents cut short and random bytes. ExpectWellFormed states the
 * rules that the runs keep for whatever input, and RunAt finds the format of a single byte.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "pas_rtf.h"
#include "syntax/qevPas.h"
#include "syntax/rtf_reader.h"

namespace nbx {
namespace {

using test::PasRtf;

// The run that holds byte `at` of the text.
const RtfRun& RunAt(const RtfDocument& document, std::size_t at) {
    for (const RtfRun& run : document.runs) {
        if (at >= run.start && at < run.start + run.length) {
            return run;
        }
    }
    static const RtfRun none{~std::size_t{0}, 0, 0, true, false, false};
    ADD_FAILURE() << "no run holds byte " << at;
    return none;
}

// Runs cover the text in order without gaps, and neighbours differ.
void ExpectWellFormed(const RtfDocument& document) {
    // A failed ASSERT leaves only this helper, so the calling test carries on with its next input.
    // An empty text must have no runs, since a run of length zero is refused.
    std::size_t next = 0;
    for (std::size_t i = 0; i < document.runs.size(); ++i) {
        const RtfRun& run = document.runs[i];
        ASSERT_EQ(run.start, next);
        ASSERT_GT(run.length, 0u);
        if (i > 0) {
            // The copy takes over the position of the current run, so the comparison sees only the
            // format. Two neighbours of equal format should have been one run.
            RtfRun previous = document.runs[i - 1];
            previous.start = run.start;
            previous.length = run.length;
            ASSERT_FALSE(previous == run) << "equal neighbours at " << i;
        }
        // A run in the default colour holds 0, not a leftover from an earlier colour.
        if (run.defaultColour) {
            ASSERT_EQ(run.colour, 0u);
        }
        next += run.length;
    }
    ASSERT_EQ(next, document.text.size());
}

std::string Win1251Sample() {
    // Every byte except NUL (the end of the converter's text) in lines of
    // CR LF, with Pascal that opens and closes every kind of range.
    std::string text = "unit U; { \xCF\xF0\xE8\xE2\xE5\xF2, {\\} }\r\n";
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end.
    for (int b = 1; b < 256; ++b) {
        // A lone CR or LF gets no paragraph word from the converter, and the reader skips raw
        // breaks, so it could not come back. Only the pair survives the round trip.
        if (b != '\r' && b != '\n') {
            text += static_cast<char>(b);
        }
        if (b % 32 == 0) {
            text += "\r\n";
        }
    }
    text += "\r\n(* multi\r\n\r\nline *) asm mov eax, {x} 1 end; property P: T read F;\r\n";
    text += "s := 'it''s \\ {'; // \xEA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xE9 }\r\n\r\n";
    return text;
}

TEST(RtfReader, ReadsBackTheConvertersText) {
    const std::vector<std::string> sources = {
        "",
        "x",
        "\r\n",
        "\r\n\r\n",
        "x := 1; // note\r\nend.",
        "{ a\r\nb }\r\n",
        "\\{}\\\\}{",
        Win1251Sample(),
    };
    for (const std::string& source : sources) {
        // Each line break is in the RTF twice, as a paragraph word and as raw CR LF. The reader
        // takes the first and skips the second, and it drops the converter's closing paragraph, so
        // "\r\n" comes back as one break.
        const RtfDocument document = ReadRtf(PasRtf(source));
        EXPECT_EQ(document.text, source);
        ExpectWellFormed(document);
    }
}

TEST(RtfReader, FormatsOfTheConvertersStyles) {
    // Colours of PasRtf: plain black, keyword navy, comment green, literal maroon.
    const std::string source = "begin s := 'txt'; { note } n := 42; asm nop end end.";
    const RtfDocument document = ReadRtf(PasRtf(source));
    ASSERT_EQ(document.text, source);
    ExpectWellFormed(document);
    // Run colours are 0x00RRGGBB, so 0x000080 is navy and 0x800000 maroon, the reverse of the byte
    // order the converter takes.
    struct Expect {
        std::string_view at;  // the first occurrence in the source
        std::uint32_t colour;
        bool defaultColour;
        bool bold;
        bool italic;
    };
    const Expect expects[] = {
        {"begin", 0x000080, false, true, false},   // keyword
        {"s", 0x000000, false, false, false},      // identifier
        {"'txt'", 0x800000, false, false, false},  // string
        {"{ note }", 0x008000, false, false, true},
        {"42", 0x800000, false, false, false},  // number
        {"nop", 0, true, false, false},         // \cf9 has no entry
        {"end end", 0x000080, false, true, false},
        {".", 0x000000, false, false, false},  // symbol
    };
    for (const Expect& e : expects) {
        const std::size_t at = source.find(e.at);
        ASSERT_NE(at, std::string::npos);
        // Only the first "end" is checked, because the blank after it is a token of its own
        // without bold.
        const std::size_t length = e.at == "end end" ? 3 : e.at.size();
        for (std::size_t i = at; i < at + length; ++i) {
            const RtfRun& run = RunAt(document, i);
            EXPECT_EQ(run.colour, e.colour) << e.at;
            EXPECT_EQ(run.defaultColour, e.defaultColour) << e.at;
            EXPECT_EQ(run.bold, e.bold) << e.at;
            EXPECT_EQ(run.italic, e.italic) << e.at;
        }
    }
}

TEST(RtfReader, AnyRtf) {
    struct Case {
        std::string rtf;
        std::string text;
    };
    const Case cases[] = {
        {"{\\rtf1 plain}", "plain"},
        {"no rtf at all", "no rtf at all"},
        {"{\\rtf1 a\\par b\\par\\par c}", "a\r\nb\r\n\r\nc"},
        {"{\\rtf1 a\\line b\\par}", "a\r\nb"},
        {"{\\rtf1 raw\r\nbreaks\n\rignored}", "rawbreaksignored"},
        {"{\\rtf1 a\\\r\nb}", "a\r\nb"},
        {"{\\rtf1 \\foo123 x\\unknownword-5 y\\b z}", "xyz"},
        {"{\\rtf1 a{\\*\\generator Writer 1.0;}b{\\info{\\title T}}c}", "abc"},
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}}text}", "text"},
        {"{\\rtf1 \\'e0\\'C0\\'4\\'zz}", "\xE0\xC0\x04zz"},
        {"{\\rtf1 \\u1080?\\u1081 ?x}", "\xE8\xE9x"},
        {"{\\rtf1\\uc2 \\u1080\\'3f\\'3fx\\uc0 \\u1081 y}", "\xE8x\xE9y"},
        {"{\\rtf1 \\u-10179?\\u-8704?z}", "?z"},  // a surrogate pair
        {"{\\rtf1 \\u8364?\\u9731?}", "\x88?"},
        {"{\\rtf1 a\\u b}", "ab"},
        {"{\\rtf1 \\\\ \\{ \\} \\~\\tab\\emdash}", "\\ { } \xA0\t\x97"},
        {"{\\rtf1 a{\\*\\blob\\bin5 }}}{x}b}", "ab"},
        {"{\\rtf1 a\\bin999999999 }}}", "a"},
        {"{\\rtf1 a{b}c}d", "abc"},
        {"}}}{\\rtf1 a{b", "ab"},
        {"{\\rtf1 a\\", "a"},
        {"{\\rtf1 a\\par", "a"},
        {"{\\rtf1 \\par}", ""},
    };
    for (const Case& c : cases) {
        const RtfDocument document = ReadRtf(c.rtf);
        EXPECT_EQ(document.text, c.text) << c.rtf;
        ExpectWellFormed(document);
    }
}

TEST(RtfReader, ColourBoldItalicAndPlain) {
    // The table begins with an empty entry, so \cf0 means the default colour, as does \cf7, which
    // has no entry. Blue 300 is limited to 255, as "f" shows. The closing brace after "f" restores
    // the red, non-bold italic of "e", and \plain also clears the colour.
    const RtfDocument document = ReadRtf(
        "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue300;}"
        "a\\cf1 b\\b c\\i d\\b0 e{\\cf2\\b f}g\\plain h\\cf0 i\\cf7 j\\b1\\i1 k\\b0\\i0 l}");
    ASSERT_EQ(document.text, "abcdefghijkl");
    ExpectWellFormed(document);
    struct Expect {
        char at;
        std::uint32_t colour;
        bool defaultColour;
        bool bold;
        bool italic;
    };
    const Expect expects[] = {
        {'a', 0, true, false, false},        {'b', 0xFF0000, false, false, false},
        {'c', 0xFF0000, false, true, false}, {'d', 0xFF0000, false, true, true},
        {'e', 0xFF0000, false, false, true}, {'f', 0x0000FF, false, true, true},
        {'g', 0xFF0000, false, false, true}, {'h', 0, true, false, false},
        {'i', 0, true, false, false},        {'j', 0, true, false, false},
        {'k', 0, true, true, true},          {'l', 0, true, false, false},
    };
    for (const Expect& e : expects) {
        // Each letter occurs once in the text, so searching for it gives its position.
        const RtfRun& run = RunAt(document, document.text.find(e.at));
        EXPECT_EQ(run.colour, e.colour) << e.at;
        EXPECT_EQ(run.defaultColour, e.defaultColour) << e.at;
        EXPECT_EQ(run.bold, e.bold) << e.at;
        EXPECT_EQ(run.italic, e.italic) << e.at;
    }
}

TEST(RtfReader, TruncatedDocumentsGiveAPrefixOfTheText) {
    const std::string source = Win1251Sample();
    const std::string rtf = PasRtf(source);
    // Cuts fall inside control words and escapes too. A word left as "\pa" is unknown and adds
    // nothing, so the text read so far must still be a beginning of the source.
    for (std::size_t length = 0; length <= rtf.size(); ++length) {
        const RtfDocument document = ReadRtf(std::string_view(rtf).substr(0, length));
        ASSERT_EQ(source.compare(0, document.text.size(), document.text), 0)
            << "cut at " << length << ": " << document.text;
        ExpectWellFormed(document);
    }
}

TEST(RtfReader, RandomBytesNeverBreakIt) {
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 random(20240607);
    // Backslashes and the blank appear more than once to make control words likelier. A quarter of
    // the picks are whole words, and an eighth of the rest are arbitrary bytes, NUL included.
    const std::string alphabet = "{}\\\\\\'*;  \r\nabcdefghijklmnopqrstuvwxyzu-0123456789\xE0\x01";
    const std::string words[] = {"\\par ",  "\\cf",       "\\b0 ", "\\i",   "\\u",       "\\uc",
                                 "\\bin",   "\\colortbl", "\\red", "\\'",   "\\fonttbl", "{\\*",
                                 "\\plain", "\\line",     "\\tab", "\\rtf1"};
    for (int round = 0; round < 3000; ++round) {
        std::string rtf;
        const int length = std::uniform_int_distribution<int>(0, 300)(random);
        while (static_cast<int>(rtf.size()) < length) {
            if (random() % 4 == 0) {
                rtf += words[random() % std::size(words)];
            } else if (random() % 8 == 0) {
                rtf += static_cast<char>(random() % 256);
            } else {
                rtf += alphabet[random() % alphabet.size()];
            }
        }
        const RtfDocument document = ReadRtf(rtf);
        // The bound catches a reader that repeats its output; a short word may produce the two
        // bytes of a line break.
        ASSERT_LE(document.text.size(), rtf.size() * 2) << rtf;
        ExpectWellFormed(document);
    }
}

TEST(RtfReader, DeepNestingAndLongInputs) {
    // Half of the groups stay open, so "y" is still inside the document and is kept. A reader that
    // called itself for each brace could run out of stack here.
    const std::string deep = std::string(200000, '{') + "x" + std::string(100000, '}') + "y";
    EXPECT_EQ(ReadRtf(deep).text, "xy");
    // Here the inner groups all close, "b" still belongs to the outermost one, and "c" lies behind
    // its end.
    const std::string closed =
        "{\\rtf1 " + std::string(5000, '{') + "a" + std::string(5000, '}') + "b}c";
    EXPECT_EQ(ReadRtf(closed).text, "ab");
}

}  // namespace
}  // namespace nbx
