// The editor control's 8-bit text model: text, positions, lines, clipboard.
#include "editor/VxRichEdit.h"
#include "editor/widget_text.h"
#include "platform/line_breaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

QPlainTextEdit* ViewOf(TVxRichEdit& edit) {
    return qobject_cast<QPlainTextEdit*>(edit.focusProxy());
}

// Types `text` as key presses, each character its own key.
void Type(TVxRichEdit& edit, const QString& text) {
    for (const QChar ch : text) {
        const auto key = ch == QLatin1Char(' ') ? Qt::Key_Space
                         : ch.isLetter() && ch.unicode() < 0x80
                             ? static_cast<Qt::Key>(ch.toUpper().unicode())
                             : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, ViewOf(edit), key, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, ViewOf(edit), key, QString(ch), Qt::NoModifier);
    }
}

TEST(VxRichEditTest, EveryByteSurvivesSettingAndReadingTheText) {
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte) {
        if (byte != '\r' && byte != '\n') {
            bytes += static_cast<char>(byte);
        }
    }
    bytes += "\r\n";
    // No-break space (A0h), the unassigned 98h and NUL among them.
    TVxRichEdit edit;
    edit.SetText(bytes);
    EXPECT_EQ(edit.Text(), bytes);
}

TEST(VxRichEditTest, LineBreaksAreNormalisedToCrLf) {
    struct Case {
        const char* given;
        const char* read;
    };
    const Case cases[] = {
        {"", ""},
        {"a", "a"},
        {"a\n", "a\r\n"},
        {"a\r", "a\r\n"},
        {"a\r\n", "a\r\n"},
        {"\n\r", "\r\n\r\n"},
        {"a\r\r\nb", "a\r\n\r\nb"},
        {"\r\n\r\n", "\r\n\r\n"},
    };
    for (const Case& c : cases) {
        TVxRichEdit edit;
        edit.SetText(c.given);
        EXPECT_EQ(edit.Text(), c.read) << "given " << testing::PrintToString(std::string(c.given));
    }
}

TEST(VxRichEditTest, LoadingClearsTheModifiedFlag) {
    TVxRichEdit edit;
    edit.SetModified(true);
    edit.SetText("text");
    EXPECT_FALSE(edit.Modified());
    edit.SetModified(true);
    EXPECT_TRUE(edit.Modified());
    edit.Clear();
    EXPECT_EQ(edit.Text(), "");
    EXPECT_FALSE(edit.Modified());
}

TEST(VxRichEditTest, EveryByteSurvivesSelectionAndReplacement) {
    TVxRichEdit edit;
    for (int byte = 0; byte < 256; ++byte) {
        if (byte == '\r' || byte == '\n') {
            continue;
        }
        const std::string one(1, static_cast<char>(byte));
        edit.SetText("x\r\n" + one + "y");
        edit.SetSelStart(3);
        edit.SetSelLength(1);
        ASSERT_EQ(edit.SelText(), one) << byte;
        edit.SetSelText(one + one);
        ASSERT_EQ(edit.Text(), "x\r\n" + one + one + "y") << byte;
        ASSERT_EQ(edit.SelStart(), 5) << byte;
    }
}

// "ab", "cde", an empty line, "f": bytes 0-1, CR LF 2-3, 4-6, 7-8, 9-10, 11.
constexpr char kLines[] = "ab\r\ncde\r\n\r\nf";

TEST(VxRichEditTest, SelectionCountsBytesOfTheCrLfText) {
    struct Case {
        std::int32_t start;
        std::int32_t length;
        std::int32_t selStart;
        std::string selText;
        nbx::CaretPoint caret;
    };
    const Case cases[] = {
        {0, 0, 0, "", {0, 0}},
        {4, 3, 4, "cde", {3, 1}},
        {1, 4, 1, "b\r\nc", {1, 1}},
        {2, 2, 2, "\r\n", {0, 1}},
        {3, 0, 2, "", {2, 0}},  // between CR and LF: the end of the line
        {7, 4, 7, "\r\n\r\n", {0, 3}},
        {9, 3, 9, "\r\nf", {1, 3}},  // the length stops at the end of the text
        {11, 1, 11, "f", {1, 3}},
        {12, 0, 12, "", {1, 3}},
        {99, 5, 12, "", {1, 3}},   // past the end: the end
        {-4, 2, 0, "ab", {2, 0}},  // before the start: the start
    };
    TVxRichEdit edit;
    edit.SetText(kLines);
    for (const Case& c : cases) {
        edit.SetSelStart(c.start);
        edit.SetSelLength(c.length);
        EXPECT_EQ(edit.SelStart(), c.selStart) << c.start << "+" << c.length;
        EXPECT_EQ(edit.SelLength(), static_cast<std::int32_t>(c.selText.size()))
            << c.start << "+" << c.length;
        EXPECT_EQ(edit.SelText(), c.selText) << c.start << "+" << c.length;
        EXPECT_EQ(edit.CaretPos(), c.caret) << c.start << "+" << c.length;
        // The selection and the bytes of the text agree.
        EXPECT_EQ(edit.Text().substr(static_cast<std::size_t>(edit.SelStart()),
                                     static_cast<std::size_t>(edit.SelLength())),
                  edit.SelText());
    }
}

