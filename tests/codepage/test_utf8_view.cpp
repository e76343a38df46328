// UTF-8 files in the editor: recognised, shown decoded, saved back as they
// were, and never turned into "?" unseen.
#include "app/main.h"
#include "codepage/detector.h"
#include "codepage/view_encoding.h"
#include "editor/VxRichEdit.h"
#include "tests/support/iconv_text.h"
#include "tests/support/russian_sample.h"
#include "tests/support/window_test.h"

#include <QAction>
#include <QFile>

namespace nbx::test {
namespace {

class Utf8ViewTest : public MainWindowTest {
  protected:
    std::string ReadBack(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    }
};

const std::string kMark = "\xEF\xBB\xBF";

std::string Utf8Prose() {
    return Iconv("UTF-8", "UTF-8", kRussianParagraph) + "Вторая строка.\r\n";
}

TEST_F(Utf8ViewTest, AUtf8FileIsShownDecodedAndUnmodified) {
    form->OpenFile(WriteFile(QStringLiteral("utf8.txt"), Utf8Prose()));
    EXPECT_EQ(form->DetectedCodePage, kUtf8);
    EXPECT_EQ(ViewEncoding, kViewUtf8);
    EXPECT_EQ(form->redit->Text(), Iconv("UTF-8", "CP1251", Utf8Prose()));
    EXPECT_FALSE(form->redit->Modified());
    EXPECT_FALSE(form->redit->CanUndo());
    form->UpdateStatusLine();
    EXPECT_EQ(form->NewStatusBar1->Panels(7).Text, QStringLiteral("UTF8"));
}

// Opened and saved without an edit, every file is the file that was opened.
TEST_F(Utf8ViewTest, OpenedAndSavedWithoutAnEditGivesTheSameBytes) {
    const struct {
        const char* name;
        std::string bytes;
        std::uint8_t view;
    } cases[] = {
        {"plain", Utf8Prose(), kViewUtf8},
        {"with a byte-order mark", kMark + Utf8Prose(), kViewUtf8},
        {"with characters Windows-1251 lacks", "Привет, 世界 😀\r\n" + Utf8Prose(), kViewWin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->messages.clear();
        const QString path = WriteFile(QStringLiteral("doc.txt"), c.bytes);
        form->OpenFile(path);
        EXPECT_EQ(ViewEncoding, c.view);
        // Where the text cannot be decoded, the user is told why it is shown raw.
        EXPECT_EQ(dialogs->messages.size(), c.view == kViewWin ? 1u : 0u);
        form->FSaveExecute();
        EXPECT_EQ(ReadBack(path), c.bytes);
    }
}

TEST_F(Utf8ViewTest, AnEditedUtf8FileIsSavedAsUtf8) {
    const QString path = WriteFile(QStringLiteral("doc.txt"), kMark + Utf8Prose());
    form->OpenFile(path);
    form->redit->SetSelStart(0);
    form->redit->SetSelText(Iconv("UTF-8", "CP1251", "Ёлка, "));
    form->FSaveExecute();
    EXPECT_EQ(ReadBack(path), kMark + "Ёлка, " + Utf8Prose());
}

// Switching the view by hand leaves UTF-8 behind; Undo brings it back.
TEST_F(Utf8ViewTest, SwitchingTheViewFromUtf8AndBack) {
    const std::string bytes = Utf8Prose();
    form->OpenFile(WriteFile(QStringLiteral("doc.txt"), bytes));
    ASSERT_EQ(ViewEncoding, kViewUtf8);
    const std::string decoded = form->redit->Text();
    form->EnWin1->trigger();
    EXPECT_EQ(ViewEncoding, kViewWin);
    EXPECT_EQ(form->redit->Text(), bytes);  // the file's bytes, shown raw
    EXPECT_TRUE(form->redit->Modified());
    form->UpdateActions();
    form->EUndo->trigger();
    EXPECT_EQ(ViewEncoding, kViewUtf8);
    EXPECT_EQ(form->redit->Text(), decoded);
    // "Авто" recognises UTF-8 too.
    form->EnWin1->trigger();
    form->EnAutoWin->trigger();
    EXPECT_EQ(ViewEncoding, kViewUtf8);
    EXPECT_EQ(form->redit->Text(), decoded);
}

}  // namespace
}  // namespace nbx::test
