/*
 * Pins down how Pascal source becomes RTF, from single tokens up to the whole document. A
 * converter takes its text through SetText and then either writes everything with GetRtf or is
 * stepped by hand with GetToken, GetTokenKind, GetRange and NextToken until AtEnd. The body tests
 * compare exact bytes, while the keyword and scanner tests look at the token stream behind them.
 * What a word or blank means depends on the range left by earlier tokens, so many inputs put an
 * opening word such as property or asm in front of the token of interest.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pas_rtf.h"
#include "syntax/qevPas.h"

namespace nbx {
namespace {

using test::Body;
using test::PasRtf;

// One conversion to check. Both strings hold 8-bit bytes, and body leaves out the document's
// header and its closing paragraph, so a change to the header does not disturb these cases.
struct BodyCase {
    std::string source;
    std::string body;
};

// Source text -> the body the converter writes between "\f2 " and "\par }".
const std::vector<BodyCase>& BodyCases() {
    // Each token is written as a style word, a blank that ends that word, and the escaped text.
    // The cases show \cf1 for comments, \cf2 identifiers, \cf3 keywords, \cf4 numbers, \cf5
    // blanks, \cf6 strings and character codes, \cf7 symbols, \cf8 other bytes and \cf9 asm code.
    // Thus a blank in the source gives "\cf5" and two spaces, the first ending the control word
    // and the second being the text. Raw literals keep backslashes as they are, so a real CR LF
    // has to stand in an ordinary literal between them.
    static const std::vector<BodyCase> cases = {
        // The worked example.
        {"x := 1; // note\r\nend.",
         R"(\cf2 x\cf5  \cf7 :=\cf5  \cf4 1\cf7 ;\cf5  \cf1 \i // note\i0 \par \cf5 )"
         "\r\n"
         R"(\cf3 \b end\b0 \cf7 .)"},
        {"", ""},
        // Keywords in any letter case keep the source's capitals.
        {"BEGIN begin Begin", R"(\cf3 \b BEGIN\b0 \cf5  \cf3 \b begin\b0 \cf5  \cf3 \b Begin\b0 )"},
        {"Begin1 Begin_ x1 _x", R"(\cf2 Begin1\cf5  \cf2 Begin_\cf5  \cf2 x1\cf5  \cf2 _x)"},
        // Same hash as "If", other letters.
        {"Fi if", R"(\cf2 Fi\cf5  \cf3 \b if\b0 )"},
        // Property directives only inside a property declaration.
        {"property X: Integer read FX write FX; read",
         R"(\cf3 \b property\b0 \cf5  \cf2 X\cf7 :\cf5  \cf2 Integer\cf5  \cf3 \b read\b0 )"
         R"(\cf5  \cf2 FX\cf5  \cf3 \b write\b0 \cf5  \cf2 FX\cf7 ;\cf5  \cf2 read)"},
        {"property {c} read", R"(\cf3 \b property\b0 \cf5  \cf1 \i \{c\}\i0 \cf5  \cf2 read)"},
        {"property end index", R"(\cf3 \b property\b0 \cf5  \cf3 \b end\b0 \cf5  \cf2 index)"},
        {"property P: T\r\nindex 1 stored True nodefault;",
         R"(\cf3 \b property\b0 \cf5  \cf2 P\cf7 :\cf5  \cf2 T\par \cf5 )"
         "\r\n"
         R"(\cf3 \b index\b0 \cf5  \cf4 1\cf5  \cf3 \b stored\b0 \cf5  \cf2 True\cf5  )"
         R"(\cf3 \b nodefault\b0 \cf7 ;)"},
        // Comments over several lines, one token per line.
        {"{ a\r\nb }", R"(\cf1 \i \{ a\i0 \par \cf5 )"
                       "\r\n"
                       R"(\cf1 \i b \}\i0 )"},
        {"(*\r\n\r\n*)x", R"(\cf1 \i (*\i0 \par \cf5 )"
                          "\r\n"
                          R"(\par \cf5 )"
                          "\r\n"
                          R"(\cf1 \i *)\i0 \cf2 x)"},
        {"(*)x*)", R"(\cf1 \i (*)x*)\i0 )"},
        {"(*x", R"(\cf1 \i (*x\i0 )"},
        {"{ abc", R"(\cf1 \i \{ abc\i0 )"},
        {"a // b\r\nc", R"(\cf2 a\cf5  \cf1 \i // b\i0 \par \cf5 )"
                        "\r\n"
                        R"(\cf2 c)"},
        // Numbers and character codes.
        {"1..10", R"(\cf4 1\cf7 ..\cf4 10)"},
        {"1e-5", R"(\cf4 1e\cf7 -\cf4 5)"},
        {"1.5e3", R"(\cf4 1.5e3)"},
        {"$FF $g", R"(\cf4 $FF\cf5  \cf4 $\cf2 g)"},
        {"#13#10", R"(\cf6 #13\cf6 #10)"},
        {"#$0D", R"(\cf6 #\cf4 $0D)"},
        // Strings.
        {"'it''s'", R"(\cf6 'it''s')"},
        {"'abc\r\nx", R"(\cf6 'abc\par \cf5 )"
                      "\r\n"
                      R"(\cf2 x)"},
        {"'{\\}'", R"(\cf6 '\{\\\}')"},
        // Asm blocks: asm and end keep the keyword style, blanks stay spaces.
        {"asm mov eax, 1 end",
         R"(\cf3 \b asm\b0 \cf5  \cf9 mov\cf5  \cf9 eax\cf9 ,\cf5  \cf9 1\cf5  \cf3 \b end\b0 )"},
        {"asm {c}\r\nnop; (* a\r\nb *) x end;",
         R"(\cf3 \b asm\b0 \cf5  \cf1 \i \{c\}\i0 \par \cf5 )"
         "\r\n"
         R"(\cf9 nop\cf9 ;\cf5  \cf1 \i (* a\i0 \par \cf5 )"
         "\r\n"
         R"(\cf1 \i b *)\i0 \cf5  \cf9 x\cf5  \cf3 \b end\b0 \cf7 ;)"},
        // Cyrillic: one other token per letter outside comments and strings.
        {"\xCF\xF0\xE8 {\xEA} '\xF2' ab\xE0",
         "\\cf8 \xCF\\cf8 \xF0\\cf8 \xE8\\cf5  \\cf1 \\i \\{\xEA\\}\\i0 \\cf5  \\cf6 '\xF2'\\cf5  "
         "\\cf2 ab\\cf8 \xE0"},
        // Symbols and escapes.
        {"\\", R"(\cf7 \\)"},
        {"}", R"(\cf7 \})"},
        {"(. .) @@ <> <= >= := .. ( ) / |\x7F",
         R"(\cf7 (.\cf5  \cf7 .)\cf5  \cf7 @@\cf5  \cf7 <>\cf5  \cf7 <=\cf5  \cf7 >=\cf5  )"
         R"(\cf7 :=\cf5  \cf7 ..\cf5  \cf7 (\cf5  \cf7 )\cf5  \cf7 /\cf5  \cf8 |\cf8 )"
         "\x7F"},
        // Blanks and control characters make one space; a lone CR or LF is a
        // space token without a paragraph.
        {"a\t \x01\x1F b\nc\rd", "\\cf2 a\\cf5 \t \x01\x1F \\cf2 b\\cf5 \n\\cf2 c\\cf5 \r\\cf2 d"},
    };
    // The table is static, so the reference stays valid after the return and the cases are built
    // once.
    return cases;
}

TEST(PasRtf, BodiesByteForByte) {
    for (const BodyCase& c : BodyCases()) {
        // EXPECT rather than ASSERT lets the loop go on, so one run reports each source that
        // differs.
        EXPECT_EQ(Body(PasRtf(c.source)), c.body) << "source: " << c.source;
    }
}

TEST(PasRtf, WholeDocumentOfTheWorkedExample) {
    // Four different colours show where each argument lands. The order is plain, keyword, comment,
    // literal, while the table starts with black and then holds comment, plain, keyword, literal.
    // The third argument 0xFF0000 has its blue byte set and so becomes entry 1,
    // \red0\green0\blue255. The fourth, 0x00123456, gives red 0x56 = 86, green 0x34 = 52 and blue
    // 0x12 = 18, and appears twice, as entry 4 for numbers and entry 6 for strings.
    TqevPasRTF converter(0x0000FF, 0x00FF00, 0xFF0000, 0x00123456, {}, "Courier New");
    const std::string source = "x := 1; // note\r\nend.";
    converter.SetText(source.c_str());
    // The table ends at entry 8, so the \cf9 of asm code points past it; the reader's tests rely
    // on this to find asm code in the default colour.
    EXPECT_EQ(converter.GetRtf(),
              "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\\deftab720{\\fonttbl"
              "{\\f0\\fnil MS Sans Serif;}{\\f1\\fnil\\fcharset2 Symbol;}"
              "{\\f2\\fnil Courier New;}}\r\n"
              // comment, plain, keyword, literal, black, literal, plain, green
              "{\\colortbl\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red255\\green0\\blue0;"
              "\\red0\\green255\\blue0;\\red86\\green52\\blue18;\\red0\\green0\\blue0;"
              "\\red86\\green52\\blue18;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}\r\n"
              "\\deflang1049\\pard\\plain\\f0\\fs20\\f2 "
              "\\cf2 x\\cf5  \\cf7 :=\\cf5  \\cf4 1\\cf7 ;\\cf5  \\cf1 \\i // note\\i0 "
              "\\par \\cf5 \r\n\\cf3 \\b end\\b0 \\cf7 .\\par }");
}

TEST(PasRtf, SystemColoursGoThroughThePalette) {
    // A top byte of 0xFF marks a system colour and the low byte is its index, here 8. The palette
    // answers in 0x00RRGGBB, the reverse of the byte order of ordinary colours: 0x00112233 is red
    // 17, green 34, blue 51. As the plain colour it lands in entry 2, behind the leading black and
    // the comment colour. Any other index would get white and fail the comparison.
    TqevPasRTF converter(static_cast<std::int32_t>(0xFF000008), 0, 0, 0,
                         [](int index) { return index == 8 ? 0x00112233u : 0x00FFFFFFu; });
    converter.SetText("");
    EXPECT_NE(converter.GetRtf().find("{\\colortbl\\red0\\green0\\blue0;\\red0\\green0\\blue0;"
                                      "\\red17\\green34\\blue51;"),
              std::string::npos);
}

TEST(PasRtf, TextEndsAtItsFirstNul) {
    // The explicit length keeps the NUL and the letter after it in the string; built from the
    // literal alone, it would stop at "a;" and the test would prove nothing.
    const std::string source("a;\0b", 4);
    TqevPasRTF converter(0, 0, 0, 0);
    converter.SetText(source.data());
    EXPECT_EQ(Body(converter.GetRtf()), R"(\cf2 a\cf7 ;)");
}

// Scans `source` and returns each token with its kind.
std::vector<std::pair<std::string, PasTokenKind>> Tokens(const std::string& source) {
    // The scanner stands on the first token as soon as the text is set, so the loop reads before
    // it steps. A NextToken ahead of the first read would lose that token.
    TqevPasRTF converter(0, 0, 0, 0);
    converter.SetText(source.c_str());
    std::vector<std::pair<std::string, PasTokenKind>> tokens;
    while (!converter.AtEnd()) {
        // The order in which the two arguments are evaluated is unspecified, so this works only
        // because neither getter moves the scanner.
        tokens.emplace_back(converter.GetToken(), converter.GetTokenKind());
        converter.NextToken();
    }
    return tokens;
}

// Looking at the last token lets a caller put context in front of a word: "property read" scans as
// property, a blank and read, and the kind of read is returned. An empty source has no tokens and
// gives ptEnd.
PasTokenKind KindOfLast(const std::string& source) {
    const auto tokens = Tokens(source);
    return tokens.empty() ? PasTokenKind::ptEnd : tokens.back().second;
}

TEST(PasKeywords, EveryWordIsAKeywordInAnyCase) {
    const std::vector<std::string_view> always = {"If",
                                                  "Do",
                                                  "And",
                                                  "As",
                                                  "Of",
                                                  "End",
                                                  "In",
                                                  "Far",
                                                  "Cdecl",
                                                  "Is",
                                                  "Case",
                                                  "Label",
                                                  "Mod",
                                                  "File",
                                                  "Or",
                                                  "Asm",
                                                  "Nil",
                                                  "To",
                                                  "Div",
                                                  "Begin",
                                                  "Near",
                                                  "For",
                                                  "Shl",
                                                  "Packed",
                                                  "Else",
                                                  "Var",
                                                  "Set",
                                                  "Shr",
                                                  "Then",
                                                  "Not",
                                                  "Pascal",
                                                  "Raise",
                                                  "Class",
                                                  "Object",
                                                  "Out",
                                                  "Goto",
                                                  "While",
                                                  "Xor",
                                                  "Safecall",
                                                  "With",
                                                  "Dispid",
                                                  "Public",
                                                  "Record",
                                                  "Array",
                                                  "Try",
                                                  "Inline",
                                                  "Unit",
                                                  "Uses",
                                                  "Repeat",
                                                  "Type",
                                                  "Default",
                                                  "Dynamic",
                                                  "Message",
                                                  "Stdcall",
                                                  "Const",
                                                  "Except",
                                                  "Until",
                                                  "Finally",
                                                  "Interface",
                                                  "Abstract",
                                                  "Forward",
                                                  "Library",
                                                  "String",
                                                  "Program",
                                                  "Downto",
                                                  "Private",
                                                  "Inherited",
                                                  "Assembler",
                                                  "Absolute",
                                                  "Published",
                                                  "Override",
                                                  "Threadvar",
                                                  "Export",
                                                  "External",
                                                  "Automated",
                                                  "Register",
                                                  "Function",
                                                  "Virtual",
                                                  "Procedure",
                                                  "Protected",
                                                  "Exports",
                                                  "Dispinterface",
                                                  "Property",
                                                  "Finalization",
                                                  "Destructor",
                                                  "Constructor",
                                                  "Implementation",
                                                  "Initialization",
                                                  "Resourcestring",
                                                  "Stringresource"};
    const std::vector<std::string_view> inProperty = {"Read",     "Write",     "Index",    "Stored",
                                                      "Readonly", "Writeonly", "Nodefault"};
    // The total shows when a word has been dropped from either list. A word moved from one list to
    // the other keeps the sum, but then fails the checks below, since the two lists expect
    // different kinds for a word standing alone.
    EXPECT_EQ(always.size() + inProperty.size(), 97u);
    for (const std::string_view word : always) {
        std::string lower(word);
        std::string upper(word);
        for (char& c : lower) {
            // ASCII capitals and small letters differ only in bit 0x20, so setting it turns 'I'
            // (0x49) into 'i' (0x69), and clearing it below does the reverse. This holds because
            // the words consist of letters only.
            c = static_cast<char>(c | 0x20);
        }
        for (char& c : upper) {
            c = static_cast<char>(c & ~0x20);
        }
        for (const std::string& spelling : {std::string(word), lower, upper}) {
            EXPECT_EQ(KindOfLast(spelling), PasTokenKind::ptKeyword) << spelling;
            // A digit continues the word but adds nothing to its hash, so "If1" still hashes to 15
            // like "If". Only a comparison of the whole word can tell the two apart, and this line
            // checks that it is made.
            EXPECT_EQ(KindOfLast(spelling + "1"), PasTokenKind::ptIdentifier) << spelling;
        }
    }
    for (const std::string_view word : inProperty) {
        // These words depend on the range. Alone they are identifiers, after property they become
        // keywords, and the semicolon in "property x; read" closes the declaration, so they are
        // identifiers again.
        EXPECT_EQ(KindOfLast(std::string(word)), PasTokenKind::ptIdentifier) << word;
        EXPECT_EQ(KindOfLast("property " + std::string(word)), PasTokenKind::ptKeyword) << word;
        EXPECT_EQ(KindOfLast("property x; " + std::string(word)), PasTokenKind::ptIdentifier)
            << word;
    }
}

TEST(PasKeywords, OtherWordsAreIdentifiers) {
    // Words of the language that the table does not hold, and near misses.
    for (const char* word :
         {"on",         "at",         "overload", "reintroduce", "operator", "strict",
          "sealed",     "implements", "contains", "requires",    "package",  "platform",
          "deprecated", "varargs",    "name",     "self",        "result",   "exit",
          "true",       "nil_",       "beginx",   "en",          "ifs",      "resourcestrings",
          "x"}) {
        // The near misses cover different ways to go wrong: "en" is a keyword cut short, "ifs" and
        // "beginx" are keywords with a letter added, and "nil_" continues with a character that is
        // not a letter.
        EXPECT_EQ(KindOfLast(word), PasTokenKind::ptIdentifier) << word;
    }
}

TEST(PasKeywords, HashIsTheSumOfLeadingLetters) {
    // Letters count by their place in the alphabet in either case: i = 9 and f = 6 make 15, and
    // "Fi" makes 15 too, so equal hashes do not mean equal words.
    EXPECT_EQ(KeywordHash("If"), 15u);
    EXPECT_EQ(KeywordHash("public"), 63u);
    EXPECT_EQ(KeywordHash("Resourcestring"), 191u);
    // The sum stops at the first character that is not a letter, so only a and b count here: 1 + 2
    // = 3. In the next line the underscore comes first and nothing is added.
    EXPECT_EQ(KeywordHash("ab1cd"), 3u);
    EXPECT_EQ(KeywordHash("_ab"), 0u);
    // The underscore has a table value of 31 although the hash stops at it, so a nonzero value
    // alone does not make a character a letter.
    EXPECT_EQ(LetterValue['_'], 31);
    EXPECT_EQ(LetterValue['z'], 26);
    // 0xE0 is a Cyrillic letter in the Windows code page. Since it cannot be part of an
    // identifier, "ab" followed by it scans as two tokens.
    EXPECT_FALSE(IdentifierChar[0xE0]);
    EXPECT_TRUE(IdentifierChar['_']);
}

// The range read at a token is the state after that token. The opening "{ x" already reports the
// comment inside asm, and the closing "}" already reports asm again. The line break between them
// keeps the comment range, which is how the next line is known to continue it. Likewise property
// switches its range on at once and the semicolon switches it off. The text ends inside an
// unclosed "(*", so the last range stays open.
TEST(PasScanner, RangeCarriesOverLinesAndEnds) {
    TqevPasRTF converter(0, 0, 0, 0);
    const std::string source = "asm { x\r\n} end property p; (* y";
    converter.SetText(source.c_str());
    std::vector<std::pair<std::string, PasRange>> ranges;
    while (!converter.AtEnd()) {
        ranges.emplace_back(converter.GetToken(), converter.GetRange());
        converter.NextToken();
    }
    const std::vector<std::pair<std::string, PasRange>> expected = {
        {"asm", PasRange::prAsm},
        {" ", PasRange::prAsm},
        {"{ x", PasRange::prBraceCommentInAsm},
        {"\r\n", PasRange::prBraceCommentInAsm},
        {"}", PasRange::prAsm},
        {" ", PasRange::prAsm},
        {"end", PasRange::prNormal},
        {" ", PasRange::prNormal},
        {"property", PasRange::prProperty},
        {" ", PasRange::prProperty},
        {"p", PasRange::prProperty},
        {";", PasRange::prNormal},
        {" ", PasRange::prNormal},
        {"(* y", PasRange::prAnsiComment},
    };
    // Comparing the whole list also catches a token that is missing, extra or split in another
    // place.
    EXPECT_EQ(ranges, expected);
}

TEST(PasScanner, LongTextsInOnePass) {
    // A large input with long tokens of every kind; the body must hold every
    // source byte in order (escapes and paragraphs aside).
    std::string source;
    // The number in each name makes the lines differ, so a piece that is lost, repeated or out of
    // order shows up in the comparison.
    for (int i = 0; i < 2000; ++i) {
        source += "procedure T" + std::to_string(i) + ".Run; { \xEA\xEE\xEC\xEC }\r\n";
        source += "begin s := 'a''b' + #13#10; x := $1F * 2.5e3 end;\r\n";
    }
    const std::string body = Body(PasRtf(source));
    std::string text;
    for (std::size_t i = 0; i < body.size();) {
        if (body.compare(i, 5, "\\par ") == 0) {
            // The paragraph word adds nothing to the text, because the CR LF of the source follows
            // it as raw bytes and is copied by the last branch.
            i += 5;
        } else if (body[i] == '\\' &&
                   (body[i + 1] == '\\' || body[i + 1] == '{' || body[i + 1] == '}')) {
            // An escaped character has to be taken before the general case below, which would
            // treat the backslash as the start of a control word and skip source bytes up to the
            // next blank.
            text += body[i + 1];
            i += 2;
        } else if (body[i] == '\\') {
            // Exactly one blank belongs to the control word, so a second one is kept as source
            // text. The step relies on each control word in the body ending with a blank.
            i = body.find(' ', i) + 1;  // \cfN, \b, \b0, \i, \i0
        } else {
            text += body[i++];
        }
    }
    EXPECT_EQ(text, source);
}

}  // namespace
}  // namespace nbx