TEST(VxRichEditTest, LinesAreTakenWithoutTheirBreak) {
    TVxRichEdit edit;
    edit.SetText(kLines);
    EXPECT_EQ(edit.LineCount(), 4);
    const std::string lines[] = {"ab", "cde", "", "f"};
    const std::int32_t starts[] = {0, 4, 9, 11};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(edit.Line(i), lines[i]) << i;
        EXPECT_EQ(edit.LineIndex(i), starts[i]) << i;
        EXPECT_EQ(edit.LineFromPosition(starts[i]), i) << i;
    }
    EXPECT_EQ(edit.LineIndex(4), -1);
    EXPECT_EQ(edit.LineIndex(-1), -1);
    EXPECT_EQ(edit.Line(4), "");
    EXPECT_EQ(edit.LineFromPosition(3), 0);

    struct Count {
        const char* text;
        std::int32_t lines;
    };
    for (const Count& c : {Count{"", 0}, Count{"a", 1}, Count{"a\r\n", 1}, Count{"\r\n", 1},
                           Count{"a\r\n\r\n", 2}, Count{"a\r\nb", 2}}) {
        edit.SetText(c.text);
        EXPECT_EQ(edit.LineCount(), c.lines) << testing::PrintToString(std::string(c.text));
    }
    // The uncounted last line still has a start, where the caret can stand.
    edit.SetText("a\r\n");
    EXPECT_EQ(edit.LineIndex(1), 3);
    edit.SetCaretPos({0, 1});
    EXPECT_EQ(edit.CaretPos(), (nbx::CaretPoint{0, 1}));
    EXPECT_EQ(edit.SelStart(), 3);
}

TEST(VxRichEditTest, CaretIsPlacedByLineAndColumn) {
    struct Case {
        nbx::CaretPoint set;
        std::int32_t selStart;
        nbx::CaretPoint read;
    };
    // clang-format off
    const Case cases[] = {
        {{0, 0}, 0, {0, 0}},
        {{2, 0}, 2, {2, 0}},
        {{0, 1}, 4, {0, 1}},
        {{3, 1}, 7, {3, 1}},
        {{5, 0}, 5, {1, 1}},   // the column runs on into the next line
        {{3, 0}, 2, {2, 0}},   // between CR and LF: the end of the line
        {{0, 2}, 9, {0, 2}},
        {{1, 3}, 12, {1, 3}},
        {{0, 9}, 12, {1, 3}},  // no such line: the end of the text
    };
    // clang-format on
    TVxRichEdit edit;
    edit.SetText(kLines);
    for (const Case& c : cases) {
        edit.SetSelStart(4);
        edit.SetSelLength(2);
        edit.SetCaretPos(c.set);
        EXPECT_EQ(edit.SelLength(), 0);
        EXPECT_EQ(edit.SelStart(), c.selStart) << c.set.Column << "," << c.set.Line;
        EXPECT_EQ(edit.CaretPos(), c.read) << c.set.Column << "," << c.set.Line;
    }
}

TEST(VxRichEditTest, CrLfAcrossTheLoadingPiecesStaysOneBreak) {
    // Text goes into the widget a mebibyte at a time; a CR LF split between
    // two pieces must still be one line break.
    std::string bytes(1 << 20, 'a');
    bytes[(1 << 20) - 1] = '\r';
    bytes += "\nb\r\n";
    bytes += std::string(1 << 20, 'c');
    TVxRichEdit edit;
    edit.SetText(bytes);
    EXPECT_EQ(edit.LineCount(), 3);
    EXPECT_EQ(edit.Line(1), "b");
    EXPECT_EQ(edit.LineIndex(1), (1 << 20) + 1);
    EXPECT_EQ(edit.Text(), bytes);
}

TEST(VxRichEditTest, ReplacedDocumentsAreReleased) {
    TVxRichEdit edit;
    edit.SetText("one");
    const auto documents = edit.findChildren<QTextDocument*>().size();
    for (int i = 0; i < 5; ++i) {
        edit.SetText(std::string(1000, 'x'));
    }
    EXPECT_EQ(edit.findChildren<QTextDocument*>().size(), documents);
}

TEST(VxRichEditTest, ClipboardTakesPlainTextThroughTheCodePage) {
    TVxRichEdit edit;
    edit.SetText(
        "ab\r\n\xFF"
        "cd");
    edit.SetSelStart(1);
    edit.SetSelLength(4);
    edit.CopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("b\nя"));

    // Formatted text beside the plain text is ignored; characters the code
    // page lacks are left out, and said so; every kind of break is one.
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<b>bold</b>"));
    data->setText(QStringLiteral("€漢\r\nя😀\rz\u2028"));
    QGuiApplication::clipboard()->setMimeData(data);
    ASSERT_TRUE(TVxRichEdit::ClipboardHasText());
    QSignalSpy refused(&edit, &TVxRichEdit::CharactersRefused);
    edit.SetSelStart(0);
    edit.SetSelLength(2);
    edit.PasteFromClipboard();
    EXPECT_EQ(edit.Text(),
              "\x88\r\n\xFF\r\nz\r\n\r\n\xFF"
              "cd");
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(edit.SelLength(), 0);
    EXPECT_EQ(edit.SelStart(), 9);

    edit.SetSelStart(0);
    edit.SetSelLength(3);
    edit.CutToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("€\n"));
    EXPECT_EQ(edit.Text(),
              "\xFF\r\nz\r\n\r\n\xFF"
              "cd");

    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(TVxRichEdit::ClipboardHasText());
}

