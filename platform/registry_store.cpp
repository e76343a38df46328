#include "platform/registry_store.h"

#include "platform/hex_digit.h"
#include "platform/posix_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace nbx {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "REGEDIT4";
// Lines of binary values are wrapped to this width, backslash included.
constexpr std::size_t kLineWidth = 80;

// ---- UTF-8 and letter case ----

// Decodes the code point at `pos` and advances past it; a byte that does not
// start a well-formed sequence comes back as a negative number.
long DecodeAt(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int extra;
    long code;
    long minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, code = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, code = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return -1;
    }
    if (pos + static_cast<std::size_t>(extra) >= text.size()) {
        ++pos;
        return -1;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char next = byte(pos + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return -1;
        }
        code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++pos;
        return -1;
    }
    pos += static_cast<std::size_t>(extra) + 1;
    return code;
}

void AppendUtf8(std::string& out, long code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsUtf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (DecodeAt(text, pos) < 0) {
            return false;
        }
    }
    return true;
}

// Lower case for Latin and Cyrillic letters, enough to compare names as the
// registry does. Bytes that are not UTF-8 are kept as they are.
std::string Fold(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            const char c = text[pos++];
            folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
            continue;
        }
        long code = DecodeAt(text, pos);
        if (code < 0) {
            folded += text[start];
            continue;
        }
        if ((code >= 'A' && code <= 'Z') || (code >= 0x0410 && code <= 0x042F)) {
            code += 0x20;
        } else if (code >= 0x0400 && code <= 0x040F) {
            code += 0x50;
        }
        AppendUtf8(folded, code);
    }
    return folded;
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

void CheckText(std::string_view text, const char* what) {
    if (!IsUtf8(text) || HasLineBreak(text)) {
        throw std::invalid_argument(std::string(what) +
                                    " должен быть текстом UTF-8 без переводов строки");
    }
}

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

// ---- key paths ----

// The canonical spelling of a key path: root abbreviations spelled out,
// separators at the ends dropped. Empty when the path is not usable.
std::optional<std::string> NormalisePath(std::string_view path) {
    while (!path.empty() && path.front() == '\\') {
        path.remove_prefix(1);
    }
    while (!path.empty() && path.back() == '\\') {
        path.remove_suffix(1);
    }
    if (path.empty() || path.front() == '-' || !IsUtf8(path) || HasLineBreak(path) ||
        path.find("\\\\") != std::string_view::npos) {
        return std::nullopt;
    }
    static constexpr std::pair<std::string_view, std::string_view> kRoots[] = {
        {"hkcu", "HKEY_CURRENT_USER"},   {"hklm", "HKEY_LOCAL_MACHINE"},
        {"hkcr", "HKEY_CLASSES_ROOT"},   {"hku", "HKEY_USERS"},
        {"hkcc", "HKEY_CURRENT_CONFIG"},
    };
    const std::size_t end = std::min(path.find('\\'), path.size());
    const std::string root = Fold(path.substr(0, end));
    for (const auto& [shortName, fullName] : kRoots) {
        if (root == shortName) {
            return std::string(fullName) + std::string(path.substr(end));
        }
    }
    return std::string(path);
}

std::string NormaliseOrThrow(std::string_view path) {
    std::optional<std::string> normal = NormalisePath(path);
    if (!normal) {
        throw std::invalid_argument("Недопустимый путь раздела реестра \"" + std::string(path) +
                                    "\"");
    }
    return *normal;
}

// ---- the file's content ----

// A value, or lines kept as they were (comments, and lines that are no value).
struct Entry {
    std::optional<RegValue> value;
    std::string raw;
};

// A section line that names no key starts a section with an empty path: the
// lines after it are kept with it, unread, and no value is ever added there.
struct Section {
    std::string path;
    std::string folded;
    std::vector<Entry> entries;
    // Folded value name to its place in `entries`; files of thousands of
    // values are read and written with each change.
    std::unordered_map<std::string, std::size_t> byName;

