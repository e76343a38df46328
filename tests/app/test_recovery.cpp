// Unsaved text kept in the recovery store and offered back, and the document's
// file changed by another program: what the window does around them.
#include "app/main.h"
#include "codepage/view_encoding.h"
#include "editor/VxRichEdit.h"
#include "editor/document.h"
#include "platform/ansi_text.h"
#include "platform/file_io.h"
#include "platform/recovery_store.h"
#include "tests/support/iconv_text.h"
#include "tests/support/window_test.h"

#include <QCoreApplication>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <string>

namespace nbx::test {
namespace {

namespace fs = std::filesystem;

// The tests make their own windows, so a record or a file can be put in place before a window
// exists, and one test can hold two windows at once.
class RecoveryTest : public WindowTest {
  protected:
    // This must be the folder where the window itself keeps its records: the tests both plant
    // files here and count what the window leaves.
    fs::path StoreFolder() const { return ToPath(PathOf(QStringLiteral("state/norbix"))); }

    // A record an earlier program left, under `name`.
    fs::path Leave(const std::string& name, const QString& document, const std::string& bytes) {
        // The record's disk field stays at its default, so it holds no identity of the document's
        // file.
        RecoveryRecord record;
        record.document = QFile::encodeName(document).toStdString();
        record.savedAt = 1'700'000'000;
        record.owner = {12345, "a boot before this one", "1"};
        record.bytes = bytes;
        return LeaveFile(name, EncodeRecord(record));
    }
    // Takes the file's bytes as they are, so a test can also leave one that is not a valid record.
    fs::path LeaveFile(const std::string& name, const std::string& file) {
        // A record may be left before any window has made the folder; where the folder is already
        // there, this call does nothing.
        fs::create_directories(StoreFolder());
        WriteFileReplacing(StoreFolder() / name, file, FileMode::OwnerOnly);
        return StoreFolder() / name;
    }

    static std::string Read(const QString& path) { return ReadWholeFile(ToPath(path)); }

    // The modified flag is set by hand after the text, because the recovery and save paths tested
    // here depend on unsaved changes.
    static void Edit(TForm1& form, const std::string& text) {
        form.redit->SetText(text);
        form.redit->SetModified(true);
    }

