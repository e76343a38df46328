/*
 * Reads registry text headed REGEDIT4 into sections of values and writes it back, so that lines it
 * cannot read survive the round trip. ParseRegistryText splits the text into lines, joins
 * continued ones and sends each to the section last opened: readable values are merged by folded
 * name, comments and bad lines are kept raw, and the bad ones are also listed by number. A section
 * holds values and kept lines in one list, with an index from folded name to position.
 * SerializeRegistryText walks these lists in order, formatting values anew.
 */
#include "platform/registry_format.h"

#include <algorithm>
#include <utility>

#include "platform/hex_digit.h"
#include "platform/utf8_text.h"

namespace nbx {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";
// Lines of binary values are wrapped to this width, backslash included.
constexpr std::size_t kLineWidth = 80;

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// ---- reading ----

std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Folds only `text`, so `prefix` must be given in small letters.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 0x20);
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

// Reads a quoted text starting at text[pos] == '"'. Escapes are \" and \\; a
// backslash before anything else is taken literally, as a hand-written path
// would mean it.
std::optional<std::string> ParseQuoted(std::string_view text, std::size_t& pos) {
    std::string result;
    // "C:\new" and "C:\\new" both give C:\new, and pos ends just past the closing quote. A
    // backslash right before the last quote escapes it, so "C:\dir\" has no end and gives nullopt.
    for (++pos; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '"') {
            ++pos;
            return result;
        }
        if (c == '\\' && pos + 1 < text.size() && (text[pos + 1] == '"' || text[pos + 1] == '\\')) {
            result += text[++pos];
        } else {
            result += c;
        }
    }
    return std::nullopt;
}

// No data at all is a valid empty value, but an empty item is not: "1,,2" and "1," fail. One digit
// is enough for a byte, so "a,0F" gives 10 and 15.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view data) {
    std::vector<std::uint8_t> bytes;
    data = Trim(data);
    if (data.empty()) {
        return bytes;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = std::min(data.find(',', start), data.size());
        const std::string_view token = Trim(data.substr(start, comma - start));
        if (token.empty() || token.size() > 2) {
            return std::nullopt;
        }
        int value = 0;
        for (const char c : token) {
            const int digit = HexDigitValue(static_cast<unsigned char>(c));
            if (digit < 0) {
                return std::nullopt;
            }
            value = value * 16 + digit;
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
        if (comma == data.size()) {
            return bytes;
        }
        start = comma + 1;
    }
}

// The data after "=": dword, quoted text or hex bytes.
std::optional<RegData> ParseData(std::string_view data) {
    data = Trim(data);
    if (StartsWithNoCase(data, "dword:")) {
        const std::string_view digits = Trim(data.substr(6));
        const std::optional<std::uint32_t> value =
            digits.size() <= 8 ? HexNumber(digits) : std::nullopt;
        if (!value) {
            return std::nullopt;
        }
        // "dword:ffffffff" is stored as -1; AppendValue goes back through the unsigned type to
        // write the same digits.
        return RegData(static_cast<std::int32_t>(*value));
    }
    if (!data.empty() && data.front() == '"') {
        std::size_t pos = 0;
        std::optional<std::string> text = ParseQuoted(data, pos);
        if (!text || !Trim(data.substr(pos)).empty()) {
            return std::nullopt;
        }
        return RegData(std::move(*text));
    }
    // Typed forms such as "hex(2):" do not match this prefix; they end in nullopt, and their lines
    // are kept as read.
    if (StartsWithNoCase(data, "hex:")) {
        std::optional<std::vector<std::uint8_t>> bytes = ParseHexBytes(data.substr(4));
        if (!bytes) {
            return std::nullopt;
        }
        return RegData(std::move(*bytes));
    }
    return std::nullopt;
}

// `"Name"=data` or `@=data`; `logical` has its continuations joined already.
std::optional<RegValue> ParseValueLine(std::string_view logical) {
    std::size_t pos = 0;
    RegValue value;
    // `logical` must not be empty, which the caller ensures by testing its first character. "@"
    // leaves the name empty, just as "" in quotes does.
    if (logical.front() == '@') {
        pos = 1;
    } else {
        std::optional<std::string> name = ParseQuoted(logical, pos);
        if (!name) {
            return std::nullopt;
        }
        value.name = std::move(*name);
    }
    const std::string_view rest = Trim(logical.substr(pos));
    if (rest.empty() || rest.front() != '=') {
        return std::nullopt;
    }
    std::optional<RegData> data = ParseData(rest.substr(1));
    if (!data) {
        return std::nullopt;
    }
    value.data = std::move(*data);
    return value;
}

