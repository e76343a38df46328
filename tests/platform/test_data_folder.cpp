// The program finds the files that come with it in the build tree and in an
// installed tree alike.
#include "platform/data_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

class DataFolderTest : public nbx::test::TempFolderTest {};

TEST_F(DataFolderTest, BuildTreeUsesTheProgramsFolder) {
    const fs::path bin = folder_ / "build" / "bin";
    fs::create_directories(bin);
    EXPECT_EQ(nbx::DataFolder(bin), bin);
}

TEST_F(DataFolderTest, InstalledTreeUsesItsShareFolder) {
    const fs::path bin = folder_ / "usr" / "bin";
    fs::create_directories(bin);
    fs::create_directories(folder_ / "usr" / "share" / "norbix");
    EXPECT_EQ(nbx::DataFolder(bin), folder_ / "usr" / "share" / "norbix");
}

TEST_F(DataFolderTest, AFileInPlaceOfTheShareFolderIsNotOne) {
    const fs::path bin = folder_ / "usr" / "bin";
    fs::create_directories(bin);
    fs::create_directories(folder_ / "usr" / "share");
    std::ofstream(folder_ / "usr" / "share" / "norbix") << "x";
    EXPECT_EQ(nbx::DataFolder(bin), bin);
}

}  // namespace
