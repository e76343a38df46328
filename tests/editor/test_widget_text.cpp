// The document's 8-bit CR LF text as the widget's Unicode text, and back.
#include "editor/widget_text.h"

#include "platform/ansi_codepage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::u16string Units(const QString& text) {
    return text.toStdU16String();
}

// The widget keeps a '\n' it is given as a paragraph break, which it reads
// back as U+2029.
QString AsReadBack(QString text) {
    return text.replace(QLatin1Char('\n'), QChar(QChar::ParagraphSeparator));
}

std::string Bytes(QStringView text) {
    std::string bytes;
    nbx::AppendBytes(text, bytes);
    return bytes;
}

TEST(WidgetTextTest, EveryByteIsOneCharacterAndComesBack) {
    std::set<char16_t> characters;
    for (int value = 0; value < 256; ++value) {
        SCOPED_TRACE(value);
        const std::string byte(1, static_cast<char>(value));
        const QString text = nbx::ToWidgetText(byte);
        ASSERT_EQ(text.size(), 1);
        if (value == '\r' || value == '\n') {
            EXPECT_EQ(text[0].unicode(), QChar::LineSeparator);
            EXPECT_EQ(Bytes(text), "\r\n");
            continue;
        }
        EXPECT_EQ(text[0].unicode(), nbx::ansi::ToUnicode(static_cast<unsigned char>(value)));
        EXPECT_EQ(Bytes(text), byte);
        characters.insert(text[0].unicode());
    }
    // No two bytes share a character, so any file survives being shown.
    EXPECT_EQ(characters.size(), 254u);
}

