// Reading whole files and replacing them safely.
#include "platform/file_io.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Gives WriteFileReplacing the same type as SaveFile, so that both addresses can stand in the one
// list that the pipe test loops over.
void SaveReplacing(const fs::path& path, std::string_view bytes) {
    nbx::WriteFileReplacing(path, bytes);
}

class FileIoTest : public nbx::test::TempFolderTest {
  protected:
    fs::path Write(const std::string& name, const std::string& bytes) {
        return WriteFile(name, bytes);
    }
    // Counts what lies directly in the test folder, without going into subfolders. A temporary
    // file left there shows as one entry too many.
    std::size_t EntryCount() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
    }
};

TEST_F(FileIoTest, ReadsEveryByte) {
    std::string bytes;
    // As 7 is odd, the low byte of i * 7 takes all 256 values before it repeats. 70000 bytes is
    // also more than 64 KiB.
    for (int i = 0; i < 70000; ++i) {
        bytes += static_cast<char>(i * 7);
    }
    EXPECT_EQ(nbx::ReadWholeFile(Write("a", bytes)), bytes);
    EXPECT_EQ(nbx::ReadWholeFile(Write("empty", "")), "");
}

TEST_F(FileIoTest, ReadFailuresCarryTheSystemText) {
    const struct {
        fs::path path;
        const char* text;
    } cases[] = {
        {folder_ / "missing", "файл или папка не найдены"},
        {folder_, "это папка, а не файл"},
    };
    // The message must carry both the reason and the path. Only FileError is caught, so an
    // exception of another type fails the test as well.
    for (const auto& c : cases) {
        try {
            nbx::ReadWholeFile(c.path);
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const nbx::FileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.text), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.path.string()), std::string::npos)
                << error.what();
        }
    }
}

// No reader grows without bound: a file over the limit is refused with a
// message.
TEST_F(FileIoTest, ReadingStopsAtTheLimit) {
    // The limit is inclusive: ten bytes pass with a limit of 10 and are refused with 9, and the
    // message names the limit.
    const fs::path file = Write("ten.txt", "0123456789");
    EXPECT_EQ(nbx::ReadWholeFile(file, 10), "0123456789");
    try {
        nbx::ReadWholeFile(file, 9);
        ADD_FAILURE() << file << " was read whole";
    } catch (const nbx::FileError& error) {
        EXPECT_NE(std::string(error.what()).find("длиннее 9 байт"), std::string::npos)
            << error.what();
    }
}

// A named pipe with no writer, or an endless device, is refused at once
// instead of waited on or read without end; so is saving over one.
TEST_F(FileIoTest, OnlyRegularFilesAreReadOrSaved) {
    const fs::path pipe = folder_ / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The calls run in a child process, because opening a pipe may block for good and a hang must
    // not take the whole test run with it. A failure recorded in the child would not reach the
    // parent, so the child reports through its exit status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(10);  // a hang ends the child, and the test fails
        // Counts the refusals with the right message: two reads and two saves, so the parent
        // expects 4.
        int refused = 0;
        for (const fs::path& path : {pipe, fs::path("/dev/zero")}) {
            try {
                nbx::ReadWholeFile(path);
            } catch (const nbx::FileError& error) {
                refused += std::string(error.what()).find("не обычный файл") != std::string::npos;
            }
        }
        for (const auto save : {&nbx::SaveFile, &SaveReplacing}) {
            try {
                save(pipe, "text");
            } catch (const nbx::FileError& error) {
                refused += std::string(error.what()).find("не обычный файл") != std::string::npos;
            }
        }
        ::_exit(refused);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by the alarm dies from a signal and has not exited, so this tells a hang from
    // a wrong count.
    ASSERT_TRUE(WIFEXITED(status)) << "hung on the pipe";
    EXPECT_EQ(WEXITSTATUS(status), 4);
    struct stat info {};
    // The pipe must still be a pipe and the only entry. A save that renamed a new file over it
    // would have left a regular file.
    ASSERT_EQ(::lstat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(FileIoTest, ReplacingKeepsPermissionsAndLeavesNoTemporaryFile) {
    // The new text is shorter than the old, so a tail left from the old content would show. Mode
    // 0640 differs from the 0644 that a new file gets under the common umask 022.
    const fs::path path = Write("doc.txt", "old content");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    nbx::WriteFileReplacing(path, "new");
    EXPECT_EQ(nbx::ReadWholeFile(path), "new");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file-type bits that st_mode also holds.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(FileIoTest, NewFileTakesTheUsualPermissions) {
    // The umask belongs to the whole process, so it is set for a known result, 0666 without 022
    // being 0644, and put back before an assertion can leave the test.
    const mode_t mask = ::umask(022);
    nbx::WriteFileReplacing(folder_ / "new.txt", "x");
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat((folder_ / "new.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(FileIoTest, ReplacingThroughALinkWritesTheFileItPointsTo) {
    const fs::path target = Write("target.txt", "old");
    fs::create_directory(folder_ / "sub");
    // A relative link is resolved from the folder that holds it, here sub, and not from the
    // current one. Renaming a new file over the link itself would break the link and leave the
    // target old.
    fs::create_symlink("../target.txt", folder_ / "sub" / "link.txt");
    nbx::WriteFileReplacing(folder_ / "sub" / "link.txt", "new");
    EXPECT_TRUE(fs::is_symlink(folder_ / "sub" / "link.txt"));
    EXPECT_EQ(nbx::ReadWholeFile(target), "new");
}

TEST_F(FileIoTest, FailedReplaceLeavesTheOldFileAndNoLeftovers) {
    const fs::path path = Write("doc.txt", "precious");
    // A folder where the file should be cannot be replaced.
    fs::create_directory(folder_ / "dir");
    EXPECT_THROW(nbx::WriteFileReplacing(folder_ / "dir", "x"), nbx::FileError);
    EXPECT_THROW(nbx::WriteFileReplacing(folder_ / "missing" / "doc.txt", "x"), nbx::FileError);
    EXPECT_EQ(nbx::ReadWholeFile(path), "precious");
    // The two entries are doc.txt and dir; a third would be a temporary file left by a failed
    // write.
    EXPECT_EQ(EntryCount(), 2u);
}

}  // namespace