TEST(VxRichEditTest, TypedCharactersStayWithinTheCodePage) {
    TVxRichEdit edit;
    edit.show();
    Type(edit, QStringLiteral("aя漢"));
    QTest::keyClick(ViewOf(edit), Qt::Key_Tab);
    // Shift+Enter breaks the line like Enter: no line break inside a line.
    QTest::keyClick(ViewOf(edit), Qt::Key_Return, Qt::ShiftModifier);
    Type(edit, QStringLiteral("b"));
    EXPECT_EQ(edit.Text(), "a\xFF\t\r\nb");
    EXPECT_EQ(edit.LineCount(), 2);
    EXPECT_TRUE(edit.Modified());
}

TEST(VxRichEditTest, ChangeIsSignalledForEditsAndForNewText) {
    TVxRichEdit edit;
    QSignalSpy changes(&edit, &TVxRichEdit::Change);
    edit.SetText("abc");
    EXPECT_EQ(changes.count(), 1);
    edit.SetSelStart(3);
    edit.SetSelText("d");
    EXPECT_EQ(changes.count(), 2);
    Type(edit, QStringLiteral("e"));
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(edit.Text(), "abcde");
}

TEST(VxRichEditTest, ControlIsSetUpAsTheEditorOfTheWindow) {
    TVxRichEdit edit;
    QPlainTextEdit* view = ViewOf(edit);
    EXPECT_EQ(view->font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(view->font().pointSize(), 10);
    EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_FALSE(view->tabChangesFocus());
    EXPECT_FALSE(edit.WordWrap());
    edit.SetText("x");
    EXPECT_FALSE(view->document()->isUndoRedoEnabled());
    const QPalette palette = view->palette();
    EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Highlight),
              palette.color(QPalette::Active, QPalette::Highlight));
    EXPECT_FALSE(edit.HighlightAllowed);
    EXPECT_TRUE(edit.SyntaxFilePath.isEmpty());

    edit.SetWordWrap(true);
    EXPECT_TRUE(edit.WordWrap());
    EXPECT_EQ(view->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    edit.SetWordWrap(false);
    EXPECT_EQ(view->lineWrapMode(), QPlainTextEdit::NoWrap);
}

TEST(VxRichEditTest, ScrollingIsByLines) {
    TVxRichEdit edit;
    edit.resize(300, 200);
    edit.show();
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    edit.SetText(text);
    QApplication::processEvents();
    EXPECT_EQ(edit.FirstVisibleLine(), 0);
    edit.ScrollLines(10);
    EXPECT_EQ(edit.FirstVisibleLine(), 10);
    edit.ScrollLines(-3);
    EXPECT_EQ(edit.FirstVisibleLine(), 7);
    edit.ScrollLines(-100);
    EXPECT_EQ(edit.FirstVisibleLine(), 0);
}

// A text of lines of many lengths, long enough that the widget holds it in
// several paragraphs: empty lines, short ones and one longer than a paragraph.
std::string ManyLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::size_t length = i == count / 2 ? 5000 : (i * 37) % 90;
        text += std::string(length, static_cast<char>('a' + i % 26)) + "\r\n";
    }
    return text + "end";
}

// Every position, line and caret the control reports agrees with `text`,
// a text of CR LF breaks.
void ExpectPositionsAgree(TVxRichEdit& edit, const std::string& text) {
    const std::string read = edit.Text();
    ASSERT_EQ(read.size(), text.size());
    const auto differs = std::mismatch(read.begin(), read.end(), text.begin()).first;
    ASSERT_EQ(differs, read.end()) << "the text differs from byte " << differs - read.begin();
    std::vector<std::int32_t> starts{0};
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2)) {
        starts.push_back(static_cast<std::int32_t>(at + 2));
    }
    const auto lines = static_cast<std::int32_t>(starts.size());
    ASSERT_EQ(edit.LineCount(), starts.back() == std::ssize(text) ? lines - 1 : lines);
    for (std::int32_t line = 0; line < lines; ++line) {
        const std::int32_t end =
            line + 1 < lines ? starts[line + 1] - 2 : static_cast<std::int32_t>(text.size());
        ASSERT_EQ(edit.LineIndex(line), starts[line]) << line;
        ASSERT_TRUE(edit.Line(line) == text.substr(starts[line], end - starts[line])) << line;
    }
    ASSERT_EQ(edit.LineIndex(lines), -1);
    for (std::int32_t position = 0; position <= std::ssize(text); ++position) {
        // The LF of a break is taken as the end of its line.
        const bool insideBreak = position > 0 && text[position - 1] == '\r';
        const std::int32_t at = insideBreak ? position - 1 : position;
        const auto line = static_cast<std::int32_t>(
            std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1);
        edit.SetSelStart(position);
        ASSERT_EQ(edit.SelStart(), at) << position;
        ASSERT_EQ(edit.CaretPos(), (nbx::CaretPoint{at - starts[line], line})) << position;
        ASSERT_EQ(edit.LineFromPosition(position), line) << position;
        edit.SetCaretPos(edit.CaretPos());
        ASSERT_EQ(edit.SelStart(), at) << position;
    }
}

