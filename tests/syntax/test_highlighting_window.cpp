// Highlighting in the main window: opening a Pascal file and the command.
#include "app/main.h"
#include "editor/VxRichEdit.h"
#include "platform/registry_store.h"
#include "settings/settings_defaults.h"
#include "tests/support/window_test.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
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
