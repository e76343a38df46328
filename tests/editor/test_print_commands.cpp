// Printing to a PDF file, read back as a reader of the paper would.
#include "app/main.h"
#include "editor/VxRichEdit.h"
#include "tests/support/iconv_text.h"
#include "tests/support/window_test.h"

#include <QAction>
#include <QFile>
#include <QProcess>

namespace nbx::test {
namespace {

// Each test fills the editor, queues the answer for the print dialog in dialogs->printAnswers and
// then triggers the action, so the answer must be queued first. A path in the queue means printing
// to that file, and nullopt means the dialog was cancelled. What came of it is read from the PDF
// through PdfText, or from the messages the dialogs object recorded.
class PrintTest : public MainWindowTest {
  protected:
    // The text of a PDF file, through pdftotext.
    static QString PdfText(const QString& pdf) {
        QProcess reader;
        reader.start(QStringLiteral("pdftotext"),
                     {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // a QString. After a failure the caller still gets whatever text was read.
        EXPECT_TRUE(reader.waitForFinished(30000));
        EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
        return QString::fromUtf8(reader.readAllStandardOutput());
    }
};

TEST_F(PrintTest, TheTextIsPrintedWithPageNumbers) {
    std::string text;
    for (int i = 1; i <= 150; ++i) {
        text += "Строка " + std::to_string(i) + ": съешь же ещё этих мягких булок\r\n";
    }
    // The literals here are UTF-8, while the editor is given its text as CP1251 bytes.
    form->redit->SetText(Iconv("UTF-8", "CP1251", text));
    const QString pdf = PathOf(QStringLiteral("out.pdf"));
    dialogs->printAnswers.push_back(pdf);
    form->UpdateActions();
    ASSERT_TRUE(form->FPrint->isEnabled());
    form->FPrint->trigger();
    ASSERT_TRUE(QFile::exists(pdf));
    const QString printed = PdfText(pdf);
    EXPECT_TRUE(printed.contains(QStringLiteral("Строка 1: съешь же ещё этих мягких булок")))
        << printed.left(300).toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Строка 150: съешь")));
    // 150 lines take more than one page, each numbered at its foot.
    EXPECT_TRUE(printed.contains(QStringLiteral("\n2\n")) ||
                printed.contains(QStringLiteral("\n2\f")))
        << printed.toStdString();
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(PrintTest, APreviewPrintsTheSameAndACancelledDialogPrintsNothing) {
    form->redit->SetText("preview me");
    const QString pdf = PathOf(QStringLiteral("preview.pdf"));
    dialogs->printAnswers.push_back(pdf);
    form->FPrintPreview->trigger();
    EXPECT_EQ(dialogs->previews, 1);
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("preview me")));

    dialogs->printAnswers.push_back(std::nullopt);
    form->FPrint->trigger();
    // An empty queue shows that the dialog did ask and took the nullopt, so the cancelling was
    // really exercised.
    EXPECT_TRUE(dialogs->printAnswers.empty());
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(PrintTest, AFileThatCannotBeWrittenIsSaid) {
    form->redit->SetText("text");
    dialogs->printAnswers.push_back(PathOf(QStringLiteral("no/such/folder/out.pdf")));
    form->FPrint->trigger();
    // This stops the test when there is no message, since the next check indexes the first one.
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(
        dialogs->messages[0].text.startsWith(QStringLiteral("Не удалось напечатать текст")));
}

}  // namespace
}  // namespace nbx::test
