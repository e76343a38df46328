// The recovery store: records written privately, found once their program is
// gone, removed; damaged or foreign files refused and put aside, never loaded.
#include "platform/recovery_store.h"

#include "platform/file_io.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

namespace nbx::test {
namespace {

namespace fs = std::filesystem;

// A program that ran before the system last started.
ProcessStamp GoneProcess() {
    return {::getpid(), "earlier-boot", "1"};
}

RecoveryRecord Sample() {
    RecoveryRecord record;
    record.document = "/home/user/письмо 100%.txt\n";
    record.savedAt = 1'700'000'000;
    record.owner = GoneProcess();
    record.disk = FileIdentity{2049, 123456, 183890, 1'700'000'000'123'456'789};
    record.bytes = std::string("\xd0\xd2\xc9\xd7\xc5\xd4\n\0\r\nend", 13);
    return record;
}

void ExpectSame(const RecoveryRecord& a, const RecoveryRecord& b) {
    EXPECT_EQ(a.document, b.document);
    EXPECT_EQ(a.savedAt, b.savedAt);
    EXPECT_EQ(a.owner, b.owner);
    EXPECT_EQ(a.disk, b.disk);
    EXPECT_EQ(a.bytes, b.bytes);
}

mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST(RecoveryRecordTest, ComesBackAsWritten) {
    RecoveryRecord record = Sample();
    ExpectSame(DecodeRecord(EncodeRecord(record)), record);
    record.document = "noname";
    record.disk.reset();
    record.bytes.clear();
    ExpectSame(DecodeRecord(EncodeRecord(record)), record);
}

// The file's form, byte for byte: records written by an earlier version are
// read by this one, and the other way round. Bytes made by the writer give
// the same file as bytes handed over.
TEST(RecoveryRecordTest, TheFileIsWrittenInItsForm) {
    RecoveryRecord record = Sample();
    record.owner = {12345, "earlier-boot", "1"};
    const std::string file = std::string(
                                 "NORBIX-RECOVERY 1\n"
                                 "document /home/user/письмо%20100%25.txt%0A\n"
                                 "saved 1700000000\n"
                                 "owner 12345 earlier-boot 1\n"
                                 "disk 2049 123456 183890 1700000000123456789\n"
                                 "length 13\n"
                                 "checksum 980caf8039776e0d\n") +
                             record.bytes;
    EXPECT_EQ(EncodeRecord(record), file);
    record.makeBytes = [bytes = std::move(record.bytes)](std::string& out) { out += bytes; };
    record.bytes = "not these";
    EXPECT_EQ(EncodeRecord(record), file);

    RecoveryRecord empty{"noname", 1'700'000'000, {12345, "earlier-boot", "1"}, {}, {}, {}};
    EXPECT_EQ(EncodeRecord(empty),
              "NORBIX-RECOVERY 1\ndocument noname\nsaved 1700000000\nowner 12345 earlier-boot "
              "1\ndisk - - - -\nlength 0\nchecksum 5bf8be253f2fa41b\n");
}

TEST(RecoveryRecordTest, ThisProcessRunsAndAnEarlierBootsDoesNot) {
    EXPECT_TRUE(ProcessRunning(ThisProcess()));
    EXPECT_FALSE(ProcessRunning(GoneProcess()));
    ProcessStamp reused = ThisProcess();
    reused.start += "0";  // the same number, another process
    EXPECT_FALSE(ProcessRunning(reused));
}

class RecoveryStoreTest : public TempFolderTest {
  protected:
    fs::path Folder() const { return folder_ / "state" / "norbix"; }
    // A record left by a program that is gone, under `name`.
    fs::path Leave(const std::string& name, const std::string& bytes) {
        fs::create_directories(Folder());
        const fs::path file = Folder() / name;
        WriteFileReplacing(file, bytes, FileMode::OwnerOnly);
        return file;
    }
};

TEST_F(RecoveryStoreTest, WrittenPrivatelyFoundByTheNextProgramAndRemoved) {
    RecoveryStore store(Folder());
    RecoveryRecord record = Sample();
    store.Write(record);
    EXPECT_EQ(ModeOf(Folder()), 0700u);
    EXPECT_EQ(ModeOf(store.OwnFile()), 0600u);
    const RecoveryRecord written = DecodeRecord(ReadFile(store.OwnFile()));
    EXPECT_EQ(written.owner, ThisProcess());
    EXPECT_EQ(written.bytes, record.bytes);
    EXPECT_EQ(written.document, record.document);

    // This program's own record and one of a program still running are no
    // one's to offer.
    std::vector<RefusedRecord> refused;
    RecoveryRecord running = Sample();
    running.owner = ThisProcess();
    Leave("running.recovery", EncodeRecord(running));
    EXPECT_TRUE(store.FindStale(refused).empty());

    // Written again, the record is replaced.
    record.bytes = "second";
    store.WriteInBackground(record);
    store.Finish();
    EXPECT_FALSE(store.TakeError());
    EXPECT_EQ(DecodeRecord(ReadFile(store.OwnFile())).bytes, "second");

    // A record of a program that is gone is found, newest first.
    RecoveryRecord older = Sample();
    older.savedAt -= 100;
    older.bytes = "older";
    const fs::path olderFile = Leave("a.recovery", EncodeRecord(older));
    const fs::path newerFile = Leave("b.recovery", EncodeRecord(Sample()));
    const std::vector<FoundRecord> found = store.FindStale(refused);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].file, newerFile);
    ExpectSame(found[0].record, Sample());
    EXPECT_EQ(found[1].file, olderFile);
    EXPECT_EQ(found[1].record.bytes, "older");
    EXPECT_TRUE(refused.empty());