    Entry* FindValue(const std::string& foldedName) {
        const auto found = byName.find(foldedName);
        return found == byName.end() ? nullptr : &entries[found->second];
    }
    void AddValue(RegValue value) {
        byName.emplace(Fold(value.name), entries.size());
        entries.push_back(Entry{std::move(value), {}});
    }
    bool RemoveValue(const std::string& foldedName) {
        const auto found = byName.find(foldedName);
        if (found == byName.end()) {
            return false;
        }
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(found->second));
        byName.clear();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].value) {
                byName.emplace(Fold(entries[i].value->name), i);
            }
        }
        return true;
    }
};

struct Document {
    std::vector<Entry> preamble;  // lines before the first section
    std::vector<Section> sections;
    std::vector<SkippedLine> skipped;
};

bool InKey(const std::string& folded, const std::string& key) {
    return folded == key || (folded.size() > key.size() &&
                             folded.compare(0, key.size(), key) == 0 && folded[key.size()] == '\\');
}

// The key exists when its section does or when one of its subkeys' does.
bool KeyExists(const Document& doc, const std::string& folded) {
    return std::any_of(doc.sections.begin(), doc.sections.end(),
                       [&](const Section& section) { return InKey(section.folded, folded); });
}

Section* FindSection(Document& doc, const std::string& folded) {
    for (Section& section : doc.sections) {
        if (!section.path.empty() && section.folded == folded) {
            return &section;
        }
    }
    return nullptr;
}

// Reads a quoted text starting at text[pos] == '"'. Escapes are \" and \\; a
// backslash before anything else is taken literally, as a hand-written path
// would mean it.
std::optional<std::string> ParseQuoted(std::string_view text, std::size_t& pos) {
    std::string result;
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
        if (digits.empty() || digits.size() > 8) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (const char c : digits) {
            const int digit = HexDigitValue(static_cast<unsigned char>(c));
            if (digit < 0) {
                return std::nullopt;
            }
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        return RegData(static_cast<std::int32_t>(value));
    }
    if (!data.empty() && data.front() == '"') {
        std::size_t pos = 0;
        std::optional<std::string> text = ParseQuoted(data, pos);
        if (!text || !Trim(data.substr(pos)).empty()) {
            return std::nullopt;
        }
        return RegData(std::move(*text));
    }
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

std::vector<std::string_view> SplitLines(std::string_view content) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string_view::npos) {
            end = content.size();
        }
        std::string_view line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

void AddValue(Section& section, RegValue value) {
    if (Entry* entry = section.FindValue(Fold(value.name))) {
        // As an import would: the later line wins, the first spelling stays.
        entry->value->data = std::move(value.data);
    } else {
        section.AddValue(std::move(value));
    }
}

Document Parse(std::string_view content, const fs::path& file) {
    if (content.substr(0, 3) == "\xEF\xBB\xBF") {
        content.remove_prefix(3);
    }
    if (!IsUtf8(content)) {
        throw UnreadableSettingsFile(file, "текст не в кодировке UTF-8");
    }
    const std::vector<std::string_view> lines = SplitLines(content);
    Document doc;
    std::size_t i = 0;
    while (i < lines.size() && Trim(lines[i]).empty()) {
        ++i;
    }
    if (i == lines.size()) {
        return doc;  // nothing in it to keep
    }
    if (Trim(lines[i]) != kHeader) {
        throw UnreadableSettingsFile(file, "первая строка не " + std::string(kHeader));
    }
    Section* current = nullptr;  // where kept lines go
    bool takesValues = false;
    const auto keep = [&](std::string raw) {
        std::vector<Entry>& entries = current ? current->entries : doc.preamble;
        entries.push_back(Entry{std::nullopt, std::move(raw)});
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
        if (trimmed.front() == ';') {
            keep(std::string(lines[i]));
            continue;
        }
        if (trimmed.front() == '[') {
            std::optional<std::string> path;
            if (trimmed.size() > 2 && trimmed.back() == ']') {
                path = NormalisePath(trimmed.substr(1, trimmed.size() - 2));
            }
            if (!path) {
                doc.sections.push_back(Section{});
                current = &doc.sections.back();
                takesValues = false;
                skip(i, std::string(lines[i]));
                continue;
            }
            std::string folded = Fold(*path);
            current = FindSection(doc, folded);
            if (!current) {
                doc.sections.push_back(Section{std::move(*path), std::move(folded), {}, {}});
                current = &doc.sections.back();
            }
            takesValues = true;
            continue;
        }
        const std::size_t first = i;
        std::string raw(lines[i]);
        std::string logical(trimmed);
        if (trimmed.front() == '"' || trimmed.front() == '@') {
            while (!logical.empty() && logical.back() == '\\' && i + 1 < lines.size() &&
                   !StartsItem(Trim(lines[i + 1]))) {
                ++i;
                logical.pop_back();
                logical += Trim(lines[i]);
                raw += '\n';
                raw += lines[i];
            }
            std::optional<RegValue> value = ParseValueLine(logical);
            if (value && takesValues) {
                AddValue(*current, std::move(*value));
                continue;
            }
        }
        skip(first, std::move(raw));
    }
    return doc;
}

