#include "tools/text_stats.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <utility>

#include "platform/byte_permute.h"
#include "platform/file_io.h"

#ifdef NBX_BYTE_PERMUTE
#include <immintrin.h>
#endif

namespace nbx {
namespace {

constexpr std::string_view kWordSeparators = " !\"(),-./:;=[\\]";

constexpr std::array<bool, 256> MakeSeparators() {
    std::array<bool, 256> table{};
    for (const char c : kWordSeparators) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}

constexpr std::array<bool, 256> kIsSeparator = MakeSeparators();

// For the counter: a word separator, a blank or a tab, a CR or an LF.
constexpr std::uint8_t kSeparator = 1;
constexpr std::uint8_t kBlank = 2;
constexpr std::uint8_t kBreak = 4;
constexpr std::array<std::uint8_t, 256> kByteKind = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = static_cast<std::uint8_t>((kIsSeparator[c] ? kSeparator : 0) |
                                             (c == ' ' || c == '\t' ? kBlank : 0) |
                                             (c == '\r' || c == '\n' ? kBreak : 0));
    }
    return table;
}();

}  // namespace

bool IsWordSeparator(unsigned char byte) {
    return kIsSeparator[byte];
}

TextCounts CountText(const std::vector<std::string_view>& lines) {
    TextCounter counter;
    for (const std::string_view line : lines) {
        counter.AddLinePart(line);
        counter.EndLine();
    }
    return counter.Counts();
}

namespace {

// What one part adds to the counts. `start` is where the open word starts
// (negative when it began in an earlier part); `longer(start, end)` is called
// for each word longer than `longest`, which it raises.
struct PartTally {
    std::int64_t words = 0;
    std::int64_t separators = 0;
    std::int64_t blanks = 0;
};

template <class Longer>
void ScanBytes(const unsigned char* bytes, std::int64_t from, std::int64_t size,
               std::int64_t& start, std::int64_t& longest, PartTally& tally, Longer&& longer) {
    // In locals: stores through the references might change the bytes, as
    // far as the compiler knows, and would be made every turn.
    std::int64_t wordStart = start;
    std::int64_t most = longest;
    PartTally sum = tally;
    // Branch-free but for a new longest word, which is rare.
    for (std::int64_t i = from; i < size; ++i) {
        const std::uint8_t kind = kByteKind[bytes[i]];
        const bool separator = (kind & kSeparator) != 0;
        sum.blanks += kind >> 1 & 1;
        sum.separators += separator;
        const std::int64_t length = i - wordStart;
        sum.words += separator && length > 0;
        if (separator && length > most) [[unlikely]] {
            most = length;
            longer(wordStart, i);
        }
        wordStart = separator ? i + 1 : wordStart;
    }
    start = wordStart;
    longest = most;
    tally = sum;
}

// A text's bytes, line breaks included: `event(i, isBreak)` for each
// separator and each CR or LF.
template <class Event>
void ScanText(const unsigned char* bytes, std::int64_t from, std::int64_t size, PartTally& tally,
              std::int64_t& breaks, Event&& event) {
    PartTally sum = tally;
    std::int64_t breakCount = breaks;
    for (std::int64_t i = from; i < size; ++i) {
        const std::uint8_t kind = kByteKind[bytes[i]];
        sum.blanks += kind >> 1 & 1;
        sum.separators += kind & kSeparator;
        breakCount += kind >> 2;
        if ((kind & (kSeparator | kBreak)) != 0) {
            event(i, (kind & kBreak) != 0);
        }
    }
    tally = sum;
    breaks = breakCount;
}

#ifdef NBX_BYTE_PERMUTE
// 64 bytes a step: the kinds through two-table byte permutes, as the
// conversion library looks up its tables, then one turn per event.
template <class Event>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void ScanTextVbmi(const unsigned char* bytes,
                                                                         std::int64_t size,
                                                                         PartTally& tally,
                                                                         std::int64_t& breaks,
                                                                         Event&& event) {
    const __m512i t0 = _mm512_loadu_si512(kByteKind.data());
    const __m512i t1 = _mm512_loadu_si512(kByteKind.data() + 64);
    const __m512i t2 = _mm512_loadu_si512(kByteKind.data() + 128);
    const __m512i t3 = _mm512_loadu_si512(kByteKind.data() + 192);
    const __m512i separatorBit = _mm512_set1_epi8(kSeparator);
    const __m512i blankBit = _mm512_set1_epi8(kBlank);
    const __m512i breakBit = _mm512_set1_epi8(kBreak);
    std::int64_t base = 0;
    for (; base + 64 <= size; base += 64) {
        const __m512i chunk = _mm512_loadu_si512(bytes + base);
        const __m512i kinds = _mm512_mask_blend_epi8(_mm512_movepi8_mask(chunk),
                                                     _mm512_permutex2var_epi8(t0, chunk, t1),
                                                     _mm512_permutex2var_epi8(t2, chunk, t3));
        const std::uint64_t separators = _mm512_test_epi8_mask(kinds, separatorBit);
        const std::uint64_t lineBreaks = _mm512_test_epi8_mask(kinds, breakBit);
        tally.blanks += __builtin_popcountll(_mm512_test_epi8_mask(kinds, blankBit));
        tally.separators += __builtin_popcountll(separators);
        breaks += __builtin_popcountll(lineBreaks);
        for (std::uint64_t events = separators | lineBreaks; events != 0; events &= events - 1) {
            const int j = __builtin_ctzll(events);
            event(base + j, (lineBreaks >> j & 1) != 0);
        }
    }
    ScanText(bytes, base, size, tally, breaks, event);
}
#endif

}  // namespace

