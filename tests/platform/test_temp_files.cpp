// Temporary files that cannot be prepared by someone else.
#include "platform/file_io.h"
#include "platform/temp_files.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class TempFilesTest : public nbx::test::TempFolderTest {};

// A path without a separator gains one and a path that has one is unchanged. The root is itself a
// separator, so it must not become "//".
TEST_F(TempFilesTest, FolderEndsInOneSeparator) {
    EXPECT_EQ(nbx::WithOneTrailingSeparator("/tmp"), "/tmp/");
    EXPECT_EQ(nbx::WithOneTrailingSeparator("/tmp/"), "/tmp/");
    EXPECT_EQ(nbx::WithOneTrailingSeparator("/"), "/");
}

TEST_F(TempFilesTest, NameHoldsPrefixDigitsAndSuffixAndOnlyTheOwnerMayRead) {
    // The last argument supplies the number. The fixed value 0x5C01E7A2 appears as eight
    // upper-case hex digits between prefix and suffix, and the prefix keeps its own ".txt".
    const fs::path path =
        nbx::CreateTempFile(folder_, "letter.txt", ".htm", "<p>x</p>", [] { return 0x5C01E7A2u; });
    EXPECT_EQ(path, folder_ / "letter.txt5C01E7A2.htm");
    EXPECT_EQ(nbx::ReadWholeFile(path), "<p>x</p>");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so these must be
    // clear too.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(TempFilesTest, PlantedLinkIsNotWrittenThrough) {
    const fs::path victim = folder_ / "victim";
    std::ofstream(victim) << "keep";
    fs::create_symlink(victim, folder_ / "noname00000001.~tm");
    // Number 1 is drawn twice and meets the link both times; 2 is the first free name. A fourth
    // draw would find the queue empty.
    std::deque<std::uint32_t> draws = {1, 1, 2};
    const fs::path path = nbx::CreateTempFile(folder_, "noname", ".~tm", "text", [&] {
        const std::uint32_t next = draws.front();
        draws.pop_front();
        return next;
    });
    EXPECT_EQ(path, folder_ / "noname00000002.~tm");
    EXPECT_EQ(nbx::ReadWholeFile(victim), "keep");
}

// Each fresh process draws its own names: a process started the same way
// does not foresee them.
TEST_F(TempFilesTest, FreshProcessesDrawOtherNumbers) {
    std::uint32_t drawn[2] = {};
    for (std::uint32_t& number : drawn) {
        int channel[2];
        ASSERT_EQ(::pipe(channel), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The parent draws nothing between the two forks, so a generator whose state was
            // merely copied by fork would give both children the same number.
            const std::uint32_t mine = nbx::NextRandom();
            const bool written = ::write(channel[1], &mine, sizeof mine) == sizeof mine;
            ::_exit(written ? 0 : 1);
        }
        ::close(channel[1]);
        // The parent has closed its own writing end by now, so a child that dies without writing
        // gives a short read here, not an endless wait.
        ASSERT_EQ(::read(channel[0], &number, sizeof number), static_cast<ssize_t>(sizeof number));
        ::close(channel[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    EXPECT_NE(drawn[0], drawn[1]);
}

TEST_F(TempFilesTest, DigitsDiffer) {
    const fs::path first = nbx::CreateTempFile(folder_, "a", ".htm", "");
    const fs::path second = nbx::CreateTempFile(folder_, "a", ".htm", "");
    EXPECT_NE(first, second);
}

TEST_F(TempFilesTest, UnwritableFolderFailsWithTheSystemText) {
    try {
        nbx::CreateTempFile(folder_ / "missing", "a", ".htm", "");
        // Without this line a call that wrongly succeeded would pass the test.
        ADD_FAILURE() << "no error";
    } catch (const nbx::FileError& error) {
        EXPECT_NE(std::string(error.what()).find("файл или папка не найдены"), std::string::npos);
    }
}

}  // namespace