TEST(VxRichEditTest, PositionsAgreeInTextsOfManyParagraphsAfterEdits) {
    TVxRichEdit edit;
    // A line longer than a paragraph is a paragraph of its own.
    const std::string longLine = std::string(4500, 'x') + "\r\nab\r\n";
    edit.SetText(longLine);
    ExpectPositionsAgree(edit, longLine);

    std::string text = ManyLines(400);
    edit.SetText(text);
    ExpectPositionsAgree(edit, text);

    // Lines inserted by a call, by the clipboard (with a line longer than a
    // paragraph) and by the Enter key; a deletion across several lines.
    const std::int32_t middle = edit.LineIndex(150) + 3;
    edit.SetSelStart(middle);
    edit.SetSelText("x\r\n\r\ny");
    text.insert(middle, "x\r\n\r\ny");
    ExpectPositionsAgree(edit, text);

    const std::string pasted = "p\n" + std::string(4500, 'q') + "\nr\ns";
    QGuiApplication::clipboard()->setText(QString::fromLatin1(pasted));
    const std::int32_t pasteAt = edit.LineIndex(300);
    edit.SetSelStart(pasteAt);
    edit.PasteFromClipboard();
    std::string pastedCrLf = pasted;
    for (std::size_t at = pastedCrLf.find('\n'); at != std::string::npos;
         at = pastedCrLf.find('\n', at + 2)) {
        pastedCrLf.insert(at, "\r");
    }
    text.insert(pasteAt, pastedCrLf);
    ExpectPositionsAgree(edit, text);

    const std::int32_t enter = edit.LineIndex(20) + 1;
    edit.SetSelStart(enter);
    QTest::keyClick(ViewOf(edit), Qt::Key_Return);
    text.insert(enter, "\r\n");
    ExpectPositionsAgree(edit, text);

    const std::int32_t from = edit.LineIndex(100) + 2;
    const std::int32_t to = edit.LineIndex(260) + 1;
    edit.SetSelStart(from);
    edit.SetSelLength(to - from);
    edit.SetSelText({});
    text.erase(from, to - from);
    ExpectPositionsAgree(edit, text);
}

// The line map follows each edit in the paragraphs it touched: after many
// edits of every kind, in both charsets, lines and positions still agree
// with the text.
TEST(VxRichEditTest, LinesAgreeAfterManyEditsOfManyParagraphs) {
    for (const nbx::TextCharset charset : {nbx::TextCharset::kAnsi, nbx::TextCharset::kUtf8}) {
        SCOPED_TRACE(charset == nbx::TextCharset::kUtf8 ? "UTF-8" : "Windows-1251");
        const bool utf8 = charset == nbx::TextCharset::kUtf8;
        const std::string letter = utf8 ? "ж" : "\xE6";
        TVxRichEdit edit;
        edit.show();
        std::string text;
        for (int i = 0; i < 300; ++i) {
            text += std::string(static_cast<std::size_t>(i % 7 == 0 ? 700 : i % 40), 'a') + letter +
                    "\r\n";
        }
        edit.SetText(std::string(text),
                     {utf8 ? nbx::FileEncoding::kUtf8 : nbx::FileEncoding::kWin1251, false,
                      nbx::LineEnd::kCrLf, false});
        std::mt19937 random(7);
        // A place in the text at a character's start and outside a line break.
        const auto place = [&] {
            std::size_t at = random() % (text.size() + 1);
            while (at > 0 && at < text.size() &&
                   ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80 ||
                    (text[at] == '\n' && text[at - 1] == '\r'))) {
                --at;
            }
            return at;
        };
        for (int step = 0; step < 120; ++step) {
            const std::size_t at = place();
            switch (random() % 4) {
                case 0: {  // a piece with breaks, now and then a paragraph long
                    const std::string piece =
                        "x" + letter + "\r\n" +
                        std::string(random() % 5 == 0 ? 4200 : random() % 30, 'y') + "\r\nz";
                    edit.SetSelStart(static_cast<std::int32_t>(at));
                    edit.SetSelText(piece);
                    text.insert(at, piece);
                    break;
                }
                case 1: {  // a deletion, across lines and paragraphs
                    std::size_t end = std::min(text.size(), at + random() % 6000);
                    while (end < text.size() &&
                           ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80 ||
                            (text[end] == '\n' && end > 0 && text[end - 1] == '\r'))) {
                        ++end;
                    }
                    edit.SetSelStart(static_cast<std::int32_t>(at));
                    edit.SetSelLength(static_cast<std::int32_t>(end - at));
                    edit.SetSelText({});
                    text.erase(at, end - at);
                    break;
                }
                case 2:  // Enter ends a paragraph
                    edit.SetSelStart(static_cast<std::int32_t>(at));
                    QTest::keyClick(ViewOf(edit), Qt::Key_Return);
                    text.insert(at, "\r\n");
                    break;
                default:  // Backspace, which may join two paragraphs
                    if (at == 0) {
                        break;
                    }
                    edit.SetSelStart(static_cast<std::int32_t>(at));
                    QTest::keyClick(ViewOf(edit), Qt::Key_Backspace);
                    std::size_t before = at - 1;
                    while (before > 0 &&
                           ((static_cast<unsigned char>(text[before]) & 0xC0) == 0x80 ||
                            (text[before] == '\n' && text[before - 1] == '\r'))) {
                        --before;
                    }
                    text.erase(before, at - before);
                    break;
            }
            ASSERT_EQ(edit.Text(), text) << "step " << step;
            ASSERT_EQ(edit.TextLength(), static_cast<std::int32_t>(text.size())) << "step " << step;
            std::int32_t line = 0;
            for (std::size_t start = 0;; ++line) {
                ASSERT_EQ(edit.LineIndex(line), static_cast<std::int32_t>(start))
                    << "step " << step << " line " << line;
                ASSERT_EQ(edit.LineFromPosition(static_cast<std::int32_t>(start)), line);
                const std::size_t next = text.find("\r\n", start);
                if (next == std::string::npos) {
                    break;
                }
                start = next + 2;
            }
            ASSERT_EQ(edit.LineIndex(line + 1), -1);
            for (int probe = 0; probe < 20; ++probe) {
                const std::size_t where = place();
                edit.SetSelStart(static_cast<std::int32_t>(where));
                ASSERT_EQ(edit.SelStart(), static_cast<std::int32_t>(where)) << "step " << step;
            }
        }
    }
}

