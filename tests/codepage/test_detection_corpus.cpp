// The detector on real text of several shapes. Each file of corpus/ is named
// for its right answer ("koi8r-letter.txt"); one test per file. Where the
// sampling rule is known to answer otherwise, the table below says what it
// answers and why.
#include "codepage/detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kStep = 15000 / 300;
constexpr std::int32_t kLength = 300;

struct KnownFailure {
    nbx::CodePageId answer;
    const char* reason;
};

const std::map<std::string, KnownFailure> kKnownFailures = {
    {"cp866-box-table.txt",
     {nbx::kKoi8r, "the box characters of CP866 count as letters of KOI8-R"}},
    {"win1251-upper-case.txt",
     {nbx::kKoi8r, "the capitals of Windows-1251 lie where KOI8-R has its small letters"}},
    {"koi8r-upper-case.txt",
     {nbx::kWin1251, "the capitals of KOI8-R lie where Windows-1251 has its small letters"}},
};

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(NORBIX_DETECTION_CORPUS)) {
        if (entry.path().extension() == ".txt") {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

nbx::CodePageId ExpectedFromName(const std::string& name) {
    const std::map<std::string, nbx::CodePageId> prefixes = {
        {"win1251", nbx::kWin1251}, {"cp866", nbx::kCp866}, {"koi8r", nbx::kKoi8r},
        {"utf16", nbx::kUnicode},   {"utf8", nbx::kUtf8},
    };
    const auto found = prefixes.find(name.substr(0, name.find('-')));
    EXPECT_NE(found, prefixes.end()) << name << " names no answer";
    return found == prefixes.end() ? nbx::kWin1251 : found->second;
}

class DetectionCorpusTest : public ::testing::TestWithParam<std::string> {};

TEST_P(DetectionCorpusTest, NamesTheCodePage) {
    const std::string& name = GetParam();
    const fs::path path = fs::path(NORBIX_DETECTION_CORPUS) / name;
    const nbx::CodePageId answer = nbx::GetFileEnc(path.string(), kStep, kLength);
    if (const auto known = kKnownFailures.find(name); known != kKnownFailures.end()) {
        EXPECT_EQ(answer, known->second.answer) << "known failure: " << known->second.reason;
        EXPECT_NE(answer, ExpectedFromName(name));
    } else {
        EXPECT_EQ(answer, ExpectedFromName(name));
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, DetectionCorpusTest, ::testing::ValuesIn(CorpusFiles()),
                         [](const auto& info) {
                             std::string name = info.param.substr(0, info.param.rfind('.'));
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
