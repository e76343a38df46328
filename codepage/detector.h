// Names the code page a Russian text file was written in, from samples of its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nbx {

// The program's code-page numbers; the values are shared by the commands, the code-page dialog
// and the settings.
enum CodePageId : int { kWin1251 = 1, kCp866 = 2, kKoi8r = 3, kUnicode = 4, kUtf8 = 5 };

// The code-page dialog's answer: the chosen CodePageId less one, or none.
inline constexpr std::uint8_t kChosenWin1251 = kWin1251 - 1;
inline constexpr std::uint8_t kChosenCp866 = kCp866 - 1;
inline constexpr std::uint8_t kChosenKoi8r = kKoi8r - 1;
inline constexpr std::uint8_t kChosenUnicode = kUnicode - 1;
inline constexpr std::uint8_t kChosenUtf8 = kUtf8 - 1;
inline constexpr std::uint8_t kNoChoice = 255;

// How many sampled bytes looked like the Russian letters of each 8-bit code page.
struct CodePageCounts {
    int dos = 0;
    int win = 0;
    int koi = 0;

    bool operator==(const CodePageCounts&) const = default;
};

// The text that is sampled: `content` up to its first zero byte, split into lines at CR, LF or
// CR LF (LF CR is two breaks with an empty line between), joined again with CR LF, with a CR LF
// after the last line too. Empty content (or content starting with a zero byte) has no lines and
// gives ""; content that is one break alone ("\n", "\r", "\r\n") is one empty line and gives
// "\r\n". Linear in the size of the content.
std::string ExaminedText(std::string_view content);

// Samples `examined` in `step` parts that start every `step` bytes and are `length` bytes long
// (1-based position part * step + i, i = 1..length); sampling ends altogether at the first
// position past the end. A byte sampled k times counts k times. Nothing is sampled when `step`
// or `length` is 0 or less. Each count stops at INT_MAX. The work is linear in the part of the
// text the samples reach, never step * length.
CodePageCounts CountCodePageBytes(std::string_view examined, std::int32_t step,
                                  std::int32_t length);

// The verdict: UTF-16 first, then Windows-1251 when win - dos - koi is 0, else the largest
// count, KOI8-R winning ties over code page 866 and both winning over Windows-1251.
CodePageId DecideCodePage(bool utf16, const CodePageCounts& counts);

// The whole detection on bytes in memory; `runUnicodeTests` says whether the UTF-16 test and
// then the UTF-8 test (valid UTF-8 with a character of more than one byte) may
// overrule the counts.
CodePageId DetectCodePage(std::string_view content, bool runUnicodeTests, std::int32_t step,
                          std::int32_t length);

}  // namespace nbx