TEST(VxRichEditTest, KeysMoveAndEditAcrossLineBreaks) {
    TVxRichEdit edit;
    edit.SetText(kLines);  // "ab", "cde", "", "f"
    QPlainTextEdit* view = ViewOf(edit);
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        nbx::CaretPoint caret;
    };
    const Step steps[] = {
        {Qt::Key_Down, Qt::NoModifier, {0, 1}},      {Qt::Key_End, Qt::NoModifier, {3, 1}},
        {Qt::Key_Right, Qt::NoModifier, {0, 2}},     {Qt::Key_Down, Qt::NoModifier, {0, 3}},
        {Qt::Key_Up, Qt::NoModifier, {0, 2}},        {Qt::Key_Left, Qt::NoModifier, {3, 1}},
        {Qt::Key_Home, Qt::NoModifier, {0, 1}},      {Qt::Key_End, Qt::ControlModifier, {1, 3}},
        {Qt::Key_Home, Qt::ControlModifier, {0, 0}},
    };
    for (const Step& step : steps) {
        QTest::keyClick(view, step.key, step.modifiers);
        EXPECT_EQ(edit.CaretPos(), step.caret) << step.key;
    }
    edit.SetCaretPos({0, 1});
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(edit.SelText(), "cde\r\n");
    edit.SetCaretPos({0, 1});
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(edit.Text(), "abcde\r\n\r\nf");
    edit.SetCaretPos({5, 0});
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(edit.Text(), "abcde\r\nf");
    EXPECT_EQ(edit.LineCount(), 2);
}

TEST(VxRichEditTest, WordKeysStopAtTheEndsOfLines) {
    TVxRichEdit edit;
    edit.SetText("first line\r\n  second line\r\n\r\nthird");
    QPlainTextEdit* view = ViewOf(edit);
    const nbx::CaretPoint forward[] = {{6, 0}, {10, 0}, {0, 1}, {2, 1},
                                       {9, 1}, {13, 1}, {0, 2}, {0, 3}};
    for (const nbx::CaretPoint& caret : forward) {
        QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier);
        EXPECT_EQ(edit.CaretPos(), caret) << caret.Column << "," << caret.Line;
    }
    edit.SetSelStart(edit.TextLength());
    const nbx::CaretPoint backward[] = {{0, 3}, {0, 2},  {13, 1}, {9, 1}, {2, 1},
                                        {0, 1}, {10, 0}, {6, 0},  {0, 0}};
    for (const nbx::CaretPoint& caret : backward) {
        QTest::keyClick(view, Qt::Key_Left, Qt::ControlModifier);
        EXPECT_EQ(edit.CaretPos(), caret) << caret.Column << "," << caret.Line;
    }
    edit.SetCaretPos({4, 1});
    for (const char* selected : {"se", "  se", "\r\n  se"}) {
        QTest::keyClick(view, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(edit.SelText(), selected);
    }
}

TEST(VxRichEditTest, ThirdClickSelectsTheLineAndDraggingWholeLines) {
    TVxRichEdit edit;
    edit.resize(400, 300);
    edit.show();
    edit.SetText("first line\r\nsecond line\r\nthird");
    QApplication::processEvents();
    QPlainTextEdit* view = ViewOf(edit);
    const int lineHeight = view->fontMetrics().lineSpacing();
    const QPoint second = view->cursorRect(view->textCursor()).center() + QPoint(20, lineHeight);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(edit.SelText(), "second line\r\n");
    QMouseEvent drag(QEvent::MouseMove, second + QPoint(0, lineHeight),
                     view->viewport()->mapToGlobal(second + QPoint(0, lineHeight)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drag);
    EXPECT_EQ(edit.SelText(), "second line\r\nthird");
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, second + QPoint(0, lineHeight));

    // A single click later is a single click again.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(edit.SelLength(), 0);
}

