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
#include <string>
#include <string_view>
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

// One line of strace's output: the call's name and the text of its
// arguments, from the first to the end of the line.
struct Call {
    std::string_view name;
    std::string_view arguments;
};

Call Parse(std::string_view line) {
    const std::size_t open = line.find('(');
    if (open == std::string_view::npos) {
        return {};
    }
    return {line.substr(0, open), line.substr(open + 1)};
}

// The call's first argument: the descriptor, for every call traced here.
std::string_view FirstArgument(const Call& call) {
    return call.arguments.substr(0, call.arguments.find_first_of(",)"));
}

// The call `name` writes "new text".
bool WritesTheText(const Call& call, std::string_view name) {
    return call.name == name &&
           call.arguments.substr(FirstArgument(call).size()).starts_with(", \"new text\"");
}

// An fsync of `descriptor`, or of any descriptor when it is empty.
bool Flushes(const Call& call, std::string_view descriptor) {
    return call.name == "fsync" && (descriptor.empty() || FirstArgument(call) == descriptor);
}

// The index of the first line at or after `from` whose call `matches`.
template <typename Predicate>
std::size_t Find(const std::vector<std::string>& trace, Predicate matches, std::size_t from = 0) {
    for (std::size_t i = from; i < trace.size(); ++i) {
        if (matches(Parse(trace[i]))) {
            return i;
        }
    }
    return std::string::npos;
}

TEST_F(SaveSequenceTest, DataFlushedBeforeTheRenameAndTheFolderAfter) {
    std::vector<std::string> trace;
    ASSERT_EQ(Save("-e trace=openat,write,fsync,rename,renameat,renameat2", trace), 0);
    const std::size_t write =
        Find(trace, [](const Call& call) { return WritesTheText(call, "write"); });
    const std::size_t flush = Find(
        trace, [](const Call& call) { return Flushes(call, ""); }, write);
    const std::size_t rename = Find(
        trace,
        [](const Call& call) {
            return (call.name == "rename" || call.name == "renameat" || call.name == "renameat2") &&
                   call.arguments.find("doc.txt") != std::string_view::npos;
        },
        flush);
    ASSERT_NE(rename, std::string::npos) << "no rename after the flush";
    // The folder is the descriptor that the rename names it by.
    const Call renameCall = Parse(trace[rename]);
    ASSERT_TRUE(renameCall.name == "renameat" || renameCall.name == "renameat2") << trace[rename];
    const std::string_view folder = FirstArgument(renameCall);
    const std::size_t folderFlush = Find(
        trace, [folder](const Call& call) { return Flushes(call, folder); }, rename);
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

// A file written in place (it has a second name) is flushed after the write.
TEST_F(SaveSequenceTest, AFileWrittenInPlaceIsFlushedAfterTheWrite) {
    fs::create_hard_link(path_, folder_ / "second.txt");
    const fs::path state = folder_.parent_path() / (folder_.filename().string() + ".state");
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    std::vector<std::string> trace;
    EXPECT_EQ(Save("-e trace=pwrite64,fsync", trace), 0);
    ::unsetenv("XDG_STATE_HOME");
    fs::remove_all(state);
    const std::size_t write =
        Find(trace, [](const Call& call) { return WritesTheText(call, "pwrite64"); });
    ASSERT_NE(write, std::string::npos) << "not written in place";
    const std::string_view file = FirstArgument(Parse(trace[write]));
    EXPECT_NE(Find(
                  trace, [file](const Call& call) { return Flushes(call, file); }, write),
              std::string::npos)
        << "the file is not flushed after the write";
    std::ifstream saved(folder_ / "second.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "new text");
}

// A file written in place (it has a second name) whose write fails halfway,
// where the file system takes no space beforehand: the old text is put back
// from its copy, and the copy goes.
TEST_F(SaveSequenceTest, AFailingWriteInPlacePutsTheOldTextBack) {
    fs::create_hard_link(path_, folder_ / "second.txt");
    const fs::path state = folder_.parent_path() / (folder_.filename().string() + ".state");
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    for (const char* inject :
         {"-e inject=pwrite64:error=ENOSPC", "-e inject=fallocate:error=ENOSPC",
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
