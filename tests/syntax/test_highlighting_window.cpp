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
#include <QTextBlock>
#include <QTextDocument>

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

}  // namespace
}  // namespace nbx::test