// An edit repaints only the lines it changed of a paragraph that holds many:
// what reaches the screen must still be the whole text drawn afresh.
TEST(VxRichEditTest, WhatAnEditRepaintsLeavesTheScreenAsTheTextDrawnAfresh) {
    const struct {
        bool wrap;
        int caret;  // a byte position
        Qt::Key key;
    } cases[] = {
        {false, 8, Qt::Key_X},          // inside the second line
        {false, 7, Qt::Key_Backspace},  // the second line joins the first
        {false, 7, Qt::Key_Return},     // a line breaks in two
        {true, 2, Qt::Key_X},           // the wrapped lines after it move
        {true, 2, Qt::Key_Delete},
    };
    QApplication::setCursorFlashTime(0);
    for (const auto& c : cases) {
        TVxRichEdit edit;
        edit.resize(260, 160);
        edit.SetWordWrap(c.wrap);
        QPlainTextEdit* view = ViewOf(edit);
        view->setCursorWidth(0);  // drawn or not by the blink
        std::string text = "first\r\nsecond\r\nthird line\r\n";
        if (c.wrap) {
            text.insert(0, "many words that wrap over lines of the narrow view and on ");
        }
        edit.SetText(text);
        edit.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
        edit.SetSelStart(c.caret);
        QApplication::processEvents();
        QTest::keyClick(view, c.key, Qt::NoModifier);
        QApplication::processEvents();
        QWidget* port = view->viewport();
        const QImage shown =
            port->screen()
                ->grabWindow(edit.winId(), port->mapTo(&edit, QPoint(0, 0)).x(),
                             port->mapTo(&edit, QPoint(0, 0)).y(), port->width(), port->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        const QImage afresh = port->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown, afresh) << "wrap " << c.wrap << ", key " << c.key;
        EXPECT_NE(edit.Text(), text);
    }
}

// The paragraphs on show keep their glyphs for the next repaint; scrolled
// away, or moved by an edit before them, they give them up.
TEST(VxRichEditTest, OnlyTheParagraphsOnShowKeepTheirGlyphs) {
    TVxRichEdit edit;
    edit.resize(300, 200);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    edit.SetText(text);
    QPlainTextEdit* view = ViewOf(edit);
    const auto keeping = [&] {
        std::vector<int> numbers;
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
            if (block.layout()->cacheEnabled()) {
                numbers.push_back(block.blockNumber());
            }
        }
        return numbers;
    };
    const auto shown = [&] {
        std::vector<int> numbers;
        const QTextBlock first = view->cursorForPosition(QPoint(1, 1)).block();
        const QTextBlock last =
            view->cursorForPosition(QPoint(1, view->viewport()->height() - 1)).block();
        for (int n = first.blockNumber(); n <= last.blockNumber(); ++n) {
            numbers.push_back(n);
        }
        return numbers;
    };
    for (int step = 0; step < 6; ++step) {
        edit.ScrollLines(3000);
        QApplication::processEvents();
        if (step == 2) {
            // Paragraphs inserted above the view move the ones on show.
            edit.SetSelStart(0);
            edit.SetSelText(text.substr(0, 40000));
            edit.ScrollLines(1);
            QApplication::processEvents();
        }
        EXPECT_EQ(keeping(), shown()) << "step " << step;
    }
    edit.ScrollLines(-1000000);
    QApplication::processEvents();
    EXPECT_EQ(keeping(), shown());
}

TEST(VxRichEditTest, ScrollBarCountsEveryLineOfALargeText) {
    TVxRichEdit edit;
    edit.resize(300, 200);
    edit.show();
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    edit.SetText(text);
    QApplication::processEvents();
    QPlainTextEdit* view = ViewOf(edit);
    // Before the lines far down were ever laid out.
    EXPECT_GT(view->verticalScrollBar()->maximum(), 2950);
    const auto topLine = [&] {
        QTextCursor cursor = view->cursorForPosition(QPoint(2, view->fontMetrics().height() / 2));
        cursor.select(QTextCursor::LineUnderCursor);
        return cursor.selectedText().toStdString();
    };
    edit.ScrollLines(2500);
    QApplication::processEvents();
    EXPECT_EQ(edit.FirstVisibleLine(), 2500);
    EXPECT_EQ(topLine(), "line 2500");
    edit.resize(500, 250);  // a new width lays everything out again
    QApplication::processEvents();
    EXPECT_EQ(edit.FirstVisibleLine(), 2500);
    EXPECT_EQ(topLine(), "line 2500");
    edit.ScrollLines(-1000);
    QApplication::processEvents();
    EXPECT_EQ(edit.FirstVisibleLine(), 1500);
    EXPECT_EQ(topLine(), "line 1500");
    edit.SetWordWrap(true);
    QApplication::processEvents();
    EXPECT_EQ(topLine(), "line 1500");
    edit.SetWordWrap(false);
    QApplication::processEvents();
    EXPECT_EQ(edit.FirstVisibleLine(), 1500);
    EXPECT_EQ(topLine(), "line 1500");
}

TEST(VxRichEditTest, UndoOfASmallEditKeepsTheFormatsOfTheRest) {
    TVxRichEdit edit;
    nbx::RtfDocument formatted;
    formatted.text = "begin\r\n  x := 1;\r\nend.";
    formatted.runs = {{0, 5, 0, true, true, false},
                      {5, formatted.text.size() - 5, 0, true, false, false}};
    edit.SetFormattedText(formatted);
    edit.SetSelStart(14);
    edit.BeginUndoStep();
    edit.SetSelText("22");
    edit.Undo();
    EXPECT_EQ(edit.Text(), formatted.text);
    EXPECT_EQ(edit.SelStart(), 14);
    const QTextBlock first = ViewOf(edit)->document()->firstBlock();
    EXPECT_EQ(first.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    edit.Redo();
    EXPECT_EQ(edit.Text(), "begin\r\n  x := 221;\r\nend.");
    EXPECT_EQ(ViewOf(edit)->document()->firstBlock().begin().fragment().charFormat().fontWeight(),
              QFont::Bold);
}

}  // namespace