    // The record this window keeps, after its timer ran.
    static std::optional<RecoveryRecord> Kept(TForm1& form) {
        // The timer's slot is called directly, so no test waits for real time. Finish has to come
        // before the file is looked for. No file means that nothing is kept, which is the expected
        // result for an unchanged document.
        form.RecoveryTimerTimer();
        form.Recovery->Finish();
        if (!fs::exists(form.Recovery->OwnFile())) {
            return std::nullopt;
        }
        return DecodeRecord(ReadWholeFile(form.Recovery->OwnFile()));
    }
};

TEST_F(RecoveryTest, AChangedDocumentIsKeptUntilItIsSaved) {
    const QString path = WriteFile(QStringLiteral("letter.txt"), "old");
    TForm1 form({path});
    EXPECT_FALSE(Kept(form));  // nothing unsaved
    Edit(form, "new text");
    const auto kept = Kept(form);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->document, QFile::encodeName(path).toStdString());
    EXPECT_EQ(kept->bytes, "new text");
    // The record also remembers which state of the file the text was based on. Nothing has written
    // the file since it was opened, so identifying it now gives the same value.
    EXPECT_EQ(kept->disk, IdentifyFile(ToPath(path)));
    struct stat status {};
    ASSERT_EQ(::stat(form.Recovery->OwnFile().c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: unsaved text may be private,
    // so only its owner can read or write it.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    form.FSaveExecute();
    // Saving removes the record by itself, with no further run of the timer.
    EXPECT_FALSE(fs::exists(form.Recovery->OwnFile()));
    EXPECT_EQ(Read(path), "new text");
}

TEST_F(RecoveryTest, ClosingWithoutSavingRemovesTheRecord) {
    TForm1 form({});
    Edit(form, "draft");
    ASSERT_TRUE(Kept(form));
    // The answer is queued before close(), which asks about the unsaved draft while it runs.
    dialogs->messageAnswers.push_back(kButtonNo);
    form.close();
    EXPECT_FALSE(fs::exists(form.Recovery->OwnFile()));
}

TEST_F(RecoveryTest, OfferedAtStartRestoredDiscardedOrKept) {
    const std::string koi = Iconv("UTF-8", "KOI8-R", "Привет, мир\n");
    const QString path = WriteFile(QStringLiteral("letter.txt"), "on disk");
    struct Case {
        const char* name;
        MessageButton answer;
        bool restored;
        bool recordStays;
    };
    for (const Case c :
         {Case{"restore", kButtonYes, true, false}, Case{"discard", kButtonNo, false, false},
          Case{"later", kButtonCancel, false, true}}) {
        SCOPED_TRACE(c.name);
        // Left anew in each round and before the window is made, as the earlier answers remove it.
        const fs::path record = Leave("left.recovery", path, koi);
        TForm1 form({});
        // The dialogs outlast the window of a round, so old messages are cleared to let the count
        // below cover this offer alone.
        dialogs->messages.clear();
        dialogs->messageAnswers.push_back(c.answer);
        form.OfferRecovery();
        ASSERT_EQ(dialogs->messages.size(), 1u);
        EXPECT_EQ(dialogs->messages[0].caption, QStringLiteral("Восстановление"));
        EXPECT_TRUE(dialogs->messages[0].text.contains(path));
        // Yes and No both use the record up; Cancel leaves it to be offered another time.
        EXPECT_EQ(fs::exists(record), c.recordStays);
        if (c.restored) {
            // Read as the file it came from: KOI8-R, shown converted.
            EXPECT_EQ(form.redit->Text(), Iconv("UTF-8", "CP1251", "Привет, мир\r\n"));
            EXPECT_EQ(form.Document.fileName, path);
            EXPECT_TRUE(form.redit->Modified());
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Norbix - letter.txt"));
            // Kept again, now as this program's.
            const auto kept = Kept(form);
            ASSERT_TRUE(kept);
            EXPECT_EQ(kept->document, QFile::encodeName(path).toStdString());
            // No other files are left in the store.
            EXPECT_EQ(std::distance(fs::directory_iterator(StoreFolder()), {}), 1);
            form.redit->SetModified(false);
        } else {
            EXPECT_EQ(form.redit->Text(), "");
            EXPECT_FALSE(form.redit->Modified());
        }
        // Whatever the answer, the document's file is untouched: a restored text reaches it only
        // by a save.
        EXPECT_EQ(Read(path), "on disk");
        // After "later" this clears the record away; in the other rounds it is already gone, and
        // removing a missing file is no error.
        fs::remove(record);
    }
}

TEST_F(RecoveryTest, AnUntitledTextComesBackUntitled) {
    const std::string draft = Iconv("UTF-8", "CP1251", "черновик");
    Leave("draft.recovery", QStringLiteral("noname"), draft);
    TForm1 form({});
    dialogs->messageAnswers.push_back(kButtonYes);
    form.OfferRecovery();
    EXPECT_EQ(form.Document.fileName, QStringLiteral("noname"));
    // The draft is in CP1251, the editor's own encoding, so its bytes come back unchanged, unlike
    // the KOI8-R text above.
    EXPECT_EQ(form.redit->Text(), draft);
    EXPECT_TRUE(form.redit->Modified());
    form.redit->SetModified(false);
}

TEST_F(RecoveryTest, ADamagedRecordIsRefusedAndPutAside) {
    std::string damaged = EncodeRecord(RecoveryRecord{"noname", 1, {1, "x", "1"}, {}, "text"});
    // The record is encoded whole and then has its last byte overwritten, so the damage is in the
    // content and not in a missing or short file.
    damaged.back() = 'X';
    const fs::path file = LeaveFile("bad.recovery", damaged);
    TForm1 form({});
    form.OfferRecovery();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(dialogs->messages[0].text.contains(QStringLiteral("не загружен")));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(form.redit->Text(), "");
    // The old name is gone, yet one file remains in the folder: the damaged record was renamed,
    // not deleted.
    EXPECT_EQ(std::distance(fs::directory_iterator(StoreFolder()), {}), 1);
}

// The signal's byte in the pipe the window watches, as the handler writes it.
void Signal(TForm1& form, int signal) {
    int ends[2];
    // A failed ASSERT in this helper returns from the helper alone; the calling test goes on to
    // its own checks.
    ASSERT_EQ(::pipe(ends), 0);
    form.WatchTerminationSignals(ends[0]);
    const char byte = static_cast<char>(signal);
    ASSERT_EQ(::write(ends[1], &byte, 1), 1);
    ::close(ends[1]);
    // The window learns of the byte through the event loop, which no test runs by itself. The byte
    // is in the pipe before this call, so one pass is enough.
    QCoreApplication::processEvents();
}

TEST_F(RecoveryTest, ASignalKeepsTheTextAtOnceOrLeavesTheProgramRunning) {
    {
        TForm1 form({});
        Edit(form, "draft");
        Signal(form, SIGTERM);
        // The timer's slot has not been called here, so the record can come only from the handling
        // of the signal.
        ASSERT_TRUE(fs::exists(form.Recovery->OwnFile()));
        EXPECT_EQ(DecodeRecord(ReadWholeFile(form.Recovery->OwnFile())).bytes, "draft");
        EXPECT_TRUE(dialogs->messages.empty());
        form.redit->SetModified(false);
        fs::remove(form.Recovery->OwnFile());
    }
    // Where nothing can be written, the text stays in the window, and the
    // user is told.
    fs::remove_all(StoreFolder());
    // A plain file in the folder's place makes every path below it fail, even for root, whom
    // folder permissions would not stop. The folder has to be removed first to free the name.
    WriteFileReplacing(StoreFolder(), "not a folder");
    TForm1 form({});
    Edit(form, "draft");
    Signal(form, SIGHUP);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].text.contains(QStringLiteral("не удалось сохранить")));
    EXPECT_EQ(form.redit->Text(), "draft");
    form.redit->SetModified(false);
}

// ---- The file changed on disk -----------------------------------------

TEST_F(RecoveryTest, TheSecondSaveOfTwoWindowsOnOneFileAsks) {
    struct Case {
        const char* name;
        MessageButton answer;
        std::string file;   // afterwards
        std::string bText;  // the second window's text afterwards
        bool bModified;
    };
    // In this question Yes overwrites the file and No reloads it, so No gives up the second
    // window's "from B".
    for (const Case& c : {Case{"cancel", kButtonCancel, "from A", "from B", true},
                          Case{"overwrite", kButtonYes, "from B", "from B", false},
                          Case{"reload", kButtonNo, "from A", "from A", false}}) {
        SCOPED_TRACE(c.name);
        // The file is reset in each round before either window opens it, so both start from the
        // same state on disk.
        const QString path = WriteFile(QStringLiteral("shared.txt"), "opened");
        TForm1 a({path});
        TForm1 b({path});
        Edit(a, "from A");
        // The first save finds the file as it was opened. It is this write that makes the second
        // window's view of the file out of date.
        a.FSaveExecute();
        Edit(b, "from B");
        dialogs->messages.clear();
        dialogs->messageAnswers.push_back(c.answer);
        b.FSaveExecute();
        ASSERT_EQ(dialogs->messages.size(), 1u);
        EXPECT_TRUE(
            dialogs->messages[0].text.startsWith(QStringLiteral("Файл изменён другой программой")));
        EXPECT_EQ(Read(path), c.file);
        EXPECT_EQ(b.redit->Text(), c.bText);
        EXPECT_EQ(b.redit->Modified(), c.bModified);
        a.redit->SetModified(false);
        b.redit->SetModified(false);
    }
}

TEST_F(RecoveryTest, SaveAsOverTheDocumentsOwnChangedFileAsksToo) {
    const QString path = WriteFile(QStringLiteral("shared.txt"), "opened");
    TForm1 form({path});
    // Written behind the window's back, after it has read "opened".
    WriteFile(QStringLiteral("shared.txt"), "another program's");
    Edit(form, "mine");
    // The dialog picks the document's own path, so choosing a name by hand does not bypass the
    // check for a changed file.
    dialogs->saveAnswers.push_back(FileDialogAnswer{path, 1});
    dialogs->messageAnswers.push_back(kButtonCancel);
    form.N5Click();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(Read(path), "another program's");
    // Cancel stops the save as a whole: the other program's text stays on disk, and the edit stays
    // unsaved in the window.
    EXPECT_TRUE(form.redit->Modified());
    form.redit->SetModified(false);
}

TEST_F(RecoveryTest, TheWindowTellsOfAChangeOnceWhenItComesToTheFront) {
    const QString path = WriteFile(QStringLiteral("doc.txt"), "first");
    TForm1 form({path});
    // The check is called directly, so the test needs no real change of the active window.
    form.CheckDiskOnActivation();
    EXPECT_TRUE(dialogs->messages.empty());

    WriteFile(QStringLiteral("doc.txt"), "second, longer");
    dialogs->messageAnswers.push_back(kButtonNo);
    form.CheckDiskOnActivation();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(form.redit->Text(), "first");
    form.CheckDiskOnActivation();  // the same change is not asked about again
    EXPECT_EQ(dialogs->messages.size(), 1u);

    WriteFile(QStringLiteral("doc.txt"), "third");
    // Here Yes reloads, while in the question asked on saving it overwrites. The two must not be
    // mixed up when answers are queued.
    dialogs->messageAnswers.push_back(kButtonYes);
    form.CheckDiskOnActivation();
    EXPECT_EQ(dialogs->messages.size(), 2u);
    EXPECT_EQ(form.redit->Text(), "third");
    EXPECT_FALSE(form.redit->Modified());
    // The reload made the third text the known state of the file, so another check stays silent.
    form.CheckDiskOnActivation();
    EXPECT_EQ(dialogs->messages.size(), 2u);

    QFile::remove(path);
    form.CheckDiskOnActivation();
    // An ASSERT, because the next line reads the third message and must not run without it.
    ASSERT_EQ(dialogs->messages.size(), 3u);
    EXPECT_TRUE(dialogs->messages[2].text.startsWith(QStringLiteral("Файл удалён")));
    // Saving writes it anew, when the user says so.
    Edit(form, "fourth");
    // The deletion was already reported, but saving to the missing file asks once more, so it
    // needs an answer of its own.
    dialogs->messageAnswers.push_back(kButtonYes);
    form.FSaveExecute();
    EXPECT_EQ(Read(path), "fourth");
}

}  // namespace
}  // namespace nbx::test
