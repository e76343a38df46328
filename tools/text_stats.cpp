#include "tools/text_stats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <utility>

#include "platform/file_io.h"
#include "platform/line_breaks.h"

#ifdef NBX_X86_VECTORS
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

// The kinds of 64 bytes of a text as masks, bit j for byte j, with their
// counts: taken where the vector code may count bits in one instruction.
struct KindMasks {
    std::uint64_t separators = 0;
    std::uint64_t blanks = 0;
    std::uint64_t breaks = 0;
    int separatorCount = 0;
    int blankCount = 0;
    int breakCount = 0;
    // The separators and breaks whose byte before is neither, the first byte
    // counted as if the byte before were part of a word.
    int wordEnds = 0;
};

// The set bits of `bits`. Without POPCNT std::popcount is a call into the
// compiler's library, which costs the portable path more than the sums of
// bit pairs, nibbles and bytes.
template <bool kPortable>
[[gnu::always_inline]] inline int BitCount(std::uint64_t bits) {
    if constexpr (kPortable) {
        bits -= bits >> 1 & 0x5555555555555555u;
        bits = (bits & 0x3333333333333333u) + (bits >> 2 & 0x3333333333333333u);
        bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
        return static_cast<int>(bits * 0x0101010101010101u >> 56);
    } else {
        return std::popcount(bits);
    }
}

template <bool kPortable = false>
[[gnu::always_inline]] inline KindMasks Counted(KindMasks masks) {
    masks.separatorCount = BitCount<kPortable>(masks.separators);
    masks.blankCount = BitCount<kPortable>(masks.blanks);
    masks.breakCount = BitCount<kPortable>(masks.breaks);
    const std::uint64_t events = masks.separators | masks.breaks;
    masks.wordEnds = BitCount<kPortable>(events & ~(events << 1));
    return masks;
}

// Without vectors: the table, and shifts instead of branches.
KindMasks ClassifyPortable(const unsigned char* bytes, std::size_t size) {
    KindMasks masks;
    for (std::size_t j = 0; j < size; ++j) {
        const std::uint64_t kind = kByteKind[bytes[j]];
        masks.separators |= (kind & kSeparator) << j;
        masks.blanks |= (kind >> 1 & 1) << j;
        masks.breaks |= (kind >> 2) << j;
    }
    return Counted<true>(masks);
}

// Bit j of the result is bit 0 of byte j of `bytes`: the multiplication
// moves byte j's bit to bit 56 + j, and no two of them meet or carry.
std::uint64_t LowBitOfEachByte(std::uint64_t bytes) {
    return (bytes & 0x0101010101010101u) * 0x0102040810204080u >> 56;
}

// The same for a whole step: eight kinds a word, each kind's bits of a word
// gathered by one multiplication.
KindMasks ClassifyPortable64(const unsigned char* bytes) {
    KindMasks masks;
    for (int word = 0; word < 8; ++word) {
        std::uint64_t kinds = 0;
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) {
            kinds |= std::uint64_t{kByteKind[bytes[8 * word + j]]} << (8 * j);
        }
        masks.separators |= LowBitOfEachByte(kinds) << (8 * word);
        masks.blanks |= LowBitOfEachByte(kinds >> 1) << (8 * word);
        masks.breaks |= LowBitOfEachByte(kinds >> 2) << (8 * word);
    }
    return Counted<true>(masks);
}

#ifdef NBX_X86_VECTORS
// Every kind lies in the ASCII half, so a byte's kind is the AND of what its
// low nibble and its high nibble allow: one bit for each pair of a kind and a
// high nibble that has bytes of that kind. Two byte shuffles look both up.
struct NibbleTables {
    std::array<std::uint8_t, 16> low{};
    std::array<std::uint8_t, 16> high{};
    std::array<std::uint8_t, 3> kindBits{};  // separator, blank, break
};

constexpr NibbleTables MakeNibbleTables() {
    NibbleTables tables;
    int next = 0;
    for (int kind = 0; kind < 3; ++kind) {
        for (int high = 0; high < 16; ++high) {
            bool used = false;
            for (int low = 0; low < 16; ++low) {
                if ((kByteKind[high * 16 + low] >> kind & 1) != 0) {
                    used = true;
                }
            }
            if (!used) {
                continue;
            }
            if (next == 8) {
                throw "the byte kinds need more than eight nibble bits";
            }
            const auto bit = static_cast<std::uint8_t>(1u << next++);
            tables.high[high] |= bit;
            tables.kindBits[kind] |= bit;
            for (int low = 0; low < 16; ++low) {
                if ((kByteKind[high * 16 + low] >> kind & 1) != 0) {
                    tables.low[low] |= bit;
                }
            }
        }
    }
    return tables;
}

