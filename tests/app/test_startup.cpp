// Start-up of the main window and opening the file named on the command line.
#include "app/main.h"
#include "app/startup.h"
#include "codepage/view_encoding.h"
#include "editor/VxRichEdit.h"
#include "editor/document.h"
#include "platform/ansi_text.h"
#include "tests/support/iconv_text.h"
#include "tests/support/russian_sample.h"
#include "tests/support/window_test.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace nbx::test {
namespace {

using StartupTest = WindowTest;

std::string RepeatedParagraph(const char* encoding, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += Iconv("UTF-8", encoding, kRussianParagraph);
    }
    return text;
}

TEST_F(StartupTest, WithoutArgumentShowsAnEmptyUntitledDocument) {
    TForm1 form({});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Norbix - noname"));
    EXPECT_EQ(form.Document.fileName, QStringLiteral("noname"));
    EXPECT_EQ(form.redit->Text(), "");
    EXPECT_FALSE(form.redit->Modified());
    EXPECT_EQ(form.Document.viewEncoding, kViewWin);
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(StartupTest, EmptyArgumentOpensNothing) {
    TForm1 form({QString()});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Norbix - noname"));
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(StartupTest, FileOnTheCommandLineIsShownByteForByte) {
    // Every byte value but the line-break ones, on lines ending in CR LF.
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte) {
        if (byte != '\r' && byte != '\n') {
            bytes += static_cast<char>(byte);
        }
        if (byte % 32 == 31) {
            bytes += "\r\n";
        }
    }
    const QString path = WriteFile(QStringLiteral("all bytes.txt"), bytes);

    TForm1 form({path, QStringLiteral("ignored-second-argument")});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Norbix - all bytes.txt"));
    EXPECT_EQ(form.Document.fileName, path);
    // A table of every byte is no text of any code page: unconverted, each byte shows.
    form.AutoDetectCP = false;
    form.OpenFile(path);
    EXPECT_EQ(form.redit->Text(), bytes);
    EXPECT_FALSE(form.redit->Modified());
    EXPECT_EQ(form.Document.viewEncoding, kViewWin);
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(StartupTest, CaptionShowsTheWholePathWhenAskedTo) {
    const QString path = WriteFile(QStringLiteral("a.txt"), "text");
    TForm1 form({path});
    form.ShowFullPath = true;
    form.UpdateCaption();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Norbix - ") + path);
}

TEST_F(StartupTest, MissingFileIsReportedWithThePathAsGiven) {
    // Made absolute at the current folder, and otherwise as given.
    const QString path =
        QDir::currentPath() + QStringLiteral("/no such folder/../missing file.txt");
    TForm1 form({QStringLiteral("no such folder/../missing file.txt")});
    ASSERT_EQ(dialogs->messages.size(), 1u);
    const ShownMessage& shown = dialogs->messages.front();
    EXPECT_EQ(shown.text, QStringLiteral("Файл \"") + path + QStringLiteral("\" не найден!"));
    EXPECT_EQ(shown.caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(shown.icon, MessageIcon::Error);
    EXPECT_EQ(shown.buttons, kButtonOk);
    // The document takes the missing path, so saving creates the file.
    EXPECT_EQ(form.Document.fileName, path);
    EXPECT_EQ(form.redit->Text(), "");
    EXPECT_EQ(form.Document.viewEncoding, kViewWin);
}

// A name that is no UTF-8 (Windows-1251 bytes from an old archive) opens
// and saves under its own bytes; a relative name is made absolute.
TEST_F(StartupTest, NamesAreBytesAndMadeAbsolute) {
    const std::string bytes = "\xCF\xF0\xE8\xE2\xE5\xF2.txt";  // "Привет.txt" in Windows-1251
    const std::filesystem::path folder(FileNameBytes(PathOf(QString())));
    {
        std::ofstream file(folder / bytes, std::ios::binary);
        file << "text";
    }
    const QString name = FileNameFromBytes((folder / bytes).native());
    EXPECT_EQ(FileNameBytes(name), (folder / bytes).native());
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    TForm1 form({FileNameFromBytes(bytes)});
    std::filesystem::current_path(before);
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(form.redit->Text(), "text");
    EXPECT_EQ(form.Document.fileName, name);
    form.redit->SetText("saved");
    form.redit->SetModified(true);
    form.FSaveExecute();
    std::ifstream file(folder / bytes, std::ios::binary);
    std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, "saved");
}

TEST(FileNameTest, AnyBytesComeBackAsTheyWere) {
    const std::string cases[] = {"plain.txt",    "\xD0\x9F\xD1\x80\xD0\xB8.txt",
                                 "\xFF\xFE\x80", "\xED\xB2\x80",
                                 "a\xC3",        "\xF0\x9F\x98\x80 \xE9t\xE9"};
    for (const std::string& bytes : cases) {
        EXPECT_EQ(FileNameBytes(FileNameFromBytes(bytes)), bytes);
    }
    EXPECT_EQ(FileNameFromBytes("\xD0\x9F\xD1\x80\xD0\xB8.txt"), QStringLiteral("При.txt"));
}

TEST_F(StartupTest, UnreadableFileIsReportedWithTheSystemText) {
    const QString folder = PathOf(QStringLiteral("a folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    TForm1 form({folder});
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(dialogs->messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(dialogs->messages[0].text.contains(QStringLiteral("это папка, а не файл")))
        << dialogs->messages[0].text.toStdString();
    EXPECT_EQ(form.redit->Text(), "");
}

TEST_F(StartupTest, OpeningRecognisesTheCodePage) {
    struct Case {
        const char* encoding;
        int detected;
        std::uint8_t view;
    };
    for (const Case& c :
         {Case{"CP1251", 1, kViewWin}, Case{"CP866", 2, kViewDos}, Case{"KOI8-R", 3, kViewKoi}}) {
        const QString path =
            WriteFile(QStringLiteral("text.txt"), RepeatedParagraph(c.encoding, 8));
        TForm1 form({path});
        EXPECT_EQ(form.Document.detectedCodePage, c.detected) << c.encoding;
        // Shown converted, and unchanged as far as the document goes.
        EXPECT_EQ(form.redit->Text(), RepeatedParagraph("CP1251", 8)) << c.encoding;
        EXPECT_EQ(form.Document.viewEncoding, c.view) << c.encoding;
        EXPECT_FALSE(form.redit->Modified());
    }
}

TEST_F(StartupTest, RecognitionCanBeSwitchedOff) {
    const QString path = WriteFile(QStringLiteral("koi.txt"), RepeatedParagraph("KOI8-R", 2));
    TForm1 form({});
    form.AutoDetectCP = false;
    form.OpenFile(path);
    EXPECT_EQ(form.Document.detectedCodePage, 0);
    EXPECT_EQ(form.Document.viewEncoding, kViewWin);
}

TEST_F(StartupTest, LineBreaksOfEveryKindBecomeCrLf) {
    const QString path = WriteFile(QStringLiteral("breaks.txt"), "a\nb\rc\r\nd\n\re");
    TForm1 form({path});
    EXPECT_EQ(form.redit->Text(), "a\r\nb\r\nc\r\nd\r\n\r\ne");
}

TEST_F(StartupTest, ArgumentNonameStaysUntitled) {
    TForm1 form({QStringLiteral("noname")});
    EXPECT_EQ(form.Document.fileName, QStringLiteral("noname"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Norbix - noname"));
    // Saving such a document asks for a name.
    dialogs->saveAnswers.push_back(std::nullopt);
    form.FSaveExecute();
    EXPECT_EQ(dialogs->saveRequests.size(), 1u);
}

TEST_F(StartupTest, StandardButtonsSpeakRussian) {
    QMessageBox box;
    EXPECT_EQ(box.addButton(QMessageBox::Yes)->text().remove(QLatin1Char('&')),
              QStringLiteral("Да"));
    EXPECT_EQ(box.addButton(QMessageBox::No)->text().remove(QLatin1Char('&')),
              QStringLiteral("Нет"));
    EXPECT_EQ(box.addButton(QMessageBox::Cancel)->text().remove(QLatin1Char('&')),
              QStringLiteral("Отмена"));
}

// A save cut short left the old text of a file in the backup folder: the
// next start names it and where the file was; a part of a copy, which the
// file was never touched for, and a note whose copy is gone are removed
// without a word once they are old enough to be no running save's.
TEST_F(StartupTest, ACopyThatASaveCutShortLeftIsNamed) {
    const QString state = PathOf(QStringLiteral("state"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
    ASSERT_TRUE(QDir().mkpath(state + QStringLiteral("/norbix/backup")));
    const QString folder = state + QStringLiteral("/norbix/backup/");
    WriteFile(QStringLiteral("state/norbix/backup/0A1B2C3D-letter.txt"), "old text");
    WriteFile(QStringLiteral("state/norbix/backup/0A1B2C3D.path"), "/home/u/letter.txt\n");
    WriteFile(QStringLiteral("state/norbix/backup/99999999-part.txt"), "half");
    WriteFile(QStringLiteral("state/norbix/backup/77777777-fresh.txt"), "a save under way");
    WriteFile(QStringLiteral("state/norbix/backup/55555555.path"), "/home/u/gone.txt\n");
    // Left long ago, unlike the copy a save has only just made.
    for (const char* old : {"99999999-part.txt", "55555555.path"}) {
        QFile file(folder + QLatin1String(old));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                     QFileDevice::FileModificationTime));
    }
    TForm1 form({});
    ReportInterruptedSaves(&form);
    qunsetenv("XDG_STATE_HOME");
    ASSERT_EQ(dialogs->messages.size(), 1u);
    const QString text = dialogs->messages[0].text;
    EXPECT_TRUE(text.contains(folder + QStringLiteral("0A1B2C3D-letter.txt")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("/home/u/letter.txt"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("part.txt"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("fresh.txt"))) << text.toStdString();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("99999999-part.txt")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("55555555.path")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("77777777-fresh.txt")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("0A1B2C3D-letter.txt")));

    dialogs->messages.clear();
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("0A1B2C3D-letter.txt")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
    ReportInterruptedSaves(&form);
    qunsetenv("XDG_STATE_HOME");
    EXPECT_TRUE(dialogs->messages.empty());
}

// A named pipe given on the command line is refused at once with a message,
// not waited on: the window opens empty.
TEST_F(StartupTest, APipeOnTheCommandLineIsRefusedAtOnce) {
    const QString pipe = PathOf(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    TForm1 form({pipe});
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].text.contains(QStringLiteral("не обычный файл")))
        << dialogs->messages[0].text.toStdString();
    EXPECT_EQ(form.redit->Text(), "");
}

}  // namespace
}  // namespace nbx::test