std::string Quote(std::string_view text) {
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
            const bool last = i + 1 == bytes.size();
            // Room for two digits, the comma and the backslash of a break.
            if (line.size() + 4 > kLineWidth) {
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

void AppendEntries(std::string& out, const std::vector<Entry>& entries) {
    for (const Entry& entry : entries) {
        if (entry.value) {
            AppendValue(out, *entry.value);
        } else {
            out += entry.raw;
            out += '\n';
        }
    }
}

std::string Serialize(const Document& doc) {
    std::string out(kHeader);
    out += "\n\n";
    if (!doc.preamble.empty()) {
        AppendEntries(out, doc.preamble);
        out += '\n';
    }
    for (const Section& section : doc.sections) {
        if (!section.path.empty()) {
            out += '[';
            out += section.path;
            out += "]\n";
        }
        AppendEntries(out, section.entries);
        out += '\n';
    }
    return out;
}

// ---- the file itself ----

fs::path FolderOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// Creates the missing folders above the file, private to the user.
void MakeFolders(const fs::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        return;
    }
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        MakeFolders(parent);
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        ThrowSystemError("Не удалось создать папку", folder, errno);
    }
}

void SyncFolder(const fs::path& folder) {
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
}

// The data file is replaced by rename, so its inode changes with every write;
// the lock lives on a sibling file that stays.
class WriteLock {
  public:
    explicit WriteLock(const fs::path& file) : fd_(-1) {
        const fs::path lockPath = file.string() + ".lock";
        fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            ThrowSystemError("Не удалось заблокировать файл", lockPath, errno);
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                const int error = errno;
                ::close(fd_);
                ThrowSystemError("Не удалось заблокировать файл", lockPath, error);
            }
        }
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    ~WriteLock() { ::close(fd_); }  // closing releases the lock

  private:
    int fd_;
};

// A writer killed between creating its new file and renaming it leaves that
// file behind; whoever holds the lock next knows it is no one's and removes it.
void RemoveStaleNewFiles(const fs::path& file) {
    const std::string prefix = "." + file.filename().string() + ".";
    std::error_code error;
    for (fs::directory_iterator it(FolderOf(file), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
            std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }) &&
            it->is_regular_file(error)) {
            ::unlink(it->path().c_str());
        }
    }
}

std::vector<RegValue> ValuesOf(const Document& doc, const std::string& folded) {
    std::vector<RegValue> values;
    for (const Section& section : doc.sections) {
        if (section.folded == folded) {
            for (const Entry& entry : section.entries) {
                if (entry.value) {
                    values.push_back(*entry.value);
                }
            }
        }
    }
    return values;
}

Section& EnsureSection(Document& doc, const std::string& path, bool& changed) {
    std::string folded = Fold(path);
    if (Section* section = FindSection(doc, folded)) {
        return *section;
    }
    changed = true;
    doc.sections.push_back(Section{path, std::move(folded), {}, {}});
    return doc.sections.back();
}

