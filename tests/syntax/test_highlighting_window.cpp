// Highlighting in the main window: opening a Pascal file and the command.
#include "app/main.h"
#include "editor/VxRichEdit.h"
#include "platform/registry_store.h"
#include "settings/settings_defaults.h"
#include "tests/support/window_test.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <string>

namespace nbx::test {
namespace {

const char kSource[] =
    "unit A; { comment }\r\n"
    "begin\r\n"
    "  s := 'text'; x := 42;\r\n"
    "end.";

class HighlightingTest : public WindowTest {
  protected:
    RegistryKey Key() const { return SettingsKey(); }
    // The format of the character at `position` of the widget's text.
    static QTextCharFormat FormatAt(TForm1& form, const QString& what) {
        QTextDocument* document = form.redit->findChild<QPlainTextEdit*>()->document();
        const int position = document->toPlainText().indexOf(what);
        EXPECT_GE(position, 0) << what.toStdString();
        const QTextBlock block = document->findBlock(position);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.contains(position)) {
                return fragment.charFormat();
            }
        }
        return {};
    }
};

TEST_F(HighlightingTest, PascalFileOpensHighlightedAndUnchanged) {
    { TForm1 first({}); }
    Key().WriteInteger("AutoSyntax", 1);
    const QString path = WriteFile("unit1.pas", kSource);
    TForm1 form({path});
    EXPECT_EQ(form.redit->Text(), kSource);
    EXPECT_FALSE(form.redit->Modified());
    EXPECT_TRUE(FormatAt(form, "begin").font().bold());
    EXPECT_EQ(FormatAt(form, "begin").foreground().color(), QColor(0, 0, 0x80));  // navy
    EXPECT_TRUE(FormatAt(form, "comment").font().italic());
    EXPECT_EQ(FormatAt(form, "'text'").foreground().color(), QColor(0x80, 0, 0));
}

TEST_F(HighlightingTest, OtherExtensionsStayPlain) {
    { TForm1 first({}); }
    Key().WriteInteger("AutoSyntax", 1);
    TForm1 form({WriteFile("notes.txt", kSource)});
    EXPECT_FALSE(FormatAt(form, "begin").font().bold());
}

// A profile of the user's own folder: listed, chosen, and the open view takes
// its colours at once; a system or invalid colour draws black, and is said.
TEST_F(HighlightingTest, AUsersProfileRecoloursTheOpenViewAndBadColoursDrawBlack) {
    const QString folder = PathOf(QStringLiteral("data/norbix"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Records of 8 bytes, the colour in the last 4 (0x00BBGGRR): keywords
    // green, comments 0xFFFFFFFF, the rest black.
    const auto record = [](std::uint32_t colour) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i) {
            bytes += static_cast<char>(colour >> (8 * i) & 0xFF);
        }
        return bytes;
    };
    {
        QFile profile(folder + QStringLiteral("/Mine.syn"));
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        const std::string bytes =
            record(0) + record(0x00008000) + record(0xFFFFFFFF) + record(0) + record(0);
        profile.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    TForm1 form({});
    form.redit->SetText(kSource);
    form.pascal1->trigger();
    EXPECT_EQ(FormatAt(form, "begin").foreground().color(), QColor(0, 0, 0x80));
    dialogs->modalActions.push_back([](QDialog& dialog) {
        auto* profiles = dialog.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
        QStringList listed;
        for (int i = 0; i < profiles->count(); ++i) {
            listed << profiles->itemText(i);
        }
        EXPECT_EQ(listed, QStringList({"Classic", "Default", "Grey", "Mine"}));
        profiles->setCurrentIndex(profiles->findText(QStringLiteral("Mine")));
        dialog.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    form.N28->trigger();
    EXPECT_EQ(form.redit->SyntaxFilePath, folder + QStringLiteral("/Mine.syn"));
    EXPECT_EQ(FormatAt(form, "begin").foreground().color(), QColor(0, 0x80, 0));
    EXPECT_EQ(FormatAt(form, "comment").foreground().color(), QColor(Qt::black));
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].text.contains(QStringLiteral("недопустимый цвет")));
    EXPECT_EQ(form.redit->Text(), kSource);
}

TEST_F(HighlightingTest, CommandKeepsTheModifiedFlagAndTheCaret) {
    TForm1 form({});
    for (const bool modified : {false, true}) {
        form.redit->SetText(kSource);
        form.redit->SetSelStart(8);
        form.redit->SetSelLength(5);
        form.redit->SetModified(modified);
        form.pascal1->trigger();
        EXPECT_EQ(form.redit->Modified(), modified);
        EXPECT_EQ(form.redit->SelStart(), 8);
        EXPECT_EQ(form.redit->SelLength(), 0);
        EXPECT_EQ(form.redit->Text(), kSource);
        EXPECT_TRUE(FormatAt(form, "end.").font().bold());
    }
    // Twice gives the same formats.
    form.pascal1->trigger();
    EXPECT_TRUE(FormatAt(form, "begin").font().bold());
    EXPECT_EQ(form.redit->Text(), kSource);
}

// What is typed into the syntax view is highlighted as the whole text would
// be: the line typed in, and the lines after it whose state it changes.
class TypingTest : public HighlightingTest {
  protected:
    void Highlight(TForm1& form, const std::string& text) {
        form.redit->SetText(text);
        form.pascal1->trigger();
    }
    static void Type(TForm1& form, std::int32_t at, const QString& keys) {
        form.redit->SetSelStart(at);
        QTest::keyClicks(form.redit->findChild<QPlainTextEdit*>(), keys);
    }
};

TEST_F(TypingTest, AWordTypedIsHighlightedAndLosesItWhenItStopsBeingOne) {
    TForm1 form({});
    Highlight(form, kSource);
    const std::int32_t end = static_cast<std::int32_t>(std::string(kSource).find("\r\nbegin"));
    Type(form, end, QStringLiteral(" while"));
    EXPECT_TRUE(FormatAt(form, "while").font().bold());
    EXPECT_EQ(FormatAt(form, "while").foreground().color(), QColor(0, 0, 0x80));
    Type(form, end + 6, QStringLiteral("1"));
    EXPECT_FALSE(FormatAt(form, "while1").font().bold());
    EXPECT_EQ(FormatAt(form, "while1").foreground().color(), QColor(Qt::black));
    EXPECT_EQ(form.redit->Text(),
              "unit A; { comment } while1\r\nbegin\r\n  s := 'text'; x := 42;\r\nend.");
}

TEST_F(TypingTest, AnOpenedCommentColoursTheLinesAfterItAndClosingItGivesThemBack) {
    TForm1 form({});
    Highlight(form, kSource);
    const std::int32_t line2 = form.redit->LineIndex(1);
    Type(form, line2, QStringLiteral("(*"));
    for (const char* word : {"begin", "'text'", "42", "end."}) {
        EXPECT_TRUE(FormatAt(form, word).font().italic()) << word;
        EXPECT_FALSE(FormatAt(form, word).font().bold()) << word;
    }
    // Backspace twice: the comment is gone, and the code is code again.
    QTest::keyClick(form.redit->findChild<QPlainTextEdit*>(), Qt::Key_Backspace);
    QTest::keyClick(form.redit->findChild<QPlainTextEdit*>(), Qt::Key_Backspace);
    EXPECT_EQ(form.redit->Text(), kSource);
    EXPECT_TRUE(FormatAt(form, "begin").font().bold());
    EXPECT_FALSE(FormatAt(form, "begin").font().italic());
    EXPECT_EQ(FormatAt(form, "'text'").foreground().color(), QColor(0x80, 0, 0));
    EXPECT_TRUE(FormatAt(form, "end.").font().bold());
}

// Far more lines than are formatted at one go: the rest follow from the
// event loop, and the lines an opened comment does not reach keep theirs.
TEST_F(TypingTest, ACommentOpenedAboveManyLinesReachesTheLastOnceTheEventsRun) {
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        text += "x := " + std::to_string(i) + ";\r\n";
    }
    text += "last := 1; *) begin";
    TForm1 form({});
    Highlight(form, text);
    Type(form, 0, QStringLiteral("(*"));
    EXPECT_FALSE(FormatAt(form, "last").font().italic());
    EXPECT_TRUE(QTest::qWaitFor([&] { return FormatAt(form, "last").font().italic(); }, 10000));
    EXPECT_FALSE(FormatAt(form, "begin").font().italic());
    EXPECT_TRUE(FormatAt(form, "begin").font().bold());
    EXPECT_TRUE(FormatAt(form, "4999;").font().italic());
}

