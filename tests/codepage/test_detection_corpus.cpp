// The detector on real text of several shapes. Each file of corpus/ is named
// for its right answer ("koi8r-letter.txt"); one test per file. Where the
// sampling rule is known to answer otherwise, the table below says what it
// answers and why.
#include "codepage/detect_for_open.h"

#include "tests/codepage/detection_corpus.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Runs the sampling rule over each text in the corpus and compares its answer with the one the
// file name gives. CorpusFiles supplies the names, one test each, and ExpectedFromName reads the
// right answer from the prefix. A name listed in kKnownFailures must give the wrong answer
// recorded there; any other must give the right one.
constexpr std::int32_t kStep = 15000 / 300;
// The step is 15000 / 300 = 50. Both values are passed to GetFileEnc explicitly, so the recorded
// answers do not depend on its defaults.
constexpr std::int32_t kLength = 300;

struct KnownFailure {
    nbx::CodePageId answer;
    const char* reason;
};

// The key is the full file name with its extension.
const std::map<std::string, KnownFailure> kKnownFailures = {
    {"cp866-box-table.txt",
     {nbx::kKoi8r, "the box characters of CP866 count as letters of KOI8-R"}},
    {"cp866-double-frame.txt",
     {nbx::kKoi8r, "the box characters of CP866 count as letters of KOI8-R"}},
    {"koi8r-capitals-after-code.txt",
     {nbx::kWin1251, "the capitals of KOI8-R lie where Windows-1251 has its small letters"}},
    {"koi8r-keymap-capitals.txt",
     {nbx::kWin1251, "the capitals of KOI8-R lie where Windows-1251 has its small letters"}},
    {"koi8r-short-upper-case.txt",
     {nbx::kWin1251, "the capitals of KOI8-R lie where Windows-1251 has its small letters"}},
    {"koi8r-russian-late.txt",
     {nbx::kWin1251, "the Russian text starts past the last sampled byte (2750)"}},
    {"win1251-capitals-after-code.txt",
     {nbx::kKoi8r, "the capitals of Windows-1251 lie where KOI8-R has its small letters"}},
    {"win1251-keymap-capitals.txt",
     {nbx::kKoi8r, "the capitals of Windows-1251 lie where KOI8-R has its small letters"}},
    {"win1251-upper-case.txt",
     {nbx::kKoi8r, "the capitals of Windows-1251 lie where KOI8-R has its small letters"}},
    {"koi8r-upper-case.txt",
     {nbx::kWin1251, "the capitals of KOI8-R lie where Windows-1251 has its small letters"}},
};

class DetectionCorpusTest : public ::testing::TestWithParam<std::string> {};

TEST_P(DetectionCorpusTest, NamesTheCodePage) {
    const std::string& name = GetParam();
    const auto expected = nbx::test::ExpectedFromName(name);
    // Stops the test here, because `expected` is dereferenced below.
    ASSERT_TRUE(expected) << name << " names no answer";
    const nbx::CodePageId answer =
        nbx::GetFileEnc(nbx::test::CorpusPath(name).string(),
                        {.wholeText = false, .step = kStep, .length = kLength});
    if (const auto known = kKnownFailures.find(name); known != kKnownFailures.end()) {
        EXPECT_EQ(answer, known->second.answer) << "known failure: " << known->second.reason;
        // An entry whose answer is the right one fails here, so the table cannot list a file that
        // the rule gets right.
        EXPECT_NE(answer, *expected);
    } else {
        EXPECT_EQ(answer, *expected);
    }
}

// CorpusTestName turns hyphens into underscores because a test name may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Corpus, DetectionCorpusTest, ::testing::ValuesIn(nbx::test::CorpusFiles()),
                         [](const auto& info) { return nbx::test::CorpusTestName(info.param); });

}  // namespace