void SetValue(Section& section, const RegValue& value, bool& changed) {
    if (Entry* entry = section.FindValue(Fold(value.name))) {
        if (entry->value->data != value.data) {
            entry->value->data = value.data;
            changed = true;
        }
    } else {
        section.AddValue(value);
        changed = true;
    }
}

}  // namespace

RegValueKind KindOf(const RegData& data) {
    switch (data.index()) {
        case 0:
            return RegValueKind::Integer;
        case 1:
            return RegValueKind::String;
        default:
            return RegValueKind::Binary;
    }
}

UnreadableSettingsFile::UnreadableSettingsFile(std::filesystem::path path, std::string reason)
    : FileError("Файл настроек \"" + path.string() + "\" не удаётся прочитать: " + reason),
      path_(std::move(path)) {}

struct RegistryStore::Impl {
    fs::path file;

    Document Load() const {
        std::optional<std::string> content = ReadFileIfExists(file);
        return content ? Parse(*content, file) : Document{};
    }

    // One locked read, change and replace; the file is written only when the
    // change reports that something changed.
    Document Change(const std::function<bool(Document&)>& change) const {
        const fs::path target = FinalTarget(file);
        MakeFolders(FolderOf(target));
        WriteLock lock(target);
        std::optional<std::string> content = ReadFileIfExists(target);
        Document doc = content ? Parse(*content, file) : Document{};
        if (change(doc)) {
            RemoveStaleNewFiles(target);
            WriteFileReplacing(target, Serialize(doc), FileMode::OwnerOnly);
        }
        return doc;
    }
};

RegistryStore::RegistryStore(std::filesystem::path file) : impl_(std::make_shared<Impl>()) {
    impl_->file = std::move(file);
}
RegistryStore::~RegistryStore() = default;
RegistryStore::RegistryStore(const RegistryStore&) = default;
RegistryStore& RegistryStore::operator=(const RegistryStore&) = default;

std::filesystem::path RegistryStore::DefaultPath() {
    fs::path config;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Relative values are to be ignored, as the base-directory rules say.
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        config = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* user = ::getpwuid(::getuid());
            home = user ? user->pw_dir : nullptr;
        }
        config = fs::path(home && *home ? home : ".") / ".config";
    }
    return config / "Quorvane" / "Norbix.reg";
}

const std::filesystem::path& RegistryStore::FilePath() const {
    return impl_->file;
}

RegistryKey RegistryStore::Open(std::string_view keyPath, bool create) const {
    RegistryKey key(impl_, NormaliseOrThrow(keyPath));
    const std::string folded = Fold(key.path_);
    Document doc = impl_->Load();
    key.exists_ = KeyExists(doc, folded);
    if (!key.exists_ && create) {
        doc = impl_->Change([&](Document& fresh) {
            bool changed = false;
            if (!KeyExists(fresh, folded)) {
                EnsureSection(fresh, key.path_, changed);
            }
            return changed;
        });
        key.exists_ = true;
    }
    key.values_ = ValuesOf(doc, folded);
    key.skipped_ = std::move(doc.skipped);
    return key;
}

bool RegistryStore::DeleteKey(std::string_view keyPath) const {
    const std::string folded = Fold(NormaliseOrThrow(keyPath));
    if (!KeyExists(impl_->Load(), folded)) {
        return false;
    }
    bool removed = false;
    impl_->Change([&](Document& doc) {
        const auto before = doc.sections.size();
        std::erase_if(doc.sections,
                      [&](const Section& section) { return InKey(section.folded, folded); });
        removed = doc.sections.size() != before;
        return removed;
    });
    return removed;
}

