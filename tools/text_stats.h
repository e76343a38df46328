// The statistics window's values: counts of characters, words and lines of
// the editor's text, and size, attributes and folder of the document's file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/untitled.h"
#include "platform/vector_path.h"

namespace nbx {

// The characters that end a word: blank ! " ( ) , - . / : ; = [ \ ]. Tab,
// apostrophe, "?" and everything else belong to words.
bool IsWordSeparator(unsigned char byte);

struct TextCounts {
    std::int64_t characters = 0;  // all line lengths, line breaks not counted
    std::int64_t nonBlank = 0;    // characters other than blank and tab
    std::int64_t words = 0;
    std::int64_t wordLengths = 0;  // total length of the words
    std::int64_t longestWordLength = 0;
    std::string longestWord;  // the first word of that length
    std::int64_t lines = 0;
    std::int64_t emptyLines = 0;
    std::int64_t longestLine = 0;
    // Counted by AddText only, which sees the breaks: how many there are,
    // and their bytes (2 for a CR LF, 1 for a lone CR or LF).
    std::int64_t lineBreaks = 0;
    std::int64_t lineBreakBytes = 0;
};

// Counts the lines as SplitLines gives them.
TextCounts CountText(const std::vector<std::string_view>& lines);

// CountText fed piece by piece, for a text too big to hold: the parts of a
// line, then its end. A word longer than `keptWordLimit` bytes is not copied;
// LongestWordPosition then tells where it starts, counted as the caller
// counted the positions of the parts.
class TextCounter {
  public:
    explicit TextCounter(std::size_t keptWordLimit = SIZE_MAX) : keptWordLimit_(keptWordLimit) {}

    void AddLinePart(std::string_view part, std::uint64_t position = 0);
    void EndLine();
    // Or the text itself, line breaks included, split as SplitLines splits
    // it (a CR LF may be cut between two calls); FinishText after the last.
    // `path` is for the tests that compare the vector paths.
    void AddText(std::string_view text, std::uint64_t position,
                 VectorPath path = ActiveVectorPath());
    void FinishText();
    // The counts of the lines ended so far.
    const TextCounts& Counts() const { return counts_; }
    // Set when the longest word was too long to keep.
    std::optional<std::uint64_t> LongestWordPosition() const { return longestWordPosition_; }

  private:
    // The end of the open word and the open line, its characters counted.
    void CloseLine();

    std::size_t keptWordLimit_;
    TextCounts counts_;
    std::int64_t lineLength_ = 0;
    // The word still open at the end of the last part: its length, where it
    // starts, and its bytes while it is short enough to keep.
    std::int64_t wordLength_ = 0;
    std::uint64_t wordPosition_ = 0;
    std::string word_;
    std::optional<std::uint64_t> longestWordPosition_;
    bool afterCr_ = false;
};

// File attributes as the window names them. On Windows the file's own; on
// Linux: read-only when the user may not write the file, hidden when its
// name starts with "."; system, volume id and archive are never set there.
struct FileAttributes {
    bool readOnly = false;
    bool hidden = false;
    bool system = false;
    bool volumeId = false;
    bool directory = false;
    bool archive = false;
    bool symbolicLink = false;
};

// "Только чтение, Скрытый, ..." in the fixed order; empty when none is set.
std::string AttributeText(const FileAttributes& attributes);

struct FileFacts {
    std::uint64_t size = 0;  // bytes on disk
    bool regular = true;     // a plain file, not a FIFO or a device
    FileAttributes attributes;
};

// Opens the file read-only for its size, then reads its attributes. Throws
// FileError (with the system's text) when the file cannot be opened.
FileFacts ReadFileFacts(const std::filesystem::path& path);

// The size in KB with two decimals and `decimalSeparator`, and in bytes:
// 1536 bytes and "," give "1,50 КБ (1536 байт)".
std::string FileSizeText(std::uint64_t bytes, std::string_view decimalSeparator);

// "байт", "байта" as Russian counts them: 1 байт, 2 байта, 5 байт, 21 байт.
std::string_view BytesWord(std::uint64_t count);

// How a file name is split into folders. Windows: "\" and the drive's ":".
enum class PathStyle { kPosix, kWindows };
#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::kWindows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::kPosix;
#endif

// The folder of a file name: up to its last separator, which is dropped
// unless it is the root's ("/", "C:\") or follows another one.
std::string FolderOf(std::string_view fileName, PathStyle style = kNativePathStyle);

// The sixteen rows of the window's second column. Rows 3, 7 and 12 never
// have a value. Row 6 holds the word as Windows-1251 bytes, row 15 the
// folder as bytes of `fileName`; the rest is UTF-8.
using StatisticsRows = std::array<std::string, 16>;
inline constexpr std::array<int, 13> kStatisticsValueRows = {0, 1,  2,  4,  5,  6, 8,
                                                             9, 10, 11, 13, 14, 15};
// What the window's first column names each row.
inline constexpr std::array<std::string_view, 16> kStatisticsCaptions = {
    "Символов всего",
    "Символов без переводов строк",
    "Без пробелов, табов и переводов",
    "",
    "Всего слов",
    "Средняя длина слова",
    "Макс. длина слова",
    "",
    "Строк",
    "Пустых строк",
    "Средняя длина строки",
    "Макс. длина строки",
    "",
    "Размер файла",
    "Атрибуты",
    "Путь",
};

// Every value of the window for the counts of a text (TextCounter::AddText)
// and the document's file name (kUntitled for none). Throws FileError when
// the file cannot be opened; the window then shows no values at all. Row 0
// counts each line break of the text as `lineBreakSize` characters (what
// the document's line ends take in its file), or, without it, as the text
// holds it.
StatisticsRows StatisticsOf(const TextCounts& counts, std::string_view fileName,
                            std::string_view decimalSeparator,
                            std::optional<int> lineBreakSize = std::nullopt);
// The same for a whole text.
StatisticsRows ComputeStatistics(std::string_view text, std::string_view fileName,
                                 std::string_view decimalSeparator,
                                 std::optional<int> lineBreakSize = std::nullopt);

}  // namespace nbx
