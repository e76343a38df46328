// A fresh folder per test, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace nbx::test {

class TempFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A name nobody can foresee, made only if it was free.
        std::random_device random;
        // create_directory returns false for a name already taken, so such a candidate is dropped
        // and another drawn, up to 100 times.
        for (int attempt = 0; attempt < 100 && folder_.empty(); ++attempt) {
            const std::filesystem::path candidate = std::filesystem::temp_directory_path() /
                                                    ("norbix-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate)) {
                std::filesystem::permissions(candidate, std::filesystem::perms::owner_all);
                folder_ = candidate;
            }
        }
        ASSERT_FALSE(folder_.empty());
    }
    // Whatever a test locked is opened again first, so that it can go.
    void TearDown() override {
        namespace fs = std::filesystem;
        std::error_code ignored;
        // The folder itself comes first: without its permissions the walk below could not list it.
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
        // The walk enters a directory only on the increment after visiting it, so the permissions
        // added in the body come in time.
        for (fs::recursive_directory_iterator it(folder_, ignored), end; !ignored && it != end;
             it.increment(ignored)) {
            // Permissions set through a link would land on its target, which may lie outside the
            // folder.
            if (!it->is_symlink(ignored)) {
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
            }
        }
        fs::remove_all(folder_, ignored);
    }

    std::filesystem::path WriteFile(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are written out
        // before the path is returned; binary mode keeps line ends as given.
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        return folder_ / name;
    }
    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path folder_;
};

}  // namespace nbx::test