    RecoveryStore::Discard(olderFile);
    EXPECT_EQ(store.FindStale(refused).size(), 1u);
    store.RemoveOwn();
    EXPECT_FALSE(fs::exists(store.OwnFile()));
}

// A record whose bytes wait for `Release` as they are made, as a large
// text's do.
class HeldRecord {
  public:
    explicit HeldRecord(std::string bytes) : bytes_(std::move(bytes)) {}
    RecoveryRecord Record() {
        RecoveryRecord record = Sample();
        record.makeBytes = [this](std::string& out) {
            started_.set_value();
            released_.get_future().wait();
            out += bytes_;
        };
        return record;
    }
    void WaitStarted() { started_.get_future().wait(); }
    void Release() { released_.set_value(); }

  private:
    std::string bytes_;
    std::promise<void> started_;
    std::promise<void> released_;
};

// The caller hands a record over and goes on at once, whatever the writer
// is doing; a record that waited for its turn and was overtaken is never
// made, and the newest is the one kept.
TEST_F(RecoveryStoreTest, TheCallerNeverWaitsAndTheNewestRecordIsKept) {
    RecoveryStore store(Folder());
    HeldRecord first("first");
    store.WriteInBackground(first.Record());
    first.WaitStarted();
    bool overtakenMade = false;
    auto handing = std::async(std::launch::async, [&] {
        RecoveryRecord overtaken = Sample();
        overtaken.makeBytes = [&](std::string&) { overtakenMade = true; };
        store.WriteInBackground(overtaken);
        RecoveryRecord newest = Sample();
        newest.bytes = "newest";
        store.WriteInBackground(newest);
    });
    EXPECT_EQ(handing.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    first.Release();
    handing.get();
    store.Finish();
    EXPECT_FALSE(overtakenMade);
    EXPECT_EQ(DecodeRecord(ReadFile(store.OwnFile())).bytes, "newest");
    EXPECT_FALSE(store.TakeError());
}

// Saving removes the record, or a signal writes it at once, while the
// writer still makes the bytes of an older text: the older text never comes
// to the file after them.
TEST_F(RecoveryStoreTest, ARemovalOrAWriteHasTheLastWordOverTheBytesBeingMade) {
    for (const bool removal : {true, false}) {
        SCOPED_TRACE(removal ? "removal" : "write");
        RecoveryStore store(Folder());
        RecoveryRecord before = Sample();
        before.bytes = "before";
        store.Write(before);
        HeldRecord older("older");
        store.WriteInBackground(older.Record());
        older.WaitStarted();
        std::thread caller([&] {
            if (removal) {
                store.RemoveOwn();
            } else {
                RecoveryRecord newer = Sample();
                newer.bytes = "newer";
                store.Write(newer);
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        older.Release();
        caller.join();
        store.Finish();
        if (removal) {
            EXPECT_FALSE(fs::exists(store.OwnFile()));
        } else {
            EXPECT_EQ(DecodeRecord(ReadFile(store.OwnFile())).bytes, "newer");
        }
    }
}

// Bytes that cannot be made (memory ran out) leave the last record as it
// was, and the failure is told once.
TEST_F(RecoveryStoreTest, AFailedBackgroundWriteKeepsTheLastRecord) {
    RecoveryStore store(Folder());
    RecoveryRecord before = Sample();
    before.bytes = "before";
    store.Write(before);
    RecoveryRecord failing = Sample();
    failing.makeBytes = [](std::string& out) {
        out += "half";
        throw std::length_error("no room");
    };
    store.WriteInBackground(failing);
    store.Finish();
    EXPECT_EQ(store.TakeError(), "no room");
    EXPECT_FALSE(store.TakeError());
    EXPECT_EQ(DecodeRecord(ReadFile(store.OwnFile())).bytes, "before");
}

// The program killed while its writer works, making the bytes or writing
// them: the next program finds the record before it or the new one, whole.
TEST_F(RecoveryStoreTest, AKillDuringABackgroundWriteLeavesAWholeRecord) {
    const std::string large(16 << 20, 'x');
    for (const int delayMs : {-1, 0, 1, 3, 10, 30}) {
        SCOPED_TRACE(delayMs);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RecoveryStore store(Folder());
            RecoveryRecord before = Sample();
            before.bytes = "before";
            store.Write(before);
            RecoveryRecord next = Sample();
            // Killed while the bytes are made, or just after, as they are written.
            next.makeBytes = [&](std::string& out) {
                out += large;
                [[maybe_unused]] const ssize_t told = ::write(ready[1], "x", 1);
                if (delayMs < 0) {
                    ::pause();
                }
            };
            store.WriteInBackground(next);
            ::pause();
            ::_exit(0);
        }
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        if (delayMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        }
        ::kill(child, SIGKILL);
        ASSERT_EQ(::waitpid(child, nullptr, 0), child);
        ::close(ready[0]);
        ::close(ready[1]);

        RecoveryStore next(Folder());
        std::vector<RefusedRecord> refused;
        const std::vector<FoundRecord> found = next.FindStale(refused);
        EXPECT_TRUE(refused.empty());
        ASSERT_EQ(found.size(), 1u);
        EXPECT_TRUE(found[0].record.bytes == "before" || found[0].record.bytes == large);
        if (delayMs < 0) {
            EXPECT_EQ(found[0].record.bytes, "before");
        }
        RecoveryStore::Discard(found[0].file);
    }
}

TEST_F(RecoveryStoreTest, DamagedOrForeignFilesAreRefusedAndPutAside) {
    const std::string good = EncodeRecord(Sample());
    std::string flippedText = good;
    flippedText[flippedText.size() - 2] ^= 0x20;
    std::string flippedName = good;
    flippedName[good.find("document ") + 12] ^= 0x01;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 3)},
        {"longer", good + "x"},
        {"a byte of the text changed", flippedText},
        {"a byte of the header changed", flippedName},
        {"cut inside the header", good.substr(0, 40)},
        {"another program's file", "[HKEY_CURRENT_USER]\n\"x\"=dword:1\n"},
        {"empty", ""},
        {"a length that is no number",
         std::string(good).replace(good.find("length ") + 7, 2, "1x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = Leave("damaged.recovery", c.bytes);
        RecoveryStore store(Folder());
        std::vector<RefusedRecord> refused;
        EXPECT_TRUE(store.FindStale(refused).empty());
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].file, file);
        EXPECT_FALSE(refused[0].reason.empty());
        EXPECT_FALSE(fs::exists(file));
        // Kept aside as it was, for the user to look at.
        EXPECT_EQ(ReadFile(refused[0].setAside), c.bytes);
        fs::remove(refused[0].setAside);
    }

    // A link in the store is nobody's record, whatever it points at.
    const fs::path target = WriteFile("elsewhere", good);
    fs::create_symlink(target, Folder() / "link.recovery");
    RecoveryStore store(Folder());
    std::vector<RefusedRecord> refused;
    EXPECT_TRUE(store.FindStale(refused).empty());
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(ReadFile(target), good);
}

TEST_F(RecoveryStoreTest, AFolderThatIsNotPrivatelyOursIsNotWrittenInto) {
    fs::create_directories(folder_ / "state");
    fs::create_directories(folder_ / "other");
    fs::create_symlink(folder_ / "other", Folder());
    RecoveryStore store(Folder());
    EXPECT_THROW(store.Write(Sample()), FileError);
    EXPECT_TRUE(fs::is_empty(folder_ / "other"));

    // Without a home there is no folder to write into, rather than one
    // relative to wherever the program started.
    RecoveryStore nowhere{fs::path()};
    EXPECT_THROW(nowhere.Write(Sample()), FileError);

    // A folder of ours with loose permissions is made private again.
    fs::remove(Folder());
    fs::create_directory(Folder());
    fs::permissions(Folder(), fs::perms::all);
    store.Write(Sample());
    EXPECT_EQ(ModeOf(Folder()), 0700u);
}

}  // namespace
}  // namespace nbx::test