constexpr NibbleTables kNibbles = MakeNibbleTables();

__attribute__((target("ssse3,popcnt"))) KindMasks ClassifySsse3(const unsigned char* bytes) {
    const __m128i lowTable = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNibbles.low.data()));
    const __m128i highTable =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNibbles.high.data()));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i zero = _mm_setzero_si128();
    KindMasks masks;
    for (int part = 0; part < 4; ++part) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        const __m128i kinds = _mm_and_si128(
            _mm_shuffle_epi8(lowTable, _mm_and_si128(chunk, nibble)),
            _mm_shuffle_epi8(highTable, _mm_and_si128(_mm_srli_epi16(chunk, 4), nibble)));
        std::uint64_t* const targets[] = {&masks.separators, &masks.blanks, &masks.breaks};
        for (int kind = 0; kind < 3; ++kind) {
            const __m128i bits = _mm_set1_epi8(static_cast<char>(kNibbles.kindBits[kind]));
            const int none = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(kinds, bits), zero));
            *targets[kind] |= static_cast<std::uint64_t>(~none & 0xFFFF) << (16 * part);
        }
    }
    return Counted(masks);
}

__attribute__((target("avx2,popcnt"))) KindMasks ClassifyAvx2(const unsigned char* bytes) {
    const __m256i lowTable = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNibbles.low.data())));
    const __m256i highTable = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNibbles.high.data())));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i zero = _mm256_setzero_si256();
    KindMasks masks;
    for (int part = 0; part < 2; ++part) {
        const __m256i chunk =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32 * part));
        const __m256i kinds = _mm256_and_si256(
            _mm256_shuffle_epi8(lowTable, _mm256_and_si256(chunk, nibble)),
            _mm256_shuffle_epi8(highTable, _mm256_and_si256(_mm256_srli_epi16(chunk, 4), nibble)));
        std::uint64_t* const targets[] = {&masks.separators, &masks.blanks, &masks.breaks};
        for (int kind = 0; kind < 3; ++kind) {
            const __m256i bits = _mm256_set1_epi8(static_cast<char>(kNibbles.kindBits[kind]));
            const auto none = static_cast<std::uint32_t>(
                _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(kinds, bits), zero)));
            *targets[kind] |= static_cast<std::uint64_t>(~none) << (32 * part);
        }
    }
    return Counted(masks);
}

// The kinds through two-table byte permutes, as the conversion library
// looks up its tables.
__attribute__((target("avx512f,avx512bw,avx512vbmi,popcnt"))) KindMasks ClassifyAvx512(
    const unsigned char* bytes) {
    const __m512i t0 = _mm512_loadu_si512(kByteKind.data());
    const __m512i t1 = _mm512_loadu_si512(kByteKind.data() + 64);
    const __m512i chunk = _mm512_loadu_si512(bytes);
    // The upper half has no kind: those bytes look up zero.
    const __m512i kinds =
        _mm512_maskz_permutex2var_epi8(~_mm512_movepi8_mask(chunk), t0, chunk, t1);
    KindMasks masks;
    masks.separators = _mm512_test_epi8_mask(kinds, _mm512_set1_epi8(kSeparator));
    masks.blanks = _mm512_test_epi8_mask(kinds, _mm512_set1_epi8(kBlank));
    masks.breaks = _mm512_test_epi8_mask(kinds, _mm512_set1_epi8(kBreak));
    return Counted(masks);
}
#endif

KindMasks Classify(VectorPath path, const unsigned char* bytes) {
    switch (path) {
#ifdef NBX_X86_VECTORS
        case VectorPath::kAvx512:
            return ClassifyAvx512(bytes);
        case VectorPath::kAvx2:
            return ClassifyAvx2(bytes);
        case VectorPath::kSsse3:
            return ClassifySsse3(bytes);
#endif
        default:
            return ClassifyPortable64(bytes);
    }
}

// Whether `bits` has `length` (1 to 64) set bits in a row.
bool HasRun(std::uint64_t bits, int length) {
    int run = 1;
    while (bits != 0 && run < length) {
        const int step = std::min(run, length - run);
        bits &= bits >> step;
        run += step;
    }
    return bits != 0;
}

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

