// The order of a save's system calls, and what failing ones leave, watched
// and injected from outside with strace: the data is written and flushed
// before the rename, the folder flushed after it; a failing write or rename
// keeps the old text and leaves no other file, and so does a temporary file
// that cannot be written.
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class SaveSequenceTest : public nbx::test::TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
#ifdef NORBIX_SANITIZED_BUILD
        GTEST_SKIP() << "the sanitizers' leak checker cannot run under strace; the plain "
                        "build runs these";
#endif
        if (std::system("strace -qq -o /dev/null true > /dev/null 2>&1") != 0) {
            GTEST_SKIP() << "strace cannot trace here";
        }
        path_ = WriteFile("doc.txt", "old text");
    }

    // Runs the probe under strace with `options`, saving over the file or
    // making a temporary file in the folder; the trace's lines and the probe's
    // exit status.
    int Save(const std::string& options, std::vector<std::string>& trace,
             const char* mode = "save") {
        const fs::path log = folder_.parent_path() / (folder_.filename().string() + ".trace");
        const fs::path where = std::string(mode) == "save" ? path_ : folder_;
        const std::string command = "strace -qq -o '" + log.string() + "' " + options + " '" +
                                    FILE_PROBE + "' " + mode + " '" + where.string() +
                                    "' 'new text' 2>/dev/null";
        const int status = WEXITSTATUS(std::system(command.c_str()));
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
            trace.push_back(line);
        }
        fs::remove(log);
        return status;
    }

    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    fs::path path_;
};

// The index of the first line at or after `from` matching `pattern`.
std::size_t Find(const std::vector<std::string>& trace, const std::string& pattern,
                 std::size_t from = 0) {
    const std::regex re(pattern);
    for (std::size_t i = from; i < trace.size(); ++i) {
        if (std::regex_search(trace[i], re)) {
            return i;
        }
    }
    return std::string::npos;
}

TEST_F(SaveSequenceTest, DataFlushedBeforeTheRenameAndTheFolderAfter) {
    std::vector<std::string> trace;
    ASSERT_EQ(Save("-e trace=openat,write,fsync,rename,renameat,renameat2", trace), 0);
    const std::size_t write = Find(trace, R"(^write\(\d+, "new text")");
    const std::size_t flush = Find(trace, R"(^fsync\()", write);
    const std::size_t rename = Find(trace, R"(^rename(at2?)?\(.*doc\.txt)", flush);
    // The folder is the descriptor that the rename names it by.
    std::smatch folder;
    ASSERT_NE(rename, std::string::npos) << "no rename after the flush";
    ASSERT_TRUE(std::regex_search(trace[rename], folder, std::regex(R"(^renameat2?\((\d+),)")))
        << trace[rename];
    const std::size_t folderFlush = Find(trace, "^fsync\\(" + folder[1].str() + "\\)", rename);
    ASSERT_NE(write, std::string::npos);
    EXPECT_NE(flush, std::string::npos) << "no flush after the write";
    EXPECT_NE(folderFlush, std::string::npos) << "the folder is not flushed after the rename";
    std::ifstream saved(path_);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "new text");
}

TEST_F(SaveSequenceTest, AFailingWriteOrRenameKeepsTheOldTextAndNoOtherFile) {
    for (const char* failing : {"write", "fsync", "renameat"}) {
        std::vector<std::string> trace;
        // Only the calls on the temporary file's way fail: the probe's own
        // message still gets out through write on descriptor 2.
        const std::string inject = std::string("-e inject=") + failing + ":error=EIO" +
                                   (std::string(failing) == "write" ? ":when=1" : "");
        EXPECT_EQ(Save(inject, trace), 1) << failing;
        std::ifstream saved(path_);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "old text") << failing;
        EXPECT_EQ(Entries(), std::vector<std::string>{"doc.txt"}) << failing;
    }
}

TEST_F(SaveSequenceTest, AFailingTemporaryFileLeavesNoFile) {
    std::vector<std::string> trace;
    EXPECT_EQ(Save("-e inject=write:error=ENOSPC:when=1", trace, "temp"), 1);
    EXPECT_EQ(Entries(), std::vector<std::string>{"doc.txt"});
}

// A file written in place (it has a second name) whose write fails halfway,
// where the file system takes no space beforehand: the old text is put back
// from its copy, and the copy goes.
TEST_F(SaveSequenceTest, AFailingWriteInPlacePutsTheOldTextBack) {
    fs::create_hard_link(path_, folder_ / "second.txt");
    const fs::path state = folder_.parent_path() / (folder_.filename().string() + ".state");
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    for (const char* inject :
         {"-e inject=pwrite64:error=ENOSPC",
          "-e inject=fallocate:error=EOPNOTSUPP -e inject=pwrite64:error=ENOSPC:when=2",
          "-e inject=fsync:error=EIO:when=4"}) {
        std::vector<std::string> trace;
        EXPECT_EQ(Save(inject, trace), 1) << inject;
        std::ifstream saved(path_);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "old text") << inject;
        std::vector<std::string> names = Entries();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"doc.txt", "second.txt"})) << inject;
        EXPECT_TRUE(fs::is_empty(state / "norbix" / "backup")) << inject;
    }
    ::unsetenv("XDG_STATE_HOME");
    fs::remove_all(state);
}

}  // namespace
