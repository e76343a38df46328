// Saving a document keeps what it replaces: owner, group, permissions, the
// other names of the file, and a file marked read-only.
#include "platform/file_io.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

using nbx::test::kNobody;

class SaveFileTest : public nbx::test::TempFolderTest {
  protected:
    // The copies of in-place saves go to a state folder of the test's own,
    // which the unprivileged user may write too.
    void SetUp() override {
        TempFolderTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "norbix-state-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        state_ = pattern;
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(state_.c_str(), kNobody, kNobody), 0);
        }
        ::setenv("XDG_STATE_HOME", state_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_STATE_HOME");
        std::error_code ignored;
        fs::remove_all(state_, ignored);
        TempFolderTest::TearDown();
    }
    struct stat Stat(const fs::path& path) const {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info;
    }
    std::set<std::string> Names(const fs::path& folder) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    // A folder of the test that another user may enter.
    fs::path SharedFolder(const char* name, mode_t mode, uid_t owner) {
        EXPECT_EQ(::chmod(folder_.c_str(), 0755), 0);
        const fs::path folder = folder_ / name;
        fs::create_directory(folder);
        EXPECT_EQ(::chown(folder.c_str(), owner, owner), 0);
        EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
        return folder;
    }

    fs::path state_;
};

#define REQUIRE_ROOT()                                                         \
    if (::geteuid() != 0) {                                                    \
        GTEST_SKIP() << "needs the superuser, to make files of another owner"; \
    }

TEST_F(SaveFileTest, EveryNameOfAHardLinkedFileSeesTheNewText) {
    const fs::path first = WriteFile("first.txt", "old text, longer than the new");
    fs::create_hard_link(first, folder_ / "second.txt");
    nbx::SaveFile(first, "new");
    EXPECT_EQ(nbx::ReadWholeFile(folder_ / "second.txt"), "new");
    EXPECT_EQ(nbx::ReadWholeFile(first), "new");
    EXPECT_EQ(Stat(first).st_nlink, 2u);
    EXPECT_EQ(Names(folder_), (std::set<std::string>{"first.txt", "second.txt"}));
}