TEST(WidgetTextTest, BytesStandForTheirWindows1251Characters) {
    struct Case {
        unsigned char byte;
        char16_t character;
    };
    const Case cases[] = {
        {0x00, 0x0000}, {0x41, u'A'},   {0x88, 0x20AC}, {0x98, 0x0098}, {0xA0, 0x00A0},
        {0xA8, 0x0401}, {0xB9, 0x2116}, {0xC0, 0x0410}, {0xE0, 0x0430}, {0xFF, 0x044F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(Units(nbx::ToWidgetText(byte)), std::u16string(1, c.character));
        EXPECT_EQ(Bytes(QString(QChar(c.character))), byte);
    }
}

TEST(WidgetTextTest, EveryKindOfLineBreakComesBackAsCrLf) {
    struct Case {
        const char* given;
        std::u16string widget;
        const char* read;
    };
    const Case cases[] = {
        {"", u"", ""},
        {"a\r\nb", u"a\u2028b", "a\r\nb"},
        {"a\rb", u"a\u2028b", "a\r\nb"},
        {"a\nb", u"a\u2028b", "a\r\nb"},
        {"a\r", u"a\u2028", "a\r\n"},
        {"\n\r", u"\u2028\u2028", "\r\n\r\n"},
        {"a\r\r\nb", u"a\u2028\u2028b", "a\r\n\r\nb"},
        {"a\n\nb", u"a\u2028\u2028b", "a\r\n\r\nb"},
        {"\r\n\r\n", u"\u2028\u2028", "\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.given)));
        const QString text = nbx::ToWidgetText(c.given);
        EXPECT_EQ(Units(text), c.widget);
        EXPECT_EQ(Bytes(text), c.read);
    }
}

TEST(WidgetTextTest, BothSeparatorsOfTheWidgetBecomeCrLf) {
    EXPECT_EQ(Bytes(u"a\u2028b\u2029c\u2029\u2028"), "a\r\nb\r\nc\r\n\r\n");
}

TEST(WidgetTextTest, AppendingKeepsTheBytesBefore) {
    std::string bytes = "ab";
    nbx::AppendBytes(u"c\u2028d", bytes);
    EXPECT_EQ(bytes, "abc\r\nd");
}

TEST(WidgetTextTest, NulBytesStayCharacters) {
    const std::string bytes("\0a\0\r\n\0", 6);
    const QString text = nbx::ToWidgetText(bytes);
    EXPECT_EQ(Units(text), std::u16string(u"\0a\0\u2028\0", 5));
    EXPECT_EQ(Bytes(text), bytes);
}

TEST(WidgetTextTest, CharactersTheCodePageLacksBecomeQuestionMarks) {
    // Characters with no byte, a lone surrogate among them, next to ones
    // that have one.
    const std::u16string text = {0x00E9, 0x4E2D, 0xD800, 0x0416, 0x20AC};
    EXPECT_EQ(Bytes(QString::fromStdU16String(text)), "???\xC6\x88");
}

TEST(WidgetTextTest, TextFromOutsideKeepsOnlyWhatTheDocumentCanHold) {
    // What a Windows-1251 document keeps, and whether it had to refuse
    // characters; a UTF-8 document keeps every character.
    struct Case {
        const char* name;
        std::u16string given;
        std::u16string keptInAnsi;
        bool refused;
        std::u16string keptInUtf8;
    };
    const Case cases[] = {
        {"Cyrillic, the euro sign and NUL stay", std::u16string(u"Ёж €\0", 5),
         std::u16string(u"Ёж €\0", 5), false, std::u16string(u"Ёж €\0", 5)},
        {"letters the code page lacks", u"é中", u"", true, u"é中"},
        {"a surrogate pair is one character", u"a\U0001F600b", u"ab", true, u"a\U0001F600b"},
        {"lone surrogates", {0xD800, u'x', 0xDC00}, u"x", true, {0xD800, u'x', 0xDC00}},
        {"CR LF, lone CR, lone LF", u"a\r\nb\rc\nd\r", u"a\nb\nc\nd\n", false, u"a\nb\nc\nd\n"},
        {"CR CR LF is two breaks", u"\r\r\n", u"\n\n", false, u"\n\n"},
        {"the widget's separators", u"a\u2028b\u2029c", u"a\nb\nc", false, u"a\nb\nc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString given = QString::fromStdU16String(c.given);
        bool refused = false;
        EXPECT_EQ(Units(nbx::ToDocumentCharacters(given, nbx::TextCharset::kAnsi, &refused)),
                  c.keptInAnsi);
        EXPECT_EQ(refused, c.refused);
        refused = false;
        EXPECT_EQ(Units(nbx::ToDocumentCharacters(given, nbx::TextCharset::kUtf8, &refused)),
                  c.keptInUtf8);
        EXPECT_FALSE(refused);
    }
}

// UTF-8 both ways: every character, the pairs of surrogates as one, the
// line and paragraph separators of the text itself (no line breaks of the
// widget's), and the bytes the positions count.
TEST(WidgetTextTest, Utf8TextGoesInAndComesBackWhole) {
    const std::string bytes =
        "a\xD0\xB6\xE2\x9C\x93\xE4\xB8\xAD\xF0\x9F\x98\x80\r\nz\xE2\x80\xA8y\xE2\x80\xA9";
    const QString text = nbx::ToWidgetText(bytes, nbx::TextCharset::kUtf8);
    EXPECT_EQ(Units(text), u"aж✓中\U0001F600\u2028z\uFDEEy\uFDEF");
    std::string back;
    nbx::AppendBytes(text, back, nbx::TextCharset::kUtf8);
    EXPECT_EQ(back, bytes);
    int counted = 0;
    for (const QChar ch : text) {
        counted += nbx::BytesOfUnit(ch.unicode(), nbx::TextCharset::kUtf8);
    }
    EXPECT_EQ(counted, static_cast<int>(bytes.size()));
}

TEST(WidgetTextTest, ALineBreakEndsTheParagraphOnceItIsLong) {
    const int limit = static_cast<int>(nbx::kParagraphCharacters);
    struct Case {
        int before;  // characters in the paragraph before the break
        char16_t lineBreak;
    };
    const Case cases[] = {
        {0, QChar::LineSeparator},
        {limit - 1, QChar::LineSeparator},
        {limit, u'\n'},
        {limit + 1, u'\n'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        const std::string bytes = std::string(static_cast<std::size_t>(c.before), 'x') + "\r\nx";
        const QString text = nbx::ToWidgetText(bytes);
        ASSERT_EQ(text.size(), c.before + 2);
        EXPECT_EQ(text[c.before].unicode(), c.lineBreak);
        EXPECT_EQ(Bytes(AsReadBack(text)), bytes);
    }
}

// Lines of 3000, 2000 and 10 characters: the first break stays inside the
// paragraph, the second ends it (3000 + 1 + 2000 characters), the third is
// inside the next one.
std::string ThreeLines() {
    return std::string(3000, 'a') + "\r\n" + std::string(2000, 'b') + "\r\n" +
           std::string(10, 'c') + "\r\nd";
}

TEST(WidgetTextTest, ParagraphsAreCountedAcrossPieces) {
    const std::string bytes = ThreeLines();
    const QString whole = nbx::ToWidgetText(bytes);
    ASSERT_EQ(whole.size(), 3000 + 1 + 2000 + 1 + 10 + 1 + 1);
    EXPECT_EQ(whole[3000], QChar(QChar::LineSeparator));
    EXPECT_EQ(whole[5001], QLatin1Char('\n'));
    EXPECT_EQ(whole[5012], QChar(QChar::LineSeparator));
    EXPECT_EQ(Bytes(AsReadBack(whole)), bytes);

    // The pieces never part a CR LF, as the editor cuts them.
    for (const std::size_t cut : {1u, 2999u, 3002u, 4500u, 5004u, 5010u}) {
        SCOPED_TRACE(cut);
        qsizetype paragraphLength = 0;
        const std::string_view all(bytes);
        QString pieces = nbx::ToWidgetText(all.substr(0, cut), paragraphLength);
        pieces += nbx::ToWidgetText(all.substr(cut), paragraphLength);
        EXPECT_EQ(Units(pieces), Units(whole));
    }
}

TEST(WidgetTextTest, GroupingLinesMatchesTheConversion) {
    std::string withNewlines = ThreeLines();
    std::erase(withNewlines, '\r');
    EXPECT_EQ(Units(nbx::GroupLines(QString::fromLatin1(withNewlines))),
              Units(nbx::ToWidgetText(ThreeLines())));
}

}  // namespace

namespace {

// A long line is cut after kLongLine characters, then every kPieceCharacters,
// after a blank where one is near; fed in parts, it is cut the same.
TEST(WidgetTextTest, LongLinesAreCutIntoPiecesWhereverTheTextIsSplit) {
    QString text = QStringLiteral("short\n") + QString(25000, QLatin1Char('a')) +
                   QChar(QChar::LineSeparator) + QString(9000, QLatin1Char('b'));
    text[6 + 10995] = QLatin1Char(' ');  // in the last tenth of the second piece
    qsizetype lineLength = 0;
    const std::vector<qsizetype> cuts = nbx::PieceCuts(text, lineLength);
    std::vector<qsizetype> expected = {6 + 10000, 6 + 10996};
    for (qsizetype at = 6 + 11996; at < 6 + 25000; at += nbx::kPieceCharacters) {
        expected.push_back(at);
    }
    EXPECT_EQ(cuts, expected);
    EXPECT_EQ(lineLength, 9000);

    for (const qsizetype split : {1, 3000, 6 + 10000, 6 + 10500, 20000}) {
        qsizetype carried = 0;
        std::vector<qsizetype> parts = nbx::PieceCuts(QStringView(text).first(split), carried);
        for (const qsizetype cut : nbx::PieceCuts(QStringView(text).sliced(split), carried)) {
            parts.push_back(split + cut);
        }
        EXPECT_EQ(parts, cuts) << split;
        EXPECT_EQ(carried, 9000) << split;
    }

    std::vector<qsizetype> breaks;
    lineLength = 0;
    const QString pieces = nbx::CutLongLines(text, breaks, lineLength);
    EXPECT_EQ(pieces.size(), text.size() + std::ssize(cuts));
    for (const qsizetype at : breaks) {
        EXPECT_EQ(pieces[at], QLatin1Char('\n'));
    }
}

}  // namespace
