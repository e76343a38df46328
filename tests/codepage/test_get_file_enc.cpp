/*
 * Checks how a file's code page is named when only samples of its bytes are counted. Most tests
 * write bytes into the fixture's temporary folder with Write and pass the returned path to the
 * GetFileEnc wrapper, which turns the whole-text detection off; some also compare the examined
 * text or the counts behind the answer. The rest covers what bypasses the counting: UTF-16,
 * nothing to count, the name "noname", and paths that cannot be read. EnterDir changes the working
 * directory of the whole process, so TearDown has to put it back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codepage/detect_for_open.h"
#include "platform/file_io.h"
#include "tests/support/iconv_text.h"
#include "tests/support/russian_sample.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;
using nbx::CodePageCounts;

// Nearly every case samples with these two; the cases that need a step of 0 pass it by hand.
constexpr std::int32_t kStep = 50;
constexpr std::int32_t kLength = 300;

// The sampling rule on a file, as the editor runs it with the whole-text detection off.
nbx::CodePageId GetFileEnc(const std::string& fileName, std::int32_t step, std::int32_t length) {
    // The nbx:: is needed: inside this namespace the bare name would find the wrapper itself.
    return nbx::GetFileEnc(fileName, {.wholeText = false, .step = step, .length = length});
}

// "Он дома, а Петя спит" without a line break, in the three 8-bit code pages.
const std::string kWin1251Line =
    "\xCE\xED\x20\xE4\xEE\xEC\xE0\x2C\x20\xE0\x20\xCF\xE5\xF2\xFF\x20\xF1\xEF\xE8\xF2";
const std::string kKoi8rLine =
    "\xEF\xCE\x20\xC4\xCF\xCD\xC1\x2C\x20\xC1\x20\xF0\xC5\xD4\xD1\x20\xD3\xD0\xC9\xD4";
const std::string kCp866Line =
    "\x8E\xAD\x20\xA4\xAE\xAC\xA0\x2C\x20\xA0\x20\x8F\xA5\xE2\xEF\x20\xE1\xAF\xA8\xE2";

// Writes each unit low byte first, so "О" (U+041E) becomes 1E 04, with FF FE in front when `mark`
// is set.
std::string Utf16Le(std::u16string_view text, bool mark) {
    std::string bytes = mark ? "\xFF\xFE" : "";
    for (char16_t u : text) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

class GetFileEncTest : public nbx::test::TempFolderTest {
  protected:
    void TearDown() override {
        // An empty previousDir_ means EnterDir was not called. The way back comes before the base
        // class's TearDown, so that the process is no longer inside folder_ when that runs.
        if (!previousDir_.empty()) {
            fs::current_path(previousDir_);
        }
        TempFolderTest::TearDown();
    }

    std::string Write(const std::string& name, const std::string& bytes) {
        // The name is taken as UTF-8 whatever the locale, which Cyrillic file names need.
        const fs::path path = folder_ / fs::path(std::u8string(name.begin(), name.end()));
        // Opening truncates, so a test may write the same name more than once.
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        out.close();
        // Checked after close(), which is where a failed flush of the buffered bytes shows.
        EXPECT_TRUE(out) << path;
        return path.string();
    }

    void EnterDir() {
        // Remembered before the change; afterwards current_path() would give folder_.
        previousDir_ = fs::current_path();
        fs::current_path(folder_);
    }

    fs::path previousDir_;
};

TEST_F(GetFileEncTest, WorkedExampleInEachCodePage) {
    struct Case {
        std::string line;
        CodePageCounts counts;
        nbx::CodePageId expected;
    };
    // In each row the largest count belongs to the expected code page: 9 against 0 and 3 for the
    // Windows-1251 line.
    const std::vector<Case> cases = {
        {kWin1251Line, {0, 9, 3}, nbx::kWin1251},
        {kKoi8rLine, {0, 3, 14}, nbx::kKoi8r},
        {kCp866Line, {10, 0, 1}, nbx::kCp866},
    };
    for (const Case& c : cases) {
        const std::string examined = nbx::ExaminedText(c.line);
        EXPECT_EQ(examined, c.line + "\r\n");
        EXPECT_EQ(nbx::CountCodePageBytes(examined, kStep, kLength), c.counts)
            << testing::PrintToString(c.line);
        EXPECT_EQ(GetFileEnc(Write("example.txt", c.line), kStep, kLength), c.expected)
            << testing::PrintToString(c.line);
    }
}

TEST_F(GetFileEncTest, RussianParagraphInEachCodePage) {
    struct Case {
        const char* encoding;
        std::string mark;
        nbx::CodePageId expected;
    };
    const std::vector<Case> cases = {
        {"CP1251//TRANSLIT", "", nbx::kWin1251}, {"KOI8-R//TRANSLIT", "", nbx::kKoi8r},
        {"CP866//TRANSLIT", "", nbx::kCp866},    {"UTF-16LE", "", nbx::kUnicode},
        {"UTF-16LE", "\xFF\xFE", nbx::kUnicode},
    };
    for (const Case& c : cases) {
        // The mark is raw bytes and goes in front after the conversion; iconv's UTF-16LE writes no
        // mark of its own.
        const std::string bytes =
            c.mark + nbx::test::Iconv("UTF-8", c.encoding, nbx::test::kRussianParagraph);
        EXPECT_EQ(GetFileEnc(Write("paragraph.txt", bytes), kStep, kLength), c.expected)
            << c.encoding << " mark " << !c.mark.empty();
    }
}

TEST_F(GetFileEncTest, Utf16LeFilesAreUnicode) {
    const std::vector<std::string> files = {
        Utf16Le(u"Он дома, а Петя спит.\r\nИ всё.\r\n", true),
        Utf16Le(u"Он дома, а Петя спит.\r\nИ всё.\r\n", false),
        Utf16Le(u"He is at home and Peter is asleep.\r\n", true),
        Utf16Le(u"He is at home and Peter is asleep.\r\n", false),
    };
    // "Он " without the mark is 1E 04 3D 04 20 00, so the first zero byte is at offset 5; the
    // English text has one at offset 1, right after the "H". The mark moves both by 2.
    for (const std::string& bytes : files) {
        // The examined text ends at the first zero byte, a few bytes in; the UTF-16 test sees
        // every byte.
        EXPECT_EQ(nbx::ExaminedText(bytes), bytes.substr(0, bytes.find('\0')) + "\r\n");
        EXPECT_EQ(GetFileEnc(Write("unicode.txt", bytes), kStep, kLength), nbx::kUnicode)
            << testing::PrintToString(bytes);
        // Step 0 counts nothing; the UTF-16 verdict stands.
        EXPECT_EQ(GetFileEnc(Write("unicode.txt", bytes), 0, kLength), nbx::kUnicode);
    }
}

TEST_F(GetFileEncTest, ZeroByteEndsTheCountedText) {
    const std::string koi = kKoi8rLine + "\r\n" + kKoi8rLine + "\r\n" + kKoi8rLine;
    EXPECT_EQ(GetFileEnc(Write("a.txt", kWin1251Line + "\r\n" + koi), kStep, kLength), nbx::kKoi8r);
    EXPECT_EQ(GetFileEnc(Write("b.txt", kWin1251Line + std::string(1, '\0') + koi), kStep, kLength),
              nbx::kWin1251);
}

TEST_F(GetFileEncTest, NoFileNoCounts) {
    // Windows-1251 is the answer when nothing is counted, and a missing file is such a case, not
    // an error.
    EXPECT_EQ(GetFileEnc((folder_ / "missing.txt").string(), kStep, kLength), nbx::kWin1251);
    EXPECT_EQ(GetFileEnc("", kStep, kLength), nbx::kWin1251);
    EXPECT_EQ(GetFileEnc(Write("empty.txt", ""), kStep, kLength), nbx::kWin1251);
    EXPECT_EQ(GetFileEnc(Write("ascii.txt", "plain ASCII text\r\n"), kStep, kLength),
              nbx::kWin1251);
    // "CP_total" below "CP_numpart" makes the step 0.
    EXPECT_EQ(GetFileEnc(Write("koi.txt", kKoi8rLine), 0, kLength), nbx::kWin1251);
}

TEST_F(GetFileEncTest, UntitledDocument) {
    // A bare "noname" is looked up in the working directory, which must be the folder that Write
    // fills.
    EnterDir();
    EXPECT_EQ(GetFileEnc("noname", kStep, kLength), nbx::kWin1251);
    // A file called "noname" is still counted, but never taken for UTF-16.
    Write("noname", kKoi8rLine);
    EXPECT_EQ(GetFileEnc("noname", kStep, kLength), nbx::kKoi8r);
    Write("noname", Utf16Le(u"Hello\r\n", true));
    EXPECT_EQ(GetFileEnc("noname", kStep, kLength), nbx::kWin1251);
    // Only the exact name means untitled.
    Write("noname.txt", Utf16Le(u"Hello\r\n", true));
    EXPECT_EQ(GetFileEnc("noname.txt", kStep, kLength), nbx::kUnicode);
}

TEST_F(GetFileEncTest, Utf8FileName) {
    const std::string path = Write("Документ Пети.txt", kCp866Line);
    EXPECT_EQ(GetFileEnc(path, kStep, kLength), nbx::kCp866);
}

TEST_F(GetFileEncTest, UnreadablePathThrows) {
    // A folder exists but cannot be read as a file, so it throws where a missing path gives
    // Windows-1251.
    fs::create_directory(folder_ / "folder");
    EXPECT_THROW(GetFileEnc((folder_ / "folder").string(), kStep, kLength), nbx::FileError);
    // EXPECT_THROW hands over no exception, so the call is made again to see that the message
    // names the path.
    try {
        GetFileEnc((folder_ / "folder").string(), kStep, kLength);
    } catch (const nbx::FileError& error) {
        EXPECT_NE(std::string(error.what()).find("folder"), std::string::npos) << error.what();
    }
}

TEST_F(GetFileEncTest, FileWithoutReadPermissionThrows) {
    const std::string path = Write("locked", kKoi8rLine);
    fs::permissions(path, fs::perms::none);
    // The folder open to all, so that only the file's own permissions bind.
    fs::permissions(folder_, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
    // Root reads a file whatever its permission bits, so the check means something only without
    // such rights; the assertion stops the test where they were not given up.
    nbx::test::Unprivileged user;
    ASSERT_TRUE(user.Bound());
    EXPECT_THROW(GetFileEnc(path, kStep, kLength), nbx::FileError);
}

}  // namespace