// A line that cannot go on a binary value: it starts something else.
bool StartsItem(std::string_view trimmed) {
    return trimmed.empty() || trimmed.front() == '[' || trimmed.front() == '"' ||
           trimmed.front() == '@' || trimmed.front() == ';';
}

// Lines ended by LF, CR LF or a lone CR, as editors of any system leave them.
std::vector<std::string_view> SplitLines(std::string_view content) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = content.size();
        }
        lines.push_back(content.substr(start, end - start));
        // "a\r\nb\rc" gives three lines. A line end that closes the text adds no empty line, since
        // start then equals the size.
        start = end + (content.substr(end, 2) == "\r\n" ? 2 : 1);
    }
    return lines;
}

// As an import would: the later line wins, the first spelling stays.
void MergeValue(RegSection& section, RegValue value) {
    if (RegEntry* entry = section.FindValue(FoldCase(value.name))) {
        entry->value->data = std::move(value.data);
    } else {
        section.AddValue(std::move(value));
    }
}

// ---- writing ----

std::string Quote(std::string_view text) {
    // The reverse of ParseQuoted, which takes these same two escapes back. A line break has no
    // escape in this form, so the text must be free of them, which IsStorableText tests.
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

void AppendValue(std::string& out, const RegValue& value) {
    std::string line = value.name.empty() ? std::string("@") : Quote(value.name);
    line += '=';
    static constexpr char kDigits[] = "0123456789abcdef";
    if (const auto* number = std::get_if<std::int32_t>(&value.data)) {
        const auto bits = static_cast<std::uint32_t>(*number);
        line += "dword:";
        for (int shift = 28; shift >= 0; shift -= 4) {
            line += kDigits[(bits >> shift) & 0xF];
        }
    } else if (const auto* text = std::get_if<std::string>(&value.data)) {
        line += Quote(*text);
    } else {
        const auto& bytes = std::get<std::vector<std::uint8_t>>(value.data);
        line += "hex:";
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // The last byte gets no comma, as ParseHexBytes would refuse the empty item after it.
            const bool last = i + 1 == bytes.size();
            // Room for two digits, the comma and the backslash of a break.
            if (line.size() + 4 > kLineWidth) {
                // At 76 characters the byte, its comma and a backslash still fit and reach 80; at
                // 77 the line is broken first. The two blanks that begin the new line are trimmed
                // again on reading.
                out += line;
                out += "\\\n";
                line = "  ";
            }
            line += kDigits[bytes[i] >> 4];
            line += kDigits[bytes[i] & 0xF];
            if (!last) {
                line += ',';
            }
        }
    }
    out += line;
    out += '\n';
}

// A kept line as it was read. Reading takes one CR off a line's end, so a
// line that ended in a CR of its own gets one more: otherwise the next
// reading would see another line, perhaps a value that was never there.
void AppendKeptLines(std::string& out, std::string_view raw) {
    std::size_t start = 0;
    while (true) {
        // An unreadable value with continuations is kept as one entry with '\n' between its lines,
        // so each part goes out on a line of its own.
        const std::size_t end = raw.find('\n', start);
        const std::string_view line = raw.substr(start, end - start);
        out += line;
        if (!line.empty() && line.back() == '\r') {
            out += '\r';
        }
        out += '\n';
        if (end == std::string_view::npos) {
            return;
        }
        start = end + 1;
    }
}

void AppendEntries(std::string& out, const std::vector<RegEntry>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const RegEntry& entry = entries[i];
        if (entry.value) {
            AppendValue(out, *entry.value);
            continue;
        }
        AppendKeptLines(out, entry.raw);
        // A kept line ending in a backslash was read without a continuation;
        // a blank line keeps the next kept line from becoming one.
        const std::string_view trimmed = Trim(entry.raw);
        // A value that follows needs no blank line, since it begins with a quote or "@", which
        // StartsItem does not take for a continuation. Reading drops blank lines, so they do not
        // pile up over several rounds.
        if (!trimmed.empty() && trimmed.back() == '\\' && i + 1 < entries.size() &&
            !entries[i + 1].value) {
            out += '\n';
        }
    }
}

}  // namespace