TEST_F(SaveFileTest, AFileMarkedReadOnlyIsRefused) {
    const fs::path path = WriteFile("doc.txt", "precious");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    try {
        nbx::SaveFile(path, "new");
        ADD_FAILURE() << "saved over a read-only file";
    } catch (const nbx::FileError& error) {
        EXPECT_NE(std::string(error.what()).find(std::strerror(EACCES)), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(nbx::ReadWholeFile(path), "precious");
    EXPECT_EQ(Names(folder_), (std::set<std::string>{"doc.txt"}));
}

// Only what a killed save left is removed: a file of this user with the
// writers' marker that no living writer holds. The user's own files of a
// like name, a save under way and another user's file stay.
TEST_F(SaveFileTest, OnlyTheLeftoversOfKilledSavesAreRemoved) {
    WriteFile(".doc.txt.norbix-save.Ab12Cd", "half of a killed save");
    WriteFile(".doc.txt.backup", "the user's own");
    WriteFile(".doc.txt.Ab12Cd", "the user's own too");
    WriteFile(".other.txt.norbix-save.Ab12Cd", "another file's");
    const fs::path underWay = WriteFile(".doc.txt.norbix-save.Xy34Zw", "a save under way");
    std::set<std::string> kept = {"doc.txt", ".doc.txt.backup", ".doc.txt.Ab12Cd",
                                  ".other.txt.norbix-save.Ab12Cd", ".doc.txt.norbix-save.Xy34Zw"};
    if (::geteuid() == 0) {
        const fs::path others = WriteFile(".doc.txt.norbix-save.Cd56Ef", "another user's");
        ASSERT_EQ(::chown(others.c_str(), kNobody, kNobody), 0);
        kept.insert(".doc.txt.norbix-save.Cd56Ef");
    }
    const int held = ::open(underWay.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    nbx::SaveFile(folder_ / "doc.txt", "first");
    nbx::SaveFile(folder_ / "doc.txt", "second");
    ::close(held);
    EXPECT_EQ(nbx::ReadWholeFile(folder_ / "doc.txt"), "second");
    EXPECT_EQ(Names(folder_), kept);
}

// Two saves of one file at once each keep their own new file: both succeed,
// and one whole text is left.
TEST_F(SaveFileTest, TwoSavesOfOneFileAtOnceBothSucceed) {
    const fs::path path = WriteFile("doc.txt", "start");
    const std::string texts[2] = {std::string(1 << 16, 'a'), std::string(1 << 16, 'b')};
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
        children[k] = ::fork();
        ASSERT_GE(children[k], 0);
        if (children[k] == 0) {
            int failed = 0;
            for (int i = 0; i < 60; ++i) {
                try {
                    nbx::SaveFile(path, texts[k]);
                } catch (const nbx::FileError&) {
                    ++failed;
                }
            }
            ::_exit(failed);
        }
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << WEXITSTATUS(status) << " of 60 saves failed";
    }
    const std::string now = nbx::ReadWholeFile(path);
    EXPECT_TRUE(now == texts[0] || now == texts[1]);
    EXPECT_EQ(Names(folder_), (std::set<std::string>{"doc.txt"}));
}

TEST_F(SaveFileTest, OwnerGroupAndPermissionsAreKept) {
    REQUIRE_ROOT();
    const fs::path path = WriteFile("doc.txt", "old");
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    nbx::SaveFile(path, "new");
    const struct stat info = Stat(path);
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_EQ(info.st_gid, kNobody);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(nbx::ReadWholeFile(path), "new");
    EXPECT_EQ(Names(folder_), (std::set<std::string>{"doc.txt"}));
}

// Where no new file can take the old one's place, the file is written in
// place: a folder the user cannot write, and another's file in a folder
// with the sticky bit.
TEST_F(SaveFileTest, WritableFilesInFoldersThatTakeNoNewFile) {
    REQUIRE_ROOT();
    const struct {
        const char* folder;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t fileOwner;
        mode_t fileMode;
    } cases[] = {
        {"read-only", 0555, kNobody, kNobody, 0644},
        {"sticky", 01777, 0, 0, 0666},
    };
    for (const auto& c : cases) {
        const fs::path folder = SharedFolder(c.folder, c.folderMode, c.folderOwner);
        const fs::path path = folder / "doc.txt";
        { std::ofstream(path) << "old text of the file"; }
        ASSERT_EQ(::chown(path.c_str(), c.fileOwner, c.fileOwner), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
        {
            nbx::test::Unprivileged user;
            EXPECT_NO_THROW(nbx::SaveFile(path, "new")) << c.folder;
        }
        EXPECT_EQ(nbx::ReadWholeFile(path), "new") << c.folder;
        EXPECT_EQ(Stat(path).st_uid, c.fileOwner) << c.folder;
        EXPECT_EQ(Stat(path).st_mode & 07777, c.fileMode) << c.folder;
        EXPECT_EQ(Names(folder), (std::set<std::string>{"doc.txt"})) << c.folder;
    }
}

// A save killed at any moment leaves the old text or the new one, never a
// torn file, and the next save leaves no temporary file behind.
TEST_F(SaveFileTest, ASaveKilledAtAnyMomentLeavesOneWholeText) {
    const std::string texts[2] = {std::string(24u << 20, 'o'), std::string(24u << 20, 'n')};
    const fs::path path = WriteFile("doc.txt", texts[0]);
    std::mt19937 random(20261220);
    int killedMidway = 0;
    for (int round = 0; round < 20; ++round) {
        const std::string& next = texts[(round + 1) % 2];
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            nbx::SaveFile(path, next);
            ::_exit(0);
        }
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        killedMidway += WIFSIGNALED(status);
        const std::string now = nbx::ReadWholeFile(path);
        ASSERT_TRUE(now == texts[0] || now == texts[1]) << "torn in round " << round;
        // Whichever it holds, the next rounds start from it.
        nbx::SaveFile(path, now);
        EXPECT_EQ(Names(folder_), (std::set<std::string>{"doc.txt"})) << "round " << round;
    }
    EXPECT_GT(killedMidway, 0);
}

}  // namespace
