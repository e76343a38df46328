/*
 * Chooses between the sampling rule and a detector that is fed in stages. The Unicode tests run
 * first and can settle the answer, so letters are fed only when they do not. GetFileEnc supplies a
 * file's bytes to the same decision.
 */
#include "codepage/detect_for_open.h"

#include "codepage/thorough_detector.h"
#include "platform/file_io.h"
#include "platform/untitled.h"

#include <filesystem>

namespace nbx {

CodePageId DetectForOpen(std::string_view bytes, const DetectOptions& options) {
    if (!options.wholeText) {
        return DetectCodePage(bytes, options.unicodeTests, options.step, options.length);
    }
    ThoroughDetector detector(bytes.size());
    if (options.unicodeTests) {
        detector.FeedUnicodeTests(bytes);
        // Fed no letters, the detector names only UTF-16 and UTF-8, which letters do not
        // change.
        if (const CodePageId unicode = detector.Result(); unicode == kUnicode || unicode == kUtf8) {
            return unicode;
        }
    }
    if (bytes.size() <= kLetterSampleBytes) {
        detector.FeedLetters(bytes);
        return detector.Result();
    }
    constexpr std::size_t kPiece = kLetterSampleBytes / kLetterSamplePieces;
    const std::size_t room = bytes.size() - kPiece;
    for (std::size_t i = 0; i < kLetterSamplePieces; ++i) {
        // Multiplying before dividing puts the last piece exactly at the end. For 1048576 bytes a
        // piece is 32768 and `room` 1015808, so the pieces start at 0, 67720 and so on up to
        // 1015808.
        detector.FeedLetters(bytes.substr(room * i / (kLetterSamplePieces - 1), kPiece));
        // The cut words of two pieces do not make one.
        detector.FeedLetters("\n");
    }
    return detector.Result();
}

CodePageId GetFileEnc(const std::string& fileName, const DetectOptions& options) {
    const std::filesystem::path path(std::u8string(fileName.begin(), fileName.end()));
    if (!FileExists(path)) {
        return kWin1251;
    }
    DetectOptions asked = options;
    asked.unicodeTests = options.unicodeTests && fileName != kUntitled;
    return DetectForOpen(ReadWholeFile(path), asked);
}

}  // namespace nbx
