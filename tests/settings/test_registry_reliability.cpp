// Two running copies writing at once, and a copy killed in the middle of a write.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/registry_store.h"
#include "tests/support/temp_folder.h"

namespace {

// Exercises the settings store from several processes on one file. Forked children write through
// stores of their own and talk to the parent over a pipe, which either starts two writers together
// or reports each finished write of a writer about to be killed. The parent then opens the same
// file and checks that the promised values are there and that no line was damaged.
constexpr char kKey[] = "HKEY_CURRENT_USER\\Software\\Quorvane\\Norbix";

// Pads the index to four digits, so 'A' and 7 give "A0007"; a larger index makes the name longer
// and still fits the buffer.
std::string Name(char copy, int index) {
    char name[16];
    std::snprintf(name, sizeof name, "%c%04d", copy, index);
    return name;
}

// Runs `body` in a child process; the child's exit status says whether it threw.
template <typename Body>
pid_t Spawn(Body body) {
    const pid_t pid = ::fork();
    // The child must not return into the test: it would go on to run the parent's checks, and its
    // TearDown would delete the shared folder. _exit also skips exit handlers and buffers
    // inherited from the parent.
    if (pid == 0) {
        int status = 0;
        try {
            body();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "child: %s\n", error.what());
            status = 1;
        }
        ::_exit(status);
    }
    return pid;
}

// Waits for the child and reaps it. Death by a signal gives -1, so it cannot pass for a clean
// exit.
int ExitStatus(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class RegistryReliabilityTest : public nbx::test::TempFolderTest {
  protected:
    nbx::RegistryStore Store() const { return nbx::RegistryStore(folder_ / "Norbix.reg"); }
};

TEST_F(RegistryReliabilityTest, TwoCopiesWritingAtOnceLoseNothing) {
    constexpr int kCount = 1000;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const auto writer = [&](char copy) {
        // Captures by value because `copy` is a parameter of the outer lambda and is gone when the
        // body runs.
        return [=, this] {
            char go;
            // Both start together, so their writes interleave.
            if (::read(ready[0], &go, 1) != 1) {
                throw std::runtime_error("no start signal");
            }
            nbx::RegistryKey key = Store().Open(kKey, true);
            for (int i = 0; i < kCount; ++i) {
                key.WriteInteger(Name(copy, i), i);
            }
        };
    };
    const pid_t first = Spawn(writer('A'));
    const pid_t second = Spawn(writer('B'));
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    // One byte for each child. Both block in read until the parent has forked them, then each
    // takes one.
    ASSERT_EQ(::write(ready[1], "gg", 2), 2);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(ExitStatus(first), 0);
    EXPECT_EQ(ExitStatus(second), 0);

    const nbx::RegistryKey key = Store().Open(kKey, false);
    EXPECT_TRUE(key.SkippedLines().empty());
    EXPECT_EQ(key.Values().size(), 2u * kCount);
    for (const char copy : {'A', 'B'}) {
        for (int i = 0; i < kCount; ++i) {
            ASSERT_EQ(key.ReadInteger(Name(copy, i)), i) << Name(copy, i);
        }
    }
}

TEST_F(RegistryReliabilityTest, KilledWriterLeavesEveryReturnedWrite) {
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    const pid_t child = Spawn([&] {
        ::close(acks[0]);
        nbx::RegistryKey key = Store().Open(kKey, true);
        for (int i = 0;; ++i) {
            key.WriteBinary(Name('V', i), std::vector<std::uint8_t>(64, static_cast<uint8_t>(i)));
            // The index is sent after WriteBinary has returned, so each one received stands for a
            // finished write. A write this small to a pipe is atomic, so the kill cannot leave
            // half an index.
            if (::write(acks[1], &i, sizeof i) != sizeof i) {
                throw std::runtime_error("pipe closed");
            }
        }
    });
    ASSERT_GT(child, 0);
    ::close(acks[1]);
    std::set<int> returned;
    int index;
    while (returned.size() < 300 && ::read(acks[0], &index, sizeof index) == sizeof index) {
        returned.insert(index);
    }
    ::kill(child, SIGKILL);
    // Collects reports still in the pipe. The loop ends because the parent has closed its write
    // end and the child's closes with its death.
    while (::read(acks[0], &index, sizeof index) == sizeof index) {
        returned.insert(index);
    }
    ::close(acks[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A writer that failed by itself would have exited with a status instead of dying by the
    // signal.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(returned.size(), 300u);

    nbx::RegistryKey key = Store().Open(kKey, false);
    EXPECT_TRUE(key.SkippedLines().empty());
    // The last write may have finished without being reported, so the file may hold one value more
    // than this set.
    for (const int i : returned) {
        ASSERT_EQ(key.ReadBinary(Name('V', i)),
                  std::vector<std::uint8_t>(64, static_cast<uint8_t>(i)))
            << i;
    }
    // The dead writer's lock went with it, and the next write clears away
    // the new file it may have been writing.
    key.WriteInteger("After", 1);
    EXPECT_EQ(Store().Open(kKey, false).ReadInteger("After"), 1);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Norbix.reg", "Norbix.reg.lock"}));
}

}  // namespace