void TextCounter::AddLinePart(std::string_view part, std::uint64_t position) {
    const auto size = static_cast<std::int64_t>(part.size());
    lineLength_ += size;
    // Indices count from the part's start; an open word from the part before
    // starts before it.
    std::int64_t start = -wordLength_;
    std::int64_t longest = counts_.longestWordLength;
    PartTally tally;
    const auto longer = [&](std::int64_t wordStart, std::int64_t end) {
        const std::int64_t length = end - wordStart;
        counts_.longestWordLength = length;
        if (static_cast<std::uint64_t>(length) <= keptWordLimit_) {
            const std::size_t from = static_cast<std::size_t>(std::max<std::int64_t>(wordStart, 0));
            counts_.longestWord.assign(wordStart < 0 ? word_ : std::string())
                .append(part.substr(from, static_cast<std::size_t>(end) - from));
            longestWordPosition_.reset();
        } else {
            counts_.longestWord.clear();
            longestWordPosition_ =
                wordStart < 0 ? wordPosition_ : position + static_cast<std::uint64_t>(wordStart);
        }
    };
    ScanBytes(reinterpret_cast<const unsigned char*>(part.data()), 0, size, start, longest, tally,
              longer);
    counts_.words += tally.words;
    counts_.wordLengths += size - tally.separators;
    counts_.nonBlank += size - tally.blanks;
    // The word still open goes on in the next part, or ends with the line.
    const std::int64_t open = size - start;
    if (start >= 0) {
        word_.clear();
        wordPosition_ = position + static_cast<std::uint64_t>(start);
    }
    if (open > 0 && static_cast<std::uint64_t>(open) <= keptWordLimit_) {
        word_.append(part.substr(static_cast<std::size_t>(std::max<std::int64_t>(start, 0))));
    }
    wordLength_ = open;
}

