// Saving a document keeps what it replaces: owner, group, permissions, the
// other names of the file, and a file marked read-only.
#include "platform/file_io.h"
#include "platform/save_backup.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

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
        EXPECT_EQ(::chown(folder.c_str(), owner, static_cast<gid_t>(-1)), 0);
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
        EXPECT_NE(std::string(error.what()).find("нет прав доступа"), std::string::npos)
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
    // The marker, but not six letters or digits after it.
    WriteFile(".doc.txt.norbix-save.Ab12C", "the user's, five");
    WriteFile(".doc.txt.norbix-save.Ab12Cde", "the user's, seven");
    WriteFile(".doc.txt.norbix-save.Ab-2Cd", "the user's, a dash");
    const fs::path underWay = WriteFile(".doc.txt.norbix-save.Xy34Zw", "a save under way");
    std::set<std::string> kept = {"doc.txt",
                                  ".doc.txt.backup",
                                  ".doc.txt.Ab12Cd",
                                  ".other.txt.norbix-save.Ab12Cd",
                                  ".doc.txt.norbix-save.Ab12C",
                                  ".doc.txt.norbix-save.Ab12Cde",
                                  ".doc.txt.norbix-save.Ab-2Cd",
                                  ".doc.txt.norbix-save.Xy34Zw"};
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
                } catch (const nbx::FileError& error) {
                    std::fprintf(stderr, "%s\n", error.what());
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

// A user's own file keeps its mode and its group, one of the user's other
// groups where there is one; run as the superuser, this is nobody's file of
// group nogroup, saved as nobody. The superuser keeps another's owner too.
TEST_F(SaveFileTest, OwnerGroupAndPermissionsAreKept) {
    const bool root = ::geteuid() == 0;
    const uid_t user = root ? kNobody : ::geteuid();
    gid_t group = root ? kNobody : ::getegid();
    if (!root) {
        std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
        groups.resize(
            static_cast<std::size_t>(::getgroups(static_cast<int>(groups.size()), groups.data())));
        for (const gid_t other : groups) {
            if (other != group) {
                group = other;
                break;
            }
        }
    }
    const fs::path own = SharedFolder("own", 0755, user) / "doc.txt";
    { std::ofstream(own) << "old"; }
    ASSERT_EQ(::chown(own.c_str(), user, group), 0);
    ASSERT_EQ(::chmod(own.c_str(), 0604), 0);
    {
        nbx::test::Unprivileged self;
        EXPECT_NO_THROW(nbx::SaveFile(own, "new"));
    }
    struct stat info = Stat(own);
    EXPECT_EQ(info.st_uid, user);
    EXPECT_EQ(info.st_gid, group);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(nbx::ReadWholeFile(own), "new");
    EXPECT_EQ(Names(own.parent_path()), (std::set<std::string>{"doc.txt"}));
    if (!root) {
        return;
    }
    const fs::path others = WriteFile("doc.txt", "old");
    ASSERT_EQ(::chown(others.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(others.c_str(), 0640), 0);
    nbx::SaveFile(others, "new");
    info = Stat(others);
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_EQ(info.st_gid, kNobody);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(nbx::ReadWholeFile(others), "new");
    EXPECT_EQ(Names(folder_), (std::set<std::string>{"doc.txt", "own"}));
}

// Where no new file can take the old one's place, the file is written in
// place: a folder the user cannot write, and, for the superuser to set up,
// another's file in a folder with the sticky bit.
TEST_F(SaveFileTest, WritableFilesInFoldersThatTakeNoNewFile) {
    const bool root = ::geteuid() == 0;
    const uid_t user = root ? kNobody : ::geteuid();
    const struct {
        const char* folder;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t fileOwner;
        mode_t fileMode;
        bool needsRoot;
    } cases[] = {
        {"read-only", 0555, user, user, 0644, false},
        {"sticky", 01777, 0, 0, 0666, true},
    };
    for (const auto& c : cases) {
        if (c.needsRoot && !root) {
            continue;
        }
        const fs::path folder = SharedFolder(c.folder, 0755, c.folderOwner);
        const fs::path path = folder / "doc.txt";
        { std::ofstream(path) << "old text of the file"; }
        ASSERT_EQ(::chown(path.c_str(), c.fileOwner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        {
            nbx::test::Unprivileged self;
            EXPECT_NO_THROW(nbx::SaveFile(path, "new")) << c.folder;
        }
        EXPECT_EQ(nbx::ReadWholeFile(path), "new") << c.folder;
        EXPECT_EQ(Stat(path).st_uid, c.fileOwner) << c.folder;
        EXPECT_EQ(Stat(path).st_mode & 07777, c.fileMode) << c.folder;
        EXPECT_EQ(Names(folder), (std::set<std::string>{"doc.txt"})) << c.folder;
    }
}

// In a shared sticky folder, another user replaces the document by a link
// to a file of the victim's, or plants a dangling one before the first
// save: the victim's save neither writes nor creates what it points to. A
// link of the victim's own, or one in a folder that is not shared, is
// followed as before.
TEST_F(SaveFileTest, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed) {
    REQUIRE_ROOT();
    constexpr uid_t kAttacker = 4242;
    const fs::path shared = SharedFolder("shared", 01777, 0);
    const fs::path home = SharedFolder("home", 0755, kNobody);
    const fs::path open = SharedFolder("open", 0777, 0);
    const fs::path rc = home / ".bashrc";
    { std::ofstream(rc) << "the victim's settings"; }
    ASSERT_EQ(::chown(rc.c_str(), kNobody, kNobody), 0);
    const auto link = [](const fs::path& target, const fs::path& at, uid_t owner) {
        fs::create_symlink(target, at);
        EXPECT_EQ(::lchown(at.c_str(), owner, owner), 0);
        return at;
    };
    // A folder on the way may be the planted link too, or lead to one.
    const fs::path victimsOwn = link(shared, home / "shared-again", kNobody);
    const struct {
        fs::path link;
        fs::path saved;
        bool followed;
    } cases[] = {
        {link(rc, shared / "planted.txt", kAttacker), {}, false},
        {link(home / "new.txt", shared / "dangling.txt", kAttacker), {}, false},
        {link(rc, shared / "own.txt", kNobody), {}, true},
        {link(rc, shared / "folder-owner's.txt", 0), {}, true},
        {link(rc, open / "not-sticky.txt", kAttacker), {}, true},
        {link(home, shared / "planted-folder", kAttacker), shared / "planted-folder" / ".bashrc",
         false},
        {link("../home", shared / "relative-folder", kAttacker),
         shared / "relative-folder" / ".bashrc", false},
        {link(home, shared / "own-folder", kNobody), shared / "own-folder" / ".bashrc", true},
        {shared / "planted-folder", victimsOwn / "planted-folder" / ".bashrc", false},
    };
    for (const auto& c : cases) {
        { std::ofstream(rc) << "the victim's settings"; }
        const fs::path saved = c.saved.empty() ? c.link : c.saved;
        {
            nbx::test::Unprivileged victim;
            try {
                nbx::SaveFile(saved, "the document");
                EXPECT_TRUE(c.followed) << saved << " was followed";
            } catch (const nbx::FileError& error) {
                EXPECT_FALSE(c.followed) << error.what();
                EXPECT_NE(std::string(error.what()).find("другому пользователю"), std::string::npos)
                    << error.what();
            }
        }
        EXPECT_EQ(nbx::ReadWholeFile(rc), c.followed ? "the document" : "the victim's settings")
            << c.link;
        EXPECT_TRUE(fs::is_symlink(c.link)) << c.link;
    }
    EXPECT_FALSE(fs::exists(home / "new.txt"));
}

// The text of a command's output, or "" where it cannot run.
std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            text.append(buffer, got);
        }
        ::pclose(pipe);
    }
    return text;
}

// A new file that takes the old one's place carries its access list, the
// user's extended attributes and exactly its mode (the group's bits of a
// file with a list are the list's mask); a folder's default list does not
// add entries the old file lacked.
TEST_F(SaveFileTest, AccessListsAndExtendedAttributesAreKept) {
    const fs::path listed = WriteFile("listed.txt", "old");
    ASSERT_EQ(::chmod(listed.c_str(), 0640), 0);
    if (std::system(("setfacl -m u:65534:rw- '" + listed.string() + "' 2>/dev/null").c_str()) !=
            0 ||
        ::setxattr(listed.c_str(), "user.origin", "mail", 4, 0) != 0) {
        GTEST_SKIP() << "no access lists or extended attributes here";
    }
    fs::create_directory(folder_ / "inherits");
    const fs::path plain = folder_ / "inherits" / "plain.txt";
    { std::ofstream(plain) << "old"; }
    ASSERT_EQ(::chmod(plain.c_str(), 0644), 0);
    ASSERT_EQ(std::system(
                  ("setfacl -d -m u:65534:rwx '" + (folder_ / "inherits").string() + "'").c_str()),
              0);
    for (const fs::path& path : {listed, plain}) {
        const std::string list = Output("getfacl -cp '" + path.string() + "'");
        const struct stat before = Stat(path);
        nbx::SaveFile(path, "new");
        const struct stat after = Stat(path);
        EXPECT_NE(after.st_ino, before.st_ino) << path << " was written in place";
        EXPECT_EQ(after.st_mode, before.st_mode) << path;
        EXPECT_EQ(Output("getfacl -cp '" + path.string() + "'"), list) << path;
        EXPECT_EQ(nbx::ReadWholeFile(path), "new");
    }
    char value[16] = {};
    EXPECT_EQ(::getxattr(listed.c_str(), "user.origin", value, sizeof value), 4);
    EXPECT_STREQ(value, "mail");
    EXPECT_NE(Output("getfacl -cp '" + listed.string() + "'").find("group::r--"),
              std::string::npos);
}

// Where the file is written in place (here: it has a second name), a kill
// in the write window leaves it torn but its old text whole in a copy that
// the next start names; nothing is torn without such a copy. (In memory
// where the system has a folder there: a kill leaves what the cache holds,
// as on a disk, and the rounds take a fraction of the time.)
TEST_F(SaveFileTest, AnInPlaceSaveKilledHalfwayLeavesTheOldTextRecoverable) {
    std::string pattern = "/dev/shm/norbix-test-XXXXXX";
    const fs::path folder =
        ::mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : folder_ / "in-place";
    // Gone however the test ends: it holds two texts of the size below.
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removed(
        &folder, [](const fs::path* gone) {
            std::error_code ignored;
            fs::remove_all(*gone, ignored);
        });
    fs::create_directories(folder / "state");
    ::setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
    const std::string texts[2] = {std::string(32u << 20, 'o'), std::string(32u << 20, 'n')};
    const std::string& old = texts[0];
    const std::string& next = texts[1];
    const fs::path path = folder / "doc.txt";
    { std::ofstream(path, std::ios::binary) << next; }
    fs::create_hard_link(path, folder / "second name.txt");
    const auto started = std::chrono::steady_clock::now();
    nbx::SaveFile(path, old);
    const auto saveTime = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    ASSERT_TRUE(nbx::InterruptedSaves().empty());
    std::mt19937 random(20261220);
    int inWindow = 0;
    int torn = 0;
    for (int round = 0; round < 400 && inWindow < 40; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            nbx::SaveFile(path, next);
            ::_exit(0);
        }
        // The copy of the old text takes about the first half of the save.
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<std::int64_t>(
                saveTime.count() / 4, saveTime.count())(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const std::string now = nbx::ReadWholeFile(path);
        const std::vector<nbx::InterruptedSave> saves = nbx::InterruptedSaves();
        if (now != old && now != next) {
            ++torn;
            ASSERT_EQ(saves.size(), 1u) << "torn without a copy in round " << round;
        }
        ASSERT_LE(saves.size(), 1u);
        if (!saves.empty()) {
            ++inWindow;
            EXPECT_EQ(saves[0].original, path);
            ASSERT_TRUE(nbx::ReadWholeFile(saves[0].copy) == old) << "round " << round;
            EXPECT_NE(nbx::InterruptedSavesMessage(saves).find(saves[0].copy.string()),
                      std::string::npos);
        }
        if (now != old) {
            std::ofstream(path, std::ios::binary) << old;  // the user puts the old text back
        }
        // The copy goes, and any part of one that a kill before the copy
        // was whole left (removed at a later start, once old enough).
        for (const auto& entry : fs::directory_iterator(nbx::BackupFolder())) {
            fs::remove(entry.path());
        }
        EXPECT_EQ(Names(folder), (std::set<std::string>{"doc.txt", "second name.txt", "state"}));
    }
    EXPECT_EQ(inWindow, 40);
    std::printf("%d kills in the write window, %d of them tore the file\n", inWindow, torn);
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
