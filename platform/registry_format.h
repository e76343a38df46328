// The text of the settings file, apart from the file: a REGEDIT4-like layout
// of "[ROOT\path]" sections holding value lines ("Name"=dword:0000000a,
// "Name"="text", "Name"=hex:0a,00,...), read into sections and values and
// written back as text. Lines that are no value are kept where they stood, so
// a rewrite loses nothing the user wrote by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace nbx {

enum class RegValueKind {
    Integer,  // 32-bit number, "dword:"
    String,   // UTF-8 text, "..."
    Binary,   // bytes, "hex:"
};

using RegData = std::variant<std::int32_t, std::string, std::vector<std::uint8_t>>;

RegValueKind KindOf(const RegData& data);

// One named value. An empty name is the key's default value ("@" in the file).
struct RegValue {
    std::string name;
    RegData data;
};

// A line of the file that is not a section, a value of the three kinds, a
// comment or a blank. It stays in the file as it is, but is no value.
struct SkippedLine {
    std::size_t lineNumber;  // 1-based, of the line's first physical line
    std::string text;        // continuation lines joined by "\n"
};

// Lower case for Latin and Cyrillic letters, enough to compare names and key
// paths as the registry does. Bytes that are not UTF-8 are kept as they are.
std::string FoldCase(std::string_view text);

// UTF-8 without line breaks: what a name, a text or a key path must be for
// the file to hold it.
bool IsStorableText(std::string_view text);

// The canonical spelling of a key path: the root abbreviations HKCU, HKLM,
// HKCR, HKU and HKCC spelled out, separators at the ends dropped. Empty when
// the path cannot name a key.
std::optional<std::string> NormaliseKeyPath(std::string_view path);

// A value, or a line kept as it was (a comment, or a line that is no value).
struct RegEntry {
    std::optional<RegValue> value;
    std::string raw;
};

// One key's lines. A section line that names no key starts a section with an
// empty path: the lines after it are kept with it, unread, and no value is
// ever added there. Values go in through AddValue, which keeps them findable.
class RegSection {
  public:
    RegSection() = default;
    explicit RegSection(std::string keyPath);

    const std::string& Path() const { return path_; }
    const std::string& FoldedPath() const { return folded_; }
    const std::vector<RegEntry>& Entries() const { return entries_; }

    RegEntry* FindValue(const std::string& foldedName);
    // A new value goes last; there must be none of its name yet.
    void AddValue(RegValue value);
    void KeepLine(std::string raw);
    bool RemoveValue(const std::string& foldedName);

  private:
    std::string path_;
    std::string folded_;
    std::vector<RegEntry> entries_;
    // Folded value name to its place in `entries_`; files of thousands of
    // values are read and written with each change.
    std::unordered_map<std::string, std::size_t> byName_;
};

struct RegDocument {
    std::vector<RegEntry> preamble;  // lines before the first section
    std::vector<RegSection> sections;
    std::vector<SkippedLine> skipped;

    // The section of a key path (folded), never one with an empty path.
    RegSection* FindSection(const std::string& foldedPath);
};

// Text that cannot be read at all; what() says why.
class MalformedRegistryText : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads the text of a settings file, with or without a UTF-8 byte-order mark,
// lines ending in LF, CR LF or CR. A blank text is an empty document. Throws
// MalformedRegistryText when its first non-blank line is not REGEDIT4; a
// later line that is not UTF-8 is skipped. A section named twice is read as one; a value named
// twice keeps its first place and spelling and takes the later data.
RegDocument ParseRegistryText(std::string_view content);

// The text of `doc`: the header, the preamble, then each section followed by
// a blank line. Lines end in LF; binary values wrap at 80 columns.
std::string SerializeRegistryText(const RegDocument& doc);

}  // namespace nbx
