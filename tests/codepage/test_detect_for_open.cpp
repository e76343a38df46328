// The verdict the editor acts on: the option's two detectors, and a big text judged by pieces
// of its letters while the Unicode tests read all of it.
#include "codepage/detect_for_open.h"

#include "codepage/thorough_detector.h"
#include "tests/support/iconv_text.h"
#include "tests/support/russian_sample.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using nbx::DetectForOpen;
using nbx::DetectOptions;

const DetectOptions kWholeText{};
const DetectOptions kSamplingRule{.wholeText = false};

std::string In(const char* encoding, const std::string& utf8) {
    return nbx::test::Iconv("UTF-8", encoding, utf8);
}

// `fill` repeated to more than the letters' sample, then `tail`.
std::string Big(const std::string& fill, const std::string& tail = "") {
    std::string text;
    while (text.size() <= 3 * nbx::kLetterSampleBytes) {
        text += fill;
    }
    return text + tail;
}

TEST(DetectForOpenTest, TheOptionChoosesTheDetector) {
    const std::string capitals = In("CP1251", "ГЛАВА ПЕРВАЯ. ДОМ НА ОКРАИНЕ\r\n");
    EXPECT_EQ(DetectForOpen(capitals, kWholeText), nbx::kWin1251);
    EXPECT_EQ(DetectForOpen(capitals, kSamplingRule), nbx::kKoi8r);
    for (const DetectOptions& options : {kWholeText, kSamplingRule}) {
        EXPECT_EQ(DetectForOpen(In("KOI8-R", nbx::test::kRussianParagraph), options), nbx::kKoi8r);
        EXPECT_EQ(DetectForOpen(nbx::test::kRussianParagraph, options), nbx::kUtf8);
        EXPECT_EQ(DetectForOpen("", options), nbx::kWin1251);
    }
}

TEST(DetectForOpenTest, WithoutTheUnicodeTestsTheLettersDecide) {
    DetectOptions untitled;
    untitled.unicodeTests = false;
    EXPECT_NE(DetectForOpen(nbx::test::kRussianParagraph, untitled), nbx::kUtf8);
    EXPECT_EQ(DetectForOpen(In("UTF-16LE", "Привет, мир"), untitled), nbx::kWin1251);
    EXPECT_EQ(DetectForOpen(In("CP866", "Привет, мир"), untitled), nbx::kCp866);
}

TEST(DetectForOpenTest, SmallTextGetsTheAnswerOfTheWholeDetector) {
    // What norbix-tool detect --thorough says, since it feeds the same detector.
    const std::string chinese = "\xFF\xFE" + In("UTF-16LE", "\u4E2D\u6587\u6587\u672C");
    for (const std::string& text :
         {chinese, In("CP866", "│ Итого │ 12 │"), In("KOI8-R", "ВНИМАНИЕ"), std::string("ascii")}) {
        nbx::ThoroughDetector whole;
        whole.Feed(text);
        EXPECT_EQ(DetectForOpen(text, kWholeText), whole.Result());
    }
    EXPECT_EQ(DetectForOpen(chinese, kWholeText), nbx::kUnicode);
}

TEST(DetectForOpenTest, BigTextIsJudgedByPiecesFromStartToEnd) {
    const std::string latin = "The quick brown fox jumps over the lazy dog.\r\n";
    const std::string koi = In("KOI8-R", nbx::test::kRussianParagraph);
    // The Russian only past the first pieces, and only near the end.
    EXPECT_EQ(DetectForOpen(Big(latin, koi + koi + koi), kWholeText), nbx::kKoi8r);
    EXPECT_EQ(DetectForOpen(Big(In("CP1251", "ПРИВЕТ, МИР!\r\n")), kWholeText), nbx::kWin1251);
}

TEST(DetectForOpenTest, BigTextStillHasEveryByteReadByTheUnicodeTests) {
    const std::string latin = "plain text line\r\n";
    EXPECT_EQ(DetectForOpen(Big(latin, "ёлка\r\n"), kWholeText), nbx::kUtf8);
    EXPECT_EQ(DetectForOpen(Big(nbx::test::kRussianParagraph), kWholeText), nbx::kUtf8);
    // One byte that is no UTF-8, at the very end, makes it 8-bit text.
    const std::string broken = Big(nbx::test::kRussianParagraph, "\xFF");
    EXPECT_NE(DetectForOpen(broken, kWholeText), nbx::kUtf8);
}

}  // namespace