RegValueKind KindOf(const RegData& data) {
    // index() is the position among RegData's alternatives, so these cases have to change along
    // with their order.
    switch (data.index()) {
        case 0:
            return RegValueKind::Integer;
        case 1:
            return RegValueKind::String;
        default:
            return RegValueKind::Binary;
    }
}

std::string FoldCase(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            const char c = text[pos++];
            folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
            continue;
        }
        const std::optional<Utf8Char> decoded = DecodeUtf8At(text, pos);
        // A byte that is not valid UTF-8 is copied unchanged, so broken text still gets a form to
        // compare by.
        if (!decoded) {
            folded += text[pos++];
            continue;
        }
        char32_t code = decoded->code;
        pos += decoded->length;
        // Cyrillic capitals: U+0411 goes to U+0431 here, and U+0401 to U+0451 in the other branch.
        // Other letters beyond ASCII, such as accented Latin ones, keep their case.
        if ((code >= 'A' && code <= 'Z') || (code >= 0x0410 && code <= 0x042F)) {
            code += 0x20;
        } else if (code >= 0x0400 && code <= 0x040F) {
            code += 0x50;
        }
        AppendUtf8(code, folded);
    }
    return folded;
}

bool IsStorableText(std::string_view text) {
    return IsValidUtf8(text) && !HasLineBreak(text);
}

std::optional<std::string> NormaliseKeyPath(std::string_view path) {
    while (!path.empty() && path.front() == '\\') {
        path.remove_prefix(1);
    }
    while (!path.empty() && path.back() == '\\') {
        path.remove_suffix(1);
    }
    // In this format a heading "[-KEY]" asks for the key's deletion, so a path with a leading dash
    // is not taken for a key. Two backslashes in a row would mean a key without a name.
    if (path.empty() || path.front() == '-' || !IsStorableText(path) ||
        path.find("\\\\") != std::string_view::npos) {
        return std::nullopt;
    }
    static constexpr std::pair<std::string_view, std::string_view> kRoots[] = {
        {"hkcu", "HKEY_CURRENT_USER"},   {"hklm", "HKEY_LOCAL_MACHINE"},
        {"hkcr", "HKEY_CLASSES_ROOT"},   {"hku", "HKEY_USERS"},
        {"hkcc", "HKEY_CURRENT_CONFIG"},
    };
    // Only the whole first part is compared: "hkcu\Software" becomes "HKEY_CURRENT_USER\Software",
    // while "hkcux\Software" stays as it is.
    const std::size_t end = std::min(path.find('\\'), path.size());
    const std::string root = FoldCase(path.substr(0, end));
    for (const auto& [shortName, fullName] : kRoots) {
        if (root == shortName) {
            return std::string(fullName) + std::string(path.substr(end));
        }
    }
    return std::string(path);
}

RegSection::RegSection(std::string keyPath) : path_(std::move(keyPath)), folded_(FoldCase(path_)) {}

// The caller folds the name with FoldCase. The pointer leads into entries_, so it must not be used
// after an entry is added or removed.
RegEntry* RegSection::FindValue(const std::string& foldedName) {
    const auto found = byName_.find(foldedName);
    return found == byName_.end() ? nullptr : &entries_[found->second];
}

void RegSection::AddValue(RegValue value) {
    // The size is the position the entry is about to take, and the name is folded before the value
    // is moved away. emplace leaves an index already there alone, so look with FindValue first, as
    // MergeValue does.
    byName_.emplace(FoldCase(value.name), entries_.size());
    entries_.push_back(RegEntry{std::move(value), {}});
}

void RegSection::KeepLine(std::string raw) {
    entries_.push_back(RegEntry{std::nullopt, std::move(raw)});
}

bool RegSection::RemoveValue(const std::string& foldedName) {
    const auto found = byName_.find(foldedName);
    if (found == byName_.end()) {
        return false;
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(found->second));
    // Entries behind the erased one have moved down, so the index is built anew: with values at 0,
    // 1 and 3, erasing 1 brings the last to 2.
    byName_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].value) {
            byName_.emplace(FoldCase(entries_[i].value->name), i);
        }
    }
    return true;
}