void TextCounter::AddText(std::string_view text, std::uint64_t position, VectorPath path) {
    const auto size = static_cast<std::int64_t>(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // As in AddLinePart, the open word and the open line may have begun earlier.
    std::int64_t wordStart = -wordLength_;
    std::int64_t lineStart = -lineLength_;
    std::int64_t separators = 0;
    std::int64_t blanks = 0;
    std::int64_t breaks = 0;
    std::int64_t words = 0;
    const auto wordEnd = [&](std::int64_t i) {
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
    };
    const auto lineEnd = [&](std::int64_t i) {
        if (!IsLfOfCrLf(text.data(), static_cast<std::size_t>(i), afterCr_)) {
            const std::int64_t lineLength = i - lineStart;
            ++counts_.lines;
            ++counts_.lineBreaks;
            counts_.emptyLines += lineLength == 0;
            counts_.longestLine = std::max(counts_.longestLine, lineLength);
        }
        lineStart = i + 1;
    };
    // 64 bytes a step, the last ones fewer; words are counted from the masks
    // unless one of them may be the longest so far, which is rare.
    for (std::int64_t base = 0; base < size; base += 64) {
        const std::int64_t length = std::min<std::int64_t>(size - base, 64);
        const KindMasks masks =
            length == 64 ? Classify(path, bytes + base) : ClassifyPortable(bytes + base, length);
        separators += masks.separatorCount;
        blanks += masks.blankCount;
        breaks += masks.breakCount;
        const std::uint64_t events = masks.separators | masks.breaks;
        if (events == 0) {
            continue;
        }
        const int first = std::countr_zero(events);
        const int last = 63 - std::countl_zero(events);
        const std::int64_t longest = counts_.longestWordLength;
        // The first word may have begun before this step; the others lie
        // between two of its events.
        bool mayBeLongest = base + first - wordStart > longest;
        if (!mayBeLongest && longest < 62) {
            const std::uint64_t inner =
                ~events & ((std::uint64_t{1} << last) - 1) & ~((std::uint64_t{2} << first) - 1);
            mayBeLongest = HasRun(inner, static_cast<int>(longest) + 1);
        }
        if (mayBeLongest) {
            for (std::uint64_t left = events; left != 0; left &= left - 1) {
                const int j = std::countr_zero(left);
                wordEnd(base + j);
                if ((masks.breaks >> j & 1) != 0) {
                    lineEnd(base + j);
                }
            }
            continue;
        }
        // The first byte is no end of a word when the byte before ended one.
        words += masks.wordEnds - ((events & 1) != 0 && wordStart == base ? 1 : 0);
        wordStart = base + last + 1;
        for (std::uint64_t left = masks.breaks; left != 0; left &= left - 1) {
            lineEnd(base + std::countr_zero(left));
        }
    }
    counts_.words += words;
    counts_.lineBreakBytes += breaks;
    counts_.characters += size - breaks;
    counts_.wordLengths += size - breaks - separators;
    counts_.nonBlank += size - breaks - blanks;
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
        {attributes.readOnly, "Только чтение, "},
        {attributes.hidden, "Скрытый, "},
        {attributes.system, "Системный, "},
        {attributes.volumeId, "Метка тома, "},
        {attributes.directory, "Папка, "},
        {attributes.archive, "Архивный, "},
        {attributes.symbolicLink, "Символическая ссылка, "},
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

std::string_view BytesWord(std::uint64_t count) {
    const std::uint64_t lastTwo = count % 100;
    const std::uint64_t last = count % 10;
    return last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14) ? "байта" : "байт";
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
    return text + " КБ (" + std::to_string(bytes) + " " + std::string(BytesWord(bytes)) + ")";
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

StatisticsRows ComputeStatistics(std::string_view text, std::string_view fileName,
                                 std::string_view decimalSeparator,
                                 std::optional<int> lineBreakSize) {
    TextCounter counter;
    counter.AddText(text, 0);
    counter.FinishText();
    return StatisticsOf(counter.Counts(), fileName, decimalSeparator, lineBreakSize);
}

StatisticsRows StatisticsOf(const TextCounts& counts, std::string_view fileName,
                            std::string_view decimalSeparator, std::optional<int> lineBreakSize) {
    FileFacts facts;
    std::string attributes = "Нет";
    if (fileName != kUntitled) {
        facts = ReadFileFacts(Utf8Path(fileName));
        attributes = AttributeText(facts.attributes);
    }

    StatisticsRows rows;
    const std::int64_t breakBytes =
        lineBreakSize ? counts.lineBreaks * *lineBreakSize : counts.lineBreakBytes;
    rows[0] = std::to_string(counts.characters + breakBytes);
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
                      : static_cast<std::uint64_t>(counts.characters + counts.lineBreakBytes);
    rows[13] = FileSizeText(size, decimalSeparator);
    rows[14] = std::move(attributes);
    rows[15] = fileName == kUntitled ? std::string() : FolderOf(fileName);
    return rows;
}

}  // namespace nbx