std::filesystem::path RegistryStore::SetAside() const {
    const fs::path target = FinalTarget(impl_->file);
    if (!ReadFileIfExists(target)) {
        return {};
    }
    WriteLock lock(target);
    std::optional<std::string> content = ReadFileIfExists(target);
    if (!content) {
        return {};
    }
    try {
        Parse(*content, target);
        return {};
    } catch (const UnreadableSettingsFile&) {
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, ".broken-%Y%m%d-%H%M%S", &local);
    const std::string base = target.string() + stamp;
    fs::path aside = base;
    struct stat info {};
    for (int n = 2; ::lstat(aside.c_str(), &info) == 0; ++n) {
        aside = base + "-" + std::to_string(n);
    }
    if (::rename(target.c_str(), aside.c_str()) != 0) {
        ThrowSystemError("Не удалось переименовать файл", target, errno);
    }
    SyncFolder(FolderOf(target));
    return aside;
}

RegistryKey::RegistryKey(std::shared_ptr<RegistryStore::Impl> store, std::string path)
    : store_(std::move(store)), path_(std::move(path)) {}

const RegValue* RegistryKey::Find(std::string_view name) const {
    const std::string folded = Fold(name);
    for (const RegValue& value : values_) {
        if (Fold(value.name) == folded) {
            return &value;
        }
    }
    return nullptr;
}

bool RegistryKey::ValueExists(std::string_view name) const {
    return Find(name) != nullptr;
}

std::optional<RegValueKind> RegistryKey::KindOf(std::string_view name) const {
    const RegValue* value = Find(name);
    if (!value) {
        return std::nullopt;
    }
    return nbx::KindOf(value->data);
}

std::optional<std::int32_t> RegistryKey::ReadInteger(std::string_view name) const {
    const RegValue* value = Find(name);
    if (!value || !std::holds_alternative<std::int32_t>(value->data)) {
        return std::nullopt;
    }
    return std::get<std::int32_t>(value->data);
}

std::optional<std::string> RegistryKey::ReadString(std::string_view name) const {
    const RegValue* value = Find(name);
    if (!value || !std::holds_alternative<std::string>(value->data)) {
        return std::nullopt;
    }
    return std::get<std::string>(value->data);
}

std::optional<std::vector<std::uint8_t>> RegistryKey::ReadBinary(std::string_view name) const {
    const RegValue* value = Find(name);
    if (!value || !std::holds_alternative<std::vector<std::uint8_t>>(value->data)) {
        return std::nullopt;
    }
    return std::get<std::vector<std::uint8_t>>(value->data);
}

void RegistryKey::WriteInteger(std::string_view name, std::int32_t value) {
    WriteValues({RegValue{std::string(name), value}});
}

void RegistryKey::WriteString(std::string_view name, std::string_view utf8) {
    WriteValues({RegValue{std::string(name), std::string(utf8)}});
}

void RegistryKey::WriteBinary(std::string_view name, std::span<const std::uint8_t> bytes) {
    WriteValues(
        {RegValue{std::string(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end())}});
}

void RegistryKey::WriteValues(const std::vector<RegValue>& values) {
    for (const RegValue& value : values) {
        CheckText(value.name, "Имя параметра");
        if (const auto* text = std::get_if<std::string>(&value.data)) {
            CheckText(*text, "Значение параметра");
        }
    }
    if (!exists_) {
        throw FileError("Раздел \"" + path_ + "\" отсутствует в файле настроек \"" +
                        store_->file.string() + "\"");
    }
    Document doc = store_->Change([&](Document& fresh) {
        bool changed = false;
        Section& section = EnsureSection(fresh, path_, changed);
        for (const RegValue& value : values) {
            SetValue(section, value, changed);
        }
        return changed;
    });
    const std::string folded = Fold(path_);
    values_ = ValuesOf(doc, folded);
    skipped_ = std::move(doc.skipped);
}

bool RegistryKey::DeleteValue(std::string_view name) {
    if (!exists_) {
        return false;
    }
    const std::string folded = Fold(path_);
    const std::string foldedName = Fold(name);
    bool removed = false;
    Document doc = store_->Change([&](Document& fresh) {
        if (Section* section = FindSection(fresh, folded)) {
            removed = section->RemoveValue(foldedName);
        }
        return removed;
    });
    values_ = ValuesOf(doc, folded);
    skipped_ = std::move(doc.skipped);
    return removed;
}

}  // namespace nbx