RegSection* RegDocument::FindSection(const std::string& foldedPath) {
    for (RegSection& section : sections) {
        // A section without a path stands for a heading that could not be read, so an empty name
        // must not find it.
        if (!section.Path().empty() && section.FoldedPath() == foldedPath) {
            return &section;
        }
    }
    return nullptr;
}

RegDocument ParseRegistryText(std::string_view content) {
    if (content.substr(0, 3) == "\xEF\xBB\xBF") {
        content.remove_prefix(3);
    }
    const std::vector<std::string_view> lines = SplitLines(content);
    RegDocument doc;
    std::size_t i = 0;
    while (i < lines.size() && Trim(lines[i]).empty()) {
        ++i;
    }
    if (i == lines.size()) {
        return doc;  // nothing in it to keep
    }
    if (Trim(lines[i]) != kHeader) {
        throw MalformedRegistryText("первая строка не " + std::string(kHeader));
    }
    RegSection* current = nullptr;  // where kept lines go
    // False before the first heading and under an unreadable one; values met there are kept raw
    // instead of going to some other key.
    bool takesValues = false;
    const auto keep = [&](std::string raw) {
        if (current) {
            current->KeepLine(std::move(raw));
        } else {
            doc.preamble.push_back(RegEntry{std::nullopt, std::move(raw)});
        }
    };
    const auto skip = [&](std::size_t first, std::string raw) {
        doc.skipped.push_back(SkippedLine{first + 1, raw});
        keep(std::move(raw));
    };
    for (++i; i < lines.size(); ++i) {
        const std::string_view trimmed = Trim(lines[i]);
        if (trimmed.empty()) {
            continue;
        }
        // A line in another code page (a hand edit) is a bad line, kept as
        // it is; the others are read all the same.
        if (!IsValidUtf8(lines[i])) {
            skip(i, std::string(lines[i]));
            continue;
        }
        if (trimmed.front() == ';') {
            keep(std::string(lines[i]));
            continue;
        }
        if (trimmed.front() == '[') {
            std::optional<std::string> path;
            if (trimmed.size() > 2 && trimmed.back() == ']') {
                path = NormaliseKeyPath(trimmed.substr(1, trimmed.size() - 2));
            }
            if (!path) {
                // A section without a path, whose first entry is the heading line itself. The
                // lines that follow stay below it and do not slip under the key before.
                current = &doc.sections.emplace_back();
                takesValues = false;
                skip(i, std::string(lines[i]));
                continue;
            }
            // A heading that appears twice leads back to its first section, so later values merge
            // there and the first spelling of the path stays.
            current = doc.FindSection(FoldCase(*path));
            if (!current) {
                current = &doc.sections.emplace_back(std::move(*path));
            }
            takesValues = true;
            continue;
        }
        const std::size_t first = i;
        std::string raw(lines[i]);
        std::string logical(trimmed);
        if (trimmed.front() == '"' || trimmed.front() == '@') {
            while (!logical.empty() && logical.back() == '\\' && i + 1 < lines.size() &&
                   !StartsItem(Trim(lines[i + 1])) && IsValidUtf8(lines[i + 1])) {
                ++i;
                logical.pop_back();
                logical += Trim(lines[i]);
                raw += '\n';
                raw += lines[i];
            }
            std::optional<RegValue> value = ParseValueLine(logical);
            // takesValues is true only once a section has been chosen, so current is not null
            // here.
            if (value && takesValues) {
                MergeValue(*current, std::move(*value));
                continue;
            }
        }
        skip(first, std::move(raw));
    }
    return doc;
}

std::string SerializeRegistryText(const RegDocument& doc) {
    std::string out(kHeader);
    out += "\n\n";
    if (!doc.preamble.empty()) {
        AppendEntries(out, doc.preamble);
        out += '\n';
    }
    for (const RegSection& section : doc.sections) {
        // Without a path there is no heading to make: the unread one is the first of the section's
        // entries and is written with them.
        if (!section.Path().empty()) {
            out += '[';
            out += section.Path();
            out += "]\n";
        }
        AppendEntries(out, section.Entries());
        out += '\n';
    }
    return out;
}

}  // namespace nbx