namespace {

// A line of `length` bytes of words, in Windows-1251 or UTF-8.
std::string LongLine(std::size_t length, bool utf8) {
    const std::string word = utf8 ? "слово " : "\xF1\xEB\xEE\xE2\xEE ";
    std::string line;
    while (line.size() + word.size() <= length) {
        line += word;
    }
    return line + std::string(length - line.size(), 'x');
}

nbx::DocumentForm FormOf(bool utf8) {
    return {utf8 ? nbx::FileEncoding::kUtf8 : nbx::FileEncoding::kWin1251, false,
            nbx::LineEnd::kCrLf, false};
}

}  // namespace

// A line longer than a piece is held in several paragraphs of the widget,
// and still counts as one line of the text and adds no byte to it.
TEST(VxRichEditTest, ALongLineIsHeldInPiecesThatAddNothingToTheText) {
    for (const bool utf8 : {false, true}) {
        SCOPED_TRACE(utf8 ? "UTF-8" : "Windows-1251");
        const std::string text =
            "ab\r\n" + LongLine(25000, utf8) + "\r\n" + std::string(24000, 'y') + "\r\ncd";
        // The text, its lines and where they begin.
        const auto agree = [&](TVxRichEdit& edit, const std::string& expected) {
            ASSERT_TRUE(edit.Text() == expected);
            ASSERT_EQ(edit.TextLength(), std::ssize(expected));
            std::int32_t line = 0;
            for (std::size_t start = 0;; ++line) {
                const std::size_t next = expected.find("\r\n", start);
                const std::size_t end = next == std::string::npos ? expected.size() : next;
                ASSERT_EQ(edit.LineIndex(line), static_cast<std::int32_t>(start)) << line;
                ASSERT_TRUE(edit.Line(line) == expected.substr(start, end - start)) << line;
                ASSERT_EQ(edit.LineLength(line), static_cast<std::int32_t>(end - start)) << line;
                ASSERT_EQ(edit.LineFromPosition(static_cast<std::int32_t>(end)), line);
                if (next == std::string::npos) {
                    break;
                }
                start = next + 2;
            }
            ASSERT_EQ(edit.LineCount(), line + 1);
        };
        TVxRichEdit edit;
        edit.SetText(std::string(text), FormOf(utf8));
        const QTextDocument* document = ViewOf(edit)->document();
        EXPECT_GE(document->blockCount(), 6);
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            EXPECT_LE(block.length(), nbx::kLongLine + 1);
        }
        EXPECT_EQ(edit.LineCount(), 4);
        if (!utf8) {
            ExpectPositionsAgree(edit, text);  // every byte a position
        }
        agree(edit, text);

        // Selections across pieces read as the text; so does the clipboard.
        const std::int32_t start = edit.LineIndex(2) + 9001;
        EXPECT_TRUE(edit.TextRange(start, 3000) == text.substr(start, 3000));
        edit.SetSelStart(start);
        edit.SetSelLength(3000);
        EXPECT_TRUE(edit.SelText() == text.substr(start, 3000));
        edit.CopyToClipboard();
        EXPECT_TRUE(QGuiApplication::clipboard()->text() ==
                    QString::fromStdString(text.substr(start, 3000)));

        // Edits across pieces, then undone.
        std::string edited = text;
        edit.BeginUndoStep();
        edit.SetSelText("z\r\nz");
        edited.replace(start, 3000, "z\r\nz");
        agree(edit, edited);
        const std::string pasted = std::string(30000, 'p');
        QGuiApplication::clipboard()->setText(QString::fromStdString(pasted));
        edit.SetSelStart(2);
        edit.PasteFromClipboard();
        edited.insert(2, pasted);
        agree(edit, edited);
        edit.Undo();
        agree(edit, text);
        edit.Redo();  // puts the long paste back, in pieces of its own
        agree(edit, edited);
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            EXPECT_LE(block.length(), 2 * nbx::kLongLine + 1);
        }
        EXPECT_GT(document->blockCount(), 30);
    }
}