// In a Unicode document a character may be several bytes or two of the
// widget's: the formats still land on the characters typed.
TEST_F(TypingTest, AUnicodeDocumentIsHighlightedAsTyped) {
    TForm1 form({});
    const std::string text = "{ Привет ✓ \U0001D11E } x\r\nbegin";
    DocumentForm unicode;
    unicode.encoding = FileEncoding::kUtf8;
    form.redit->SetText(std::string(text), unicode);
    form.pascal1->trigger();
    Type(form, static_cast<std::int32_t>(text.find("\r\n")), QStringLiteral(" while {c}"));
    EXPECT_TRUE(FormatAt(form, "while").font().bold());
    EXPECT_TRUE(FormatAt(form, "{c}").font().italic());
    EXPECT_FALSE(FormatAt(form, " x").font().italic());
    EXPECT_TRUE(FormatAt(form, "Привет").font().italic());
    EXPECT_EQ(form.redit->Text(), "{ Привет ✓ \U0001D11E } x while {c}\r\nbegin");
}

// On a line far longer than a screen only the formats near the change are
// set again, but they are right: a word typed at its end is highlighted.
TEST_F(TypingTest, AWordTypedAtTheEndOfAVeryLongLineIsHighlighted) {
    std::string text;
    while (text.size() < 100000) {
        text += "x := 1; ";
    }
    TForm1 form({});
    Highlight(form, text);
    Type(form, static_cast<std::int32_t>(text.size()), QStringLiteral("while"));
    EXPECT_TRUE(FormatAt(form, "while").font().bold());
    EXPECT_EQ(form.redit->Text(), text + "while");
}

TEST_F(TypingTest, TextLoadedAnewIsPlainAndStaysSo) {
    TForm1 form({});
    Highlight(form, kSource);
    form.redit->SetText("x");
    Type(form, 1, QStringLiteral(" begin"));
    EXPECT_FALSE(FormatAt(form, "begin").font().bold());
}

// The highlighter stops at a NUL: the text after it is kept, plain.
TEST_F(HighlightingTest, TextAfterANulIsKept) {
    TForm1 form({});
    const std::string text("begin\0 end; x", 14);
    form.redit->SetText(text);
    form.pascal1->trigger();
    EXPECT_EQ(form.redit->Text(), text);
    EXPECT_TRUE(FormatAt(form, "begin").font().bold());
    EXPECT_FALSE(FormatAt(form, "end").font().bold());
}

}  // namespace
}  // namespace nbx::test
