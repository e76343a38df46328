// The save-changes question when the window closes, and saving the document.
#include "app/main.h"
#include "editor/VxRichEdit.h"
#include "tests/support/window_test.h"

#include <QFile>

namespace nbx::test {
namespace {

class CloseTest : public WindowTest {
  protected:
    std::string ReadBack(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll().toStdString();
    }

    void ExpectQuestion() {
        ASSERT_EQ(dialogs->messages.size(), 1u);
        const ShownMessage& shown = dialogs->messages.front();
        EXPECT_EQ(shown.text, QStringLiteral("Файл был изменен. Сохранить изменения?"));
        EXPECT_EQ(shown.caption, QStringLiteral("Сохранение"));
        EXPECT_EQ(shown.icon, MessageIcon::Question);
        EXPECT_EQ(shown.buttons, kButtonYes | kButtonNo | kButtonCancel);
    }
};

TEST_F(CloseTest, UnchangedDocumentClosesWithoutAQuestion) {
    TForm1 form({});
    form.show();
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(CloseTest, CancelKeepsTheWindowOpen) {
    TForm1 form({});
    form.show();
    form.redit->SetText("edited");
    form.redit->SetModified(true);
    dialogs->messageAnswers.push_back(kButtonCancel);
    EXPECT_FALSE(form.close());
    ExpectQuestion();
    EXPECT_TRUE(form.isVisible());
}

TEST_F(CloseTest, NoClosesWithoutSaving) {
    const QString path = WriteFile(QStringLiteral("doc.txt"), "old");
    TForm1 form({path});
    form.show();
    form.redit->SetText("new");
    form.redit->SetModified(true);
    dialogs->messageAnswers.push_back(kButtonNo);
    EXPECT_TRUE(form.close());
    ExpectQuestion();
    EXPECT_EQ(ReadBack(path), "old");
}

TEST_F(CloseTest, YesSavesANamedDocumentAndCloses) {
    const QString path = WriteFile(QStringLiteral("doc.txt"), "old");
    TForm1 form({path});
    form.show();
    form.redit->SetText("new\nline");
    form.redit->SetModified(true);
    dialogs->messageAnswers.push_back(kButtonYes);
    form.N7Click();
    EXPECT_FALSE(form.isVisible());
    ExpectQuestion();
    EXPECT_EQ(ReadBack(path), "new\r\nline");
}

TEST_F(CloseTest, YesOnAnUntitledDocumentGoesOnWhenTheSaveDialogIsCancelled) {
    TForm1 form({});
    form.redit->SetText("unsaved");
    form.redit->SetModified(true);
    dialogs->messageAnswers.push_back(kButtonYes);
    dialogs->saveAnswers.push_back(std::nullopt);
    EXPECT_TRUE(form.CheckModified());
    EXPECT_EQ(form.FileName, QStringLiteral("noname"));
    EXPECT_TRUE(form.redit->Modified());
}

TEST_F(CloseTest, SavingAnUntitledDocumentNamesIt) {
    TForm1 form({});
    form.redit->SetText("text");
    form.redit->SetModified(true);
    const QString path = PathOf(QStringLiteral("named"));
    dialogs->saveAnswers.push_back(FileDialogAnswer{path, 2});
    form.FSaveExecute();
    ASSERT_EQ(dialogs->saveRequests.size(), 1u);
    EXPECT_EQ(dialogs->saveRequests[0].filterIndex, 1);
    EXPECT_EQ(dialogs->saveRequests[0].filters.size(), 3u);
    EXPECT_EQ(form.FileName, path);
    EXPECT_EQ(form.FilterIndex, 2);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Norbix - named"));
    EXPECT_FALSE(form.redit->Modified());
    EXPECT_EQ(ReadBack(path), "text");
}

TEST_F(CloseTest, FailedSaveKeepsTheDocumentModifiedAndSaysWhy) {
    const QString path = WriteFile(QStringLiteral("doc.txt"), "old");
    TForm1 form({path});
    form.redit->SetText("new");
    form.redit->SetModified(true);
    form.FileName = PathOf(QStringLiteral("missing folder/doc.txt"));
    form.FSaveExecute();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].caption, QStringLiteral("Norbix 4.0"));
    EXPECT_TRUE(dialogs->messages[0].text.contains(QStringLiteral("No such file or directory")))
        << dialogs->messages[0].text.toStdString();
    EXPECT_TRUE(form.redit->Modified());
}

}  // namespace
}  // namespace nbx::test