void TextCounter::AddText(std::string_view text, std::uint64_t position) {
    const auto size = static_cast<std::int64_t>(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // As in AddLinePart, the open word and the open line may have begun earlier.
    std::int64_t wordStart = -wordLength_;
    std::int64_t lineStart = -lineLength_;
    PartTally tally;
    std::int64_t breaks = 0;
    std::int64_t words = 0;  // the scanners keep the tally in locals meanwhile
    const auto event = [&](std::int64_t i, bool isBreak) {
        const std::int64_t length = i - wordStart;
        if (length > 0) {
            ++words;
            if (length > counts_.longestWordLength) [[unlikely]] {
                counts_.longestWordLength = length;
                if (static_cast<std::uint64_t>(length) <= keptWordLimit_) {
                    const std::size_t from =
                        static_cast<std::size_t>(std::max<std::int64_t>(wordStart, 0));
                    counts_.longestWord.assign(wordStart < 0 ? word_ : std::string())
                        .append(text.substr(from, static_cast<std::size_t>(i) - from));
                    longestWordPosition_.reset();
                } else {
                    counts_.longestWord.clear();
                    longestWordPosition_ = wordStart < 0
                                               ? wordPosition_
                                               : position + static_cast<std::uint64_t>(wordStart);
                }
            }
        }
        wordStart = i + 1;
        if (!isBreak) {
            return;
        }
        // The LF of a CR LF: the line ended at the CR.
        const bool afterCr = i > 0 ? bytes[i - 1] == '\r' : afterCr_;
        if (!(bytes[i] == '\n' && afterCr)) {
            const std::int64_t lineLength = i - lineStart;
            ++counts_.lines;
            counts_.emptyLines += lineLength == 0;
            counts_.longestLine = std::max(counts_.longestLine, lineLength);
        }
        lineStart = i + 1;
    };
#ifdef NBX_BYTE_PERMUTE
    if (HasBytePermute()) {
        ScanTextVbmi(bytes, size, tally, breaks, event);
    } else {
        ScanText(bytes, 0, size, tally, breaks, event);
    }
#else
    ScanText(bytes, 0, size, tally, breaks, event);
#endif
    counts_.words += words;
    counts_.characters += size - breaks;
    counts_.wordLengths += size - breaks - tally.separators;
    counts_.nonBlank += size - breaks - tally.blanks;
    if (size > 0) {
        afterCr_ = bytes[size - 1] == '\r';
    }
    lineLength_ = size - lineStart;
    const std::int64_t open = size - wordStart;
    if (wordStart >= 0) {
        word_.clear();
        wordPosition_ = position + static_cast<std::uint64_t>(wordStart);
    }
    if (open > 0 && static_cast<std::uint64_t>(open) <= keptWordLimit_) {
        word_.append(text.substr(static_cast<std::size_t>(std::max<std::int64_t>(wordStart, 0))));
    }
    wordLength_ = open;
}

void TextCounter::FinishText() {
    if (lineLength_ > 0) {
        CloseLine();
    }
}

void TextCounter::EndLine() {
    counts_.characters += lineLength_;
    CloseLine();
}

void TextCounter::CloseLine() {
    if (wordLength_ > 0) {
        ++counts_.words;
        if (wordLength_ > counts_.longestWordLength) {
            counts_.longestWordLength = wordLength_;
            if (static_cast<std::uint64_t>(wordLength_) <= keptWordLimit_) {
                counts_.longestWord = word_;
                longestWordPosition_.reset();
            } else {
                counts_.longestWord.clear();
                longestWordPosition_ = wordPosition_;
            }
        }
        wordLength_ = 0;
    }
    word_.clear();
    ++counts_.lines;
    if (lineLength_ == 0) {
        ++counts_.emptyLines;
    }
    counts_.longestLine = std::max(counts_.longestLine, lineLength_);
    lineLength_ = 0;
}

std::string AttributeText(const FileAttributes& attributes) {
    std::string text;
    const std::pair<bool, const char*> bits[] = {
        {attributes.readOnly, "Read-only, "},
        {attributes.hidden, "Hidden, "},
        {attributes.system, "System, "},
        {attributes.volumeId, "VolumeID, "},
        {attributes.directory, "Directory, "},
        {attributes.archive, "Archive, "},
        {attributes.symbolicLink, "Symbolic link, "},
    };
    for (const auto& [set, name] : bits) {
        if (set) {
            text += name;
        }
    }
    if (!text.empty()) {
        text.resize(text.size() - 2);
    }
    return text;
}

std::string FileSizeText(std::uint64_t bytes, std::string_view decimalSeparator) {
    // to_chars, not printf: the C library's locale must not pick the separator.
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(bytes) / 1024.0,
                      std::chars_format::fixed, 2);
    std::string text(buffer, error == std::errc() ? end : buffer);
    const std::size_t point = text.find('.');
    if (point != std::string::npos) {
        text.replace(point, 1, decimalSeparator);
    }
    return text + " KB";
}

std::string FolderOf(std::string_view fileName, PathStyle style) {
    const std::string_view delimiters = style == PathStyle::kWindows ? "\\:" : "/";
    const char separator = style == PathStyle::kWindows ? '\\' : '/';
    const std::size_t last = fileName.find_last_of(delimiters);
    if (last == std::string_view::npos) {
        return {};
    }
    const bool keep = fileName[last] != separator || last == 0 ||
                      delimiters.find(fileName[last - 1]) != std::string_view::npos;
    return std::string(fileName.substr(0, keep ? last + 1 : last));
}

StatisticsRows ComputeStatistics(const std::vector<std::string_view>& lines,
                                 std::string_view fileName, std::string_view decimalSeparator) {
    return StatisticsOf(CountText(lines), fileName, decimalSeparator);
}

StatisticsRows StatisticsOf(const TextCounts& counts, std::string_view fileName,
                            std::string_view decimalSeparator) {
    FileFacts facts;
    std::string attributes = "None";
    if (fileName != kUntitled) {
        facts = ReadFileFacts(Utf8Path(fileName));
        attributes = AttributeText(facts.attributes);
    }

    StatisticsRows rows;
    rows[0] = std::to_string(2 * counts.lines + counts.characters);
    rows[1] = std::to_string(counts.characters);
    rows[2] = std::to_string(counts.nonBlank);
    rows[4] = std::to_string(counts.words);
    rows[5] = std::to_string(counts.words == 0 ? 0 : counts.wordLengths / counts.words);
    rows[6] = std::to_string(counts.longestWordLength) + " (" + counts.longestWord + ")";
    rows[8] = std::to_string(counts.lines);
    rows[9] = std::to_string(counts.emptyLines);
    rows[10] = std::to_string(counts.lines == 0 ? 0 : counts.characters / counts.lines);
    rows[11] = std::to_string(counts.longestLine);
    // A FIFO or a device has no size of its own: the text read from it counts.
    const std::uint64_t size =
        facts.regular ? facts.size
                      : static_cast<std::uint64_t>(2 * counts.lines + counts.characters);
    rows[13] = FileSizeText(size, decimalSeparator);
    rows[14] = std::move(attributes);
    rows[15] = fileName == kUntitled ? std::string() : FolderOf(fileName);
    return rows;
}

}  // namespace nbx
