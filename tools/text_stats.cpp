#include "tools/text_stats.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#include "platform/file_io.h"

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

// For the counter: bit 0 a word separator, bit 1 a blank or a tab.
constexpr std::uint8_t kSeparator = 1;
constexpr std::array<std::uint8_t, 256> kByteKind = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = static_cast<std::uint8_t>((kIsSeparator[c] ? kSeparator : 0) |
                                             (c == ' ' || c == '\t' ? 2 : 0));
    }
    return table;
}();

[[noreturn]] void ThrowOpenError(const std::filesystem::path& path, int error) {
    throw FileError("Не удалось открыть файл \"" + path.string() + "\": " + std::strerror(error));
}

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

void TextCounter::AddLinePart(std::string_view part, std::uint64_t position) {
    const auto size = static_cast<std::int64_t>(part.size());
    lineLength_ += size;
    // Indices count from the part's start; an open word from the part before
    // starts before it. Branch-free but for a new longest word, which is rare.
    std::int64_t start = -wordLength_;
    std::int64_t words = 0;
    std::int64_t separators = 0;
    std::int64_t blanks = 0;
    std::int64_t longest = counts_.longestWordLength;
    for (std::int64_t i = 0; i < size; ++i) {
        const std::uint8_t kind = kByteKind[static_cast<unsigned char>(part[i])];
        const bool separator = (kind & kSeparator) != 0;
        blanks += kind >> 1;
        separators += separator;
        const std::int64_t length = i - start;
        words += separator && length > 0;
        if (separator && length > longest) [[unlikely]] {
            longest = length;
            counts_.longestWordLength = length;
            if (static_cast<std::uint64_t>(length) <= keptWordLimit_) {
                const std::size_t from = static_cast<std::size_t>(std::max<std::int64_t>(start, 0));
                counts_.longestWord.assign(start < 0 ? word_ : std::string())
                    .append(part.substr(from, static_cast<std::size_t>(i) - from));
                longestWordPosition_.reset();
            } else {
                counts_.longestWord.clear();
                longestWordPosition_ =
                    start < 0 ? wordPosition_ : position + static_cast<std::uint64_t>(start);
            }
        }
        start = separator ? i + 1 : start;
    }
    counts_.words += words;
    counts_.wordLengths += size - separators;
    counts_.nonBlank += size - blanks;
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

void TextCounter::EndLine() {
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
    counts_.characters += lineLength_;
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

FileFacts ReadFileFacts(const std::filesystem::path& path) {
    FileFacts facts;
    // Not blocking: a FIFO opens at once, with or without a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        ThrowOpenError(path, errno);
    }
    struct stat info {};
    const int statResult = ::fstat(fd, &info);
    const int statError = errno;
    ::close(fd);
    if (statResult != 0) {
        ThrowOpenError(path, statError);
    }
    facts.size = static_cast<std::uint64_t>(info.st_size);
    facts.regular = S_ISREG(info.st_mode) || S_ISDIR(info.st_mode);
    facts.attributes.directory = S_ISDIR(info.st_mode);
    facts.attributes.readOnly = ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
    facts.attributes.hidden = path.filename().native().starts_with('.');
    struct stat link {};
    facts.attributes.symbolicLink = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    return facts;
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
        facts = ReadFileFacts(std::filesystem::path(fileName));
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
