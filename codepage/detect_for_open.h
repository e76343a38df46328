// The code page the editor takes a text for: when it opens a file, for "Авто" and for the
// code-page dialog's first choice. The thorough detector or the sampling rule, as the user set.
#pragma once

#include "codepage/detector.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nbx {

struct DetectOptions {
    // The thorough detector; otherwise the sampling rule with `step` and `length`.
    bool wholeText = true;
    std::int32_t step = 15000 / 300;
    std::int32_t length = 300;
    // False skips the UTF-16 and UTF-8 tests, as for the untitled document.
    bool unicodeTests = true;
};

// A text longer than this is judged by the letters of this many bytes of it, taken in
// pieces spread evenly from its start to its end; the UTF-16 and UTF-8 tests still read
// every byte. The detector is sure long before this much text (10 KiB already name every
// text of the evaluation), and the pieces cost opening a big file a few milliseconds.
inline constexpr std::size_t kLetterSampleBytes = std::size_t{512} << 10;
inline constexpr std::size_t kLetterSamplePieces = 16;

// The verdict on bytes in memory.
CodePageId DetectForOpen(std::string_view bytes, const DetectOptions& options);

// The verdict on the document's file. `fileName` is UTF-8; kUntitled is the untitled
// document, for which the Unicode tests are skipped (a file of that name is still judged if
// one exists). No file of that name gives kWin1251. A file that exists but cannot be read
// throws FileError (from platform/file_io.h); nothing stays open.
CodePageId GetFileEnc(const std::string& fileName, const DetectOptions& options);

}  // namespace nbx
