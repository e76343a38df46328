// The statistics window's values.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"
#include "tests/support/vector_paths.h"
#include "tests/tools/cp1251.h"
#include "tools/text_lines.h"
#include "tools/text_stats.h"

namespace {

namespace fs = std::filesystem;
using nbx::test::Cp1251;

// The defaults leave the file rows of an untitled document and a point in the numbers, so a test
// of the text alone needs no file on disk.
nbx::StatisticsRows RowsOf(const std::string& text, const std::string& fileName = nbx::kUntitled,
                           const char* separator = ".") {
    return nbx::ComputeStatistics(text, fileName, separator);
}

struct TextCase {
    const char* name;
    std::string text;
    std::map<int, std::string> rows;  // the rows to check
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would dump the raw bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

class StatisticsTextTest : public ::testing::TestWithParam<TextCase> {};

// Rows that a case leaves out go unchecked, so a case can name just the values it is about.
TEST_P(StatisticsTextTest, FillsTheRows) {
    const nbx::StatisticsRows rows = RowsOf(GetParam().text);
    for (const auto& [row, value] : GetParam().rows) {
        EXPECT_EQ(rows[row], value) << "row " << row;
    }
    // These rows hold no value whatever the text is, so they are checked for all the cases.
    for (const int empty : {3, 7, 12}) {
        EXPECT_EQ(rows[empty], "");
    }
}

// Row 5 is expected as the mean word length rounded down: "well-known" is 4 + 5 letters in 2
// words, 4.5, shown as 4, and the Cyrillic case has 19 letters in 4 words, 4.75, again 4. On a tie
// row 6 shows the first of the longest words, which is why sixteen one-letter words give "1 (a)".
// The generator at the end names the tests after the cases, so a case name must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Texts, StatisticsTextTest,
    ::testing::Values(
        TextCase{"EmptyDocument",
                 "",
                 {{0, "0"},
                  {1, "0"},
                  {2, "0"},
                  {4, "0"},
                  {5, "0"},
                  {6, "0 ()"},
                  {8, "0"},
                  {9, "0"},
                  {10, "0"},
                  {11, "0"}}},
        // Without a final break the text has no line break to count.
        TextCase{"HelloWorld",
                 "Hello, world!",
                 {{0, "13"},
                  {1, "13"},
                  {2, "12"},
                  {4, "2"},
                  {5, "5"},
                  {6, "5 (Hello)"},
                  {8, "1"},
                  {9, "0"},
                  {10, "13"},
                  {11, "13"}}},
        // The tab belongs to words, but not to the characters of row 2.
        TextCase{"TabInsideAWord", "a\tb c", {{1, "5"}, {2, "3"}, {4, "2"}, {6, "3 (a\tb)"}}},
        TextCase{"Apostrophe", "don't stop", {{4, "2"}, {6, "5 (don't)"}}},
        TextCase{"Hyphen", "well-known", {{4, "2"}, {5, "4"}, {6, "5 (known)"}}},
        TextCase{"QuestionMark", "Why?", {{4, "1"}, {6, "4 (Why?)"}}},
        TextCase{"AllSeparators", "a b!c\"d(e)f,g-h.i/j:k;l=m[n\\o]p", {{4, "16"}, {6, "1 (a)"}}},
        // The empty line after the final break is no line: row 0 is the size.
        TextCase{"FinalLineBreak", "ab\r\ncd\r\n", {{0, "8"}, {8, "2"}, {9, "0"}}},
        TextCase{"ThreeLinesOneEmpty",
                 "a\r\n\r\nb",
                 {{0, "6"}, {8, "3"}, {9, "1"}, {10, "0"}, {11, "1"}}},
        TextCase{"FirstOfTheLongestWords",
                 Cp1251("Привет, мир\r\nпока Москва"),
                 {{4, "4"}, {5, "4"}, {6, "6 (" + Cp1251("Привет") + ")"}, {11, "11"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The counts the tool takes block by block, on every vector path, against the
// editor's count of the same lines.
TEST(TextCounterPathsTest, EveryPathCountsAsTheLinesDo) {
    // The fixed seed gives the same texts and cuts on each run, so a failure can be repeated.
    std::mt19937 random(11);
    // A cut is the offset where a block ends. The start of the block goes in with it as its
    // position in the whole text, because the counter reports a long word by that position.
    const auto countOn = [](nbx::VectorPath path, const std::string& text,
                            const std::vector<std::size_t>& cuts) {
        // With a limit this small the random texts can bring up both ways of reporting the longest
        // word: its bytes and its position.
        nbx::TextCounter counter(8);
        std::size_t from = 0;
        for (const std::size_t cut : cuts) {
            counter.AddText(std::string_view(text).substr(from, cut - from), from, path);
            from = cut;
        }
        counter.FinishText();
        return counter;
    };
    for (const nbx::VectorPath path : nbx::test::VectorPathsHere()) {
        for (const std::size_t size : nbx::test::SizesToCompare()) {
            // Words of every length, the longest among them now and then.
            const std::string text =
                nbx::test::RandomBytes(random, size, size % 3 == 0 ? " ,\r\n" : " .-\t\r\n(a");
            std::vector<std::size_t> cuts;
            // The first cut falls on 0 to 149 and the next ones 1 to 150 bytes further on, so
            // words and CR LF pairs get split between blocks. A first cut at 0 feeds an empty
            // block.
            for (std::size_t at = random() % 150; at < size; at += 1 + random() % 150) {
                cuts.push_back(at);
            }
            // The last cut is the end of the text; without it the tail would not be counted. For
            // size 0 it is the single cut and feeds one empty block.
            cuts.push_back(size);
            const nbx::TextCounter counter = countOn(path, text, cuts);
            const nbx::TextCounts& counts = counter.Counts();
            // The expected counts take the other route: the text is split into lines first and
            // then counted as a whole, with no blocks and no chosen vector path.
            const nbx::TextCounts expected = nbx::CountText(nbx::SplitLines(text));
            const std::string where =
                std::string(nbx::VectorPathName(path)) + ", " + std::to_string(size) + " bytes";
            ASSERT_EQ(counts.characters, expected.characters) << where;
            ASSERT_EQ(counts.nonBlank, expected.nonBlank) << where;
            ASSERT_EQ(counts.words, expected.words) << where;
            ASSERT_EQ(counts.wordLengths, expected.wordLengths) << where;
            ASSERT_EQ(counts.longestWordLength, expected.longestWordLength) << where;
            ASSERT_EQ(counts.lines, expected.lines) << where;
            ASSERT_EQ(counts.emptyLines, expected.emptyLines) << where;
            ASSERT_EQ(counts.longestLine, expected.longestLine) << where;
            // The first longest word: kept when short, else where it starts.
            const std::string word =
                counter.LongestWordPosition()
                    ? text.substr(*counter.LongestWordPosition(), counts.longestWordLength)
                    : counts.longestWord;
            // Both routes must name the same bytes, so a tie between equally long words has to be
            // settled the same way in each.
            ASSERT_EQ(word, expected.longestWord) << where;
        }
    }
}

TEST(StatisticsFileTest, NoNameHasNoFile) {
    // The text has 4 bytes, yet the size row must read 0: the file rows describe a file, not the
    // text being counted.
    const nbx::StatisticsRows rows = RowsOf("text", nbx::kUntitled, ",");
    EXPECT_EQ(rows[13], "0,00 КБ (0 байт)");
    EXPECT_EQ(rows[14], "Нет");
    EXPECT_EQ(rows[15], "");
}

// The size is divided by 1024 and rounded to two places: 1536 gives 1.50, and 1023 gives 0.999,
// shown as 1.00. The 10 GiB case is beyond 32 bits, and its ull suffix makes the shift itself
// 64-bit.
TEST(StatisticsFileTest, FileSizeUsesTheGivenSeparator) {
    EXPECT_EQ(nbx::FileSizeText(1536, "."), "1.50 КБ (1536 байт)");
    EXPECT_EQ(nbx::FileSizeText(1536, ","), "1,50 КБ (1536 байт)");
    EXPECT_EQ(nbx::FileSizeText(0, ","), "0,00 КБ (0 байт)");
    EXPECT_EQ(nbx::FileSizeText(1023, ","), "1,00 КБ (1023 байта)");
    EXPECT_EQ(nbx::FileSizeText(10ull << 30, ","), "10485760,00 КБ (10737418240 байт)");
}

// The last two digits decide: 11 to 14 take "байт", and otherwise a final 2 to 4 takes "байта". So
// 22 and 1022 go with 2, while 12 and 112 do not.
TEST(StatisticsFileTest, BytesAreCountedAsRussianCountsThem) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "байт"},    {1, "байт"},   {2, "байта"},  {4, "байта"},    {5, "байт"},
        {11, "байт"},   {12, "байт"},  {14, "байт"},  {21, "байт"},    {22, "байта"},
        {104, "байта"}, {111, "байт"}, {112, "байт"}, {1022, "байта"},
    };
    for (const auto& [count, word] : cases) {
        EXPECT_EQ(nbx::BytesWord(count), word) << count;
    }
}

// Row 0 counts the line breaks the text has, each as the file writes it.
TEST(StatisticsLineBreakTest, CountAsTheFileHasThem) {
    const struct {
        const char* text;
        // Without a value the breaks count at the length they have in the text; a value counts as
        // the length of every break in place of its own.
        std::optional<int> lineBreakSize;
        const char* total;
    } cases[] = {
        {"ab\ncd\n", std::nullopt, "6"},
        {"ab\r\ncd\r\n", std::nullopt, "8"},
        {"ab\rcd", std::nullopt, "5"},
        {"ab\r\ncd\r\n", 1, "6"},
        {"ab\r\ncd", 2, "6"},
        {"\r\n\r\n", 1, "2"},
    };
    for (const auto& c : cases) {
        // In "ab\r\ncd\r\n" with size 1 the 4 letters and 2 breaks of one byte make 6, against 8
        // with the breaks as written.
        EXPECT_EQ(nbx::ComputeStatistics(c.text, nbx::kUntitled, ",", c.lineBreakSize)[0], c.total)
            << c.text;
    }
}

TEST(StatisticsFileTest, AttributesInTheirOrder) {
    EXPECT_EQ(nbx::AttributeText({}), "");
    EXPECT_EQ(nbx::AttributeText({.readOnly = true, .archive = true}), "Только чтение, Архивный");
    // With all seven set, the result fixes the whole order and the comma between names, with none
    // at the end.
    EXPECT_EQ(nbx::AttributeText({true, true, true, true, true, true, true}),
              "Только чтение, Скрытый, Системный, Метка тома, Папка, Архивный, "
              "Символическая ссылка");
}

TEST(StatisticsFileTest, FolderKeepsTheRoot) {
    using nbx::PathStyle;
    const struct {
        const char* name;
        // The style is an argument, so both sets of path rules are tested on whatever system runs
        // the test.
        PathStyle style;
        const char* folder;
    } cases[] = {
        {"/home/user/a.txt", PathStyle::kPosix, "/home/user"},
        {"/a.txt", PathStyle::kPosix, "/"},
        {"a//b", PathStyle::kPosix, "a//"},
        {"a.txt", PathStyle::kPosix, ""},
        {"c:/x:y", PathStyle::kPosix, "c:"},
        {"C:\\a.txt", PathStyle::kWindows, "C:\\"},
        {"C:\\dir\\a.txt", PathStyle::kWindows, "C:\\dir"},
        {"C:a.txt", PathStyle::kWindows, "C:"},
        {"\\a.txt", PathStyle::kWindows, "\\"},
        {"\\\\server\\a.txt", PathStyle::kWindows, "\\\\server"},
    };
    for (const auto& c : cases) {
        // The separator before the name is dropped unless it belongs to a root, as in "/" and
        // "C:\\", or follows another one, as in "a//". A colon ends the folder under Windows rules
        // but is an ordinary character under POSIX ones, so "c:/x:y" gives "c:".
        EXPECT_EQ(nbx::FolderOf(c.name, c.style), c.folder) << c.name;
    }
}

class StatisticsDiskTest : public nbx::test::TempFolderTest {
  protected:
    fs::path Write(const std::string& name, std::size_t size) {
        const fs::path path = folder_ / name;
        // The stream is a temporary that closes at the end of this statement, so the file has its
        // full size on disk before the path is returned.
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        return path;
    }
};

TEST_F(StatisticsDiskTest, SizeIsThatOnDiskAndTheFolderIsTheFiles) {
    const fs::path path = Write("text.txt", 1536);
    // The text differs from the file on purpose: row 1 must count its 21 characters while row 13
    // shows the 1536 bytes on disk.
    const nbx::StatisticsRows rows = RowsOf("changed in the editor", path.string(), ",");
    EXPECT_EQ(rows[13], "1,50 КБ (1536 байт)");
    EXPECT_EQ(rows[14], "");
    EXPECT_EQ(rows[15], folder_.string());
    EXPECT_EQ(rows[1], "21");
}

TEST_F(StatisticsDiskTest, HiddenAndLinkedFiles) {
    const fs::path hidden = Write(".profile", 10);
    EXPECT_EQ(RowsOf("", hidden.string())[14], "Скрытый");
    const fs::path link = folder_ / "link.txt";
    fs::create_symlink(hidden, link);
    // The size is that of the target, 10 bytes, but the attributes are the link's own: the target
    // is hidden by its leading dot, and "link.txt" is not.
    const nbx::FileFacts facts = nbx::ReadFileFacts(link);
    EXPECT_EQ(facts.size, 10u);
    EXPECT_EQ(nbx::AttributeText(facts.attributes), "Символическая ссылка");
}

TEST_F(StatisticsDiskTest, ReadOnlyWhenTheUserMayNotWrite) {
    const fs::path path = Write("locked.txt", 1);
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The folder needs execute permission for other users, or the user switched to below could not
    // reach the file at all.
    fs::permissions(folder_, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
    // Root may write whatever the mode bits say, so the result means something only under a user
    // whom the bits bind.
    nbx::test::Unprivileged user;
    ASSERT_TRUE(user.Bound());
    EXPECT_EQ(RowsOf("", path.string())[14], "Только чтение");
}

TEST_F(StatisticsDiskTest, AFileThatIsGoneGivesTheSystemsErrorAndNoValues) {
    const fs::path path = folder_ / "gone.txt";
    // An exception of another type passes this catch and fails the test, so the type of the error
    // is checked along with its message, which must hold both the path and the reason.
    try {
        RowsOf("text", path.string());
        FAIL() << "no error";
    } catch (const nbx::FileError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(path.string()), std::string::npos) << message;
        EXPECT_NE(message.find("файл или папка не найдены"), std::string::npos) << message;
    }
}

}  // namespace