// A large text goes into the widget in blocks converted side by side, each
// ending after a line break near a mebibyte. Wherever that lands (inside a
// CR LF, after a lone CR, inside a UTF-8 character of a long line, inside a
// line longer than a piece), the text, its lines and its pieces are as for a
// text taken whole.
TEST(VxRichEditTest, TextFilledInBlocksReadsBackAsGiven) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    const std::string russian = "\xD0\xB6\xD0\xB8\xD1\x82\xD1\x8C";  // UTF-8, 2 bytes each
    const auto padded = [](std::string text, std::size_t at, std::string_view tail) {
        text.resize(at, 'a');
        return text + std::string(tail);
    };
    struct Case {
        const char* name;
        std::string text;
        bool utf8;
    };
    std::string utf8Long;
    while (utf8Long.size() < kMiB + 5000) {
        utf8Long += russian + " ";
    }
    const Case cases[] = {
        {"CR LF across the block's end",
         padded("x\r\n", kMiB - 1, "\r\nb\r\n") + std::string(kMiB, 'c'), false},
        {"CR LF at the block's end", padded("x\r\n", kMiB, "\r\nb\r\n") + std::string(kMiB, 'c'),
         false},
        {"lone CR at the block's end", padded("x\r\n", kMiB - 1, "\rb\rc") + std::string(kMiB, 'd'),
         false},
        {"LF lines", padded("x\n", kMiB + 3, "\nend\n"), false},
        {"a long line across the block's end",
         padded("x\r\n", kMiB - 7000, std::string(30000, 'L') + "\r\ny"), false},
        {"UTF-8 on a long line across the block's end", "x\r\n" + utf8Long + "\r\n" + russian,
         true},
        {"UTF-8 lines",
         [&] {
             std::string text;
             while (text.size() < 2 * kMiB) {
                 for (int word = 0; word < 40; ++word) {
                     text += russian + " ";
                 }
                 text += "\xF0\x9F\x98\x80\n";  // and a pair of UTF-16 units
             }
             return text;
         }(),
         true},
        {"three blocks ending in a break", padded("x\r\n", 3 * kMiB, "\r\n"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = nbx::WithLineBreak(c.text, "\r\n");
        TVxRichEdit edit;
        edit.SetText(std::string(c.text), FormOf(c.utf8));
        ASSERT_TRUE(edit.Text() == expected);
        ASSERT_TRUE(edit.KeptText() == expected);
        std::int32_t line = 0;
        for (std::size_t start = 0;; ++line) {
            const std::size_t next = expected.find("\r\n", start);
            const std::size_t end = next == std::string::npos ? expected.size() : next;
            ASSERT_EQ(edit.LineIndex(line), static_cast<std::int32_t>(start)) << line;
            ASSERT_EQ(edit.LineLength(line), static_cast<std::int32_t>(end - start)) << line;
            if (next == std::string::npos) {
                break;
            }
            start = next + 2;
        }
        // A break at the end starts no line of its own.
        EXPECT_EQ(edit.LineCount(), expected.ends_with("\r\n") ? line : line + 1);
        // A paragraph holds the short lines before a long line's first piece.
        const QTextDocument* document = ViewOf(edit)->document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            ASSERT_LE(block.length(), nbx::kParagraphCharacters + nbx::kLongLine + 1);
        }
        // An edit at the far end, and its undo, find the same places.
        edit.BeginUndoStep();
        edit.SetSelStart(static_cast<std::int32_t>(expected.size()));
        edit.SetSelText("!");
        EXPECT_TRUE(edit.Text() == expected + "!");
        edit.Undo();
        EXPECT_TRUE(edit.Text() == expected);
    }
}

// At the end of one piece and the start of the next, keys act on the
// characters of the text, never on the break between the pieces; typing on
// in one piece cuts it again.
TEST(VxRichEditTest, KeysAtTheBreakOfTwoPiecesActOnCharacters) {
    const std::string line(3 * nbx::kLongLine, 'a');
    std::string text = line;
    for (std::size_t at = 0; at < text.size(); at += 7) {
        text[at] = static_cast<char>('b' + at % 20);
    }
    TVxRichEdit edit;
    edit.show();
    edit.SetText(text);
    QPlainTextEdit* view = ViewOf(edit);
    const QTextBlock second = view->document()->firstBlock().next();
    ASSERT_TRUE(second.isValid());
    const int pieceEnd = second.position() - 1;  // the break itself
    const auto at = static_cast<std::size_t>(pieceEnd);

    // Backspace at the start of the second piece removes the last character
    // of the first; Delete at the end of the first the first of the second.
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(second.position());
    view->setTextCursor(cursor);
    QTest::keyClick(view, Qt::Key_Backspace);
    text.erase(at - 1, 1);
    ASSERT_TRUE(edit.Text() == text);
    cursor.setPosition(view->document()->firstBlock().length() - 1);
    view->setTextCursor(cursor);
    QTest::keyClick(view, Qt::Key_Delete);
    text.erase(at - 1, 1);
    ASSERT_TRUE(edit.Text() == text);

    // Right and Left cross the break as they cross a character.
    edit.SetSelStart(static_cast<std::int32_t>(at - 2));
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(edit.SelText(), text.substr(at - 1, 1));
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(edit.SelStart(), static_cast<std::int32_t>(at - 2));

    // Typing on in a piece until it is twice as long cuts it anew.
    const std::string pasted(nbx::kLongLine - 1, 'p');
    QGuiApplication::clipboard()->setText(QString::fromStdString(pasted));
    edit.SetSelStart(5);
    edit.PasteFromClipboard();
    for (int i = 0; i < 3; ++i) {
        QTest::sendKeyEvent(QTest::Press, view, Qt::Key_Q, QStringLiteral("q"), Qt::NoModifier);
    }
    text.insert(5, pasted + "qqq");
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        EXPECT_LE(block.length(), 2 * nbx::kLongLine + 1);
    }
    EXPECT_EQ(edit.LineCount(), 1);
    ASSERT_TRUE(edit.Text() == text);
    EXPECT_TRUE(edit.Line(0) == text);
    EXPECT_EQ(edit.CaretPos(), (nbx::CaretPoint{5 + nbx::kLongLine + 2, 0}));
}
