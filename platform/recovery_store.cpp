/*
 * Keeps one recovery file per running program and, at a later start, sorts the files it finds into
 * records to offer and files to refuse. A write stamps the record with process and time, makes the
 * text behind spare room in a buffer, sets a checksummed header just before it and replaces the
 * own file. Write, RemoveOwn and the background thread take turns through busy_ and lock_, while
 * generation_ lets a caller overtake a background record whose bytes are still being made. On
 * reading, FindStale checks type and owner, DecodeRecord form, length and checksum, and
 * ProcessRunning leaves out records whose program is alive.
 */
#include "platform/recovery_store.h"

#include "platform/file_io.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>
#include <utility>

namespace nbx {
namespace {

constexpr std::string_view kMagic = "NORBIX-RECOVERY 1";
constexpr std::string_view kExtension = ".recovery";
// Comes after kExtension in a file set aside, so extension() no longer gives ".recovery" and
// FindStale passes the file by at the next start.
constexpr std::string_view kSetAsideExtension = ".refused";
// Room for the header beyond the largest text the editor reads.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

// A file that cannot be opened gives an empty string. The trailing line end is cut so that the
// boot id is a bare word, fit for comparing and for a file name.
std::string ReadSmallFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// Field 22 of /proc/<pid>/stat, the start time in ticks since boot; empty
// when the process is gone or the system has no such file.
std::string StartTimeOf(const std::string& pid) {
    const std::string stat = ReadSmallFile(("/proc/" + pid + "/stat").c_str());
    // The command name, in parentheses, may hold blanks and parentheses.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) {
        return {};
    }
    // The blank before field 3, then on to the one before field 22.
    std::size_t at = close + 1;
    // The count starts at the blank before field 3, and each of the 19 steps moves on by one
    // blank, ending at the one before field 22. A stat line that ends too early gives an empty
    // result.
    for (int field = 3; field < 22; ++field) {
        at = stat.find(' ', at + 1);
        if (at == std::string::npos) {
            return {};
        }
    }
    const std::size_t end = stat.find(' ', at + 1);
    return stat.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

std::string BootId() {
    return ReadSmallFile("/proc/sys/kernel/random/boot_id");
}

// The hash so far can be passed in, and hashing two pieces in turn equals hashing them joined.
// PlaceHeader and DecodeRecord use this to cover header and bytes without copying them into one
// string.
std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t hash = 14695981039346656037ull) {
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Padded to sixteen digits, so 255 gives fourteen zeros and "ff". kChecksumLineBytes counts on
// this fixed length.
std::string Hex(std::uint64_t value) {
    char digits[17] = {};
    std::to_chars(digits, digits + 16, value, 16);
    std::string text(digits);
    return std::string(16 - text.size(), '0') + text;
}

// The name's bytes with control characters, blanks and "%" written as %XX, so
// that it stays one word of one line.
std::string Escape(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        // "my file%.txt" becomes "my%20file%25.txt". Bytes from 0x80 up pass unchanged, so UTF-8
        // names stay as they are.
        if (byte <= 0x20 || byte == '%' || byte == 0x7F) {
            out += '%';
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

[[noreturn]] void Damaged(const std::string& what) {
    throw RecoveryError("файл повреждён: " + what);
}

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') {
        return ch - '0';
    }
    if (ch >= 'A' && ch <= 'F') {
        return ch - 'A' + 10;
    }
    return -1;
}

std::string Unescape(std::string_view word) {
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%') {
            out += word[i];
            continue;
        }
        // Both digits must lie inside the word: for "%2" the bound fails, both become -1 and the
        // record is refused.
        const int high = i + 2 < word.size() ? HexDigit(word[i + 1]) : -1;
        const int low = i + 2 < word.size() ? HexDigit(word[i + 2]) : -1;
        if (high < 0 || low < 0) {
            Damaged("неверная запись имени документа");
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

template <typename Number>
Number ParseNumber(std::string_view word, int base = 10) {
    Number value{};
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    if (error != std::errc() || end != word.data() + word.size() || word.empty()) {
        Damaged("\"" + std::string(word) + "\" не число");
    }
    return value;
}

// Splits at each single blank and keeps empty words: "owner 7  " gives four, the last two empty.
// An owner without boot id and start time is written that way, and HeaderReader would refuse the
// line if the empty words were dropped.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at <= line.size()) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// Reads the header line by line, in order.
class HeaderReader {
  public:
    // Only a view is kept, so the file's bytes must outlive the reader and the words it hands out.
    explicit HeaderReader(std::string_view file) : file_(file) {}

    // The words of the next line, which must begin with `key`.
    std::vector<std::string_view> Line(std::string_view key, std::size_t words) {
        const std::size_t end = file_.find('\n', at_);
        if (end == std::string_view::npos || end - at_ > kMaxHeaderBytes) {
            Damaged("заголовок оборван");
        }
        const std::string_view line = file_.substr(at_, end - at_);
        at_ = end + 1;
        std::vector<std::string_view> found = Words(line);
        if (found.size() != words + 1 || found.front() != key) {
            Damaged("нет строки \"" + std::string(key) + "\" на её месте");
        }
        found.erase(found.begin());
        return found;
    }

    std::size_t At() const { return at_; }

  private:
    std::string_view file_;
    std::size_t at_ = 0;
};

bool OwnedPlainFile(const std::filesystem::path& path, std::string& why) {
    struct stat status {};
    // lstat looks at the entry itself, so a symbolic link fails the next test instead of having
    // its target judged.
    if (::lstat(path.c_str(), &status) != 0) {
        why = "его нельзя прочитать";
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        why = "это не обычный файл";
        return false;
    }
    if (status.st_uid != ::geteuid()) {
        why = "он принадлежит другому пользователю";
        return false;
    }
    return true;
}

// Renames a refused file out of the store's way, to a name not yet taken.
std::filesystem::path SetAside(const std::filesystem::path& file) {
    // Tries "x.recovery.refused", then "x.recovery.1.refused" and so on up to 99. If none works,
    // the empty path is returned and the file stays where it was.
    for (int n = 0; n < 100; ++n) {
        std::filesystem::path aside = file;
        aside +=
            (n == 0 ? std::string() : "." + std::to_string(n)) + std::string(kSetAsideExtension);
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(aside, error))) {
            std::filesystem::rename(file, aside, error);
            if (!error) {
                return aside;
            }
        }
    }
    return {};
}

// The header up to its checksum line, for bytes of `length`.
std::string HeaderOf(const RecoveryRecord& record, std::size_t length) {
    std::string header;
    header += kMagic;
    header += "\ndocument " + Escape(record.document);
    header += "\nsaved " + std::to_string(record.savedAt);
    header += "\nowner " + std::to_string(record.owner.pid) + " " + Escape(record.owner.boot) +
              " " + Escape(record.owner.start);
    if (record.disk) {
        header += "\ndisk " + std::to_string(record.disk->device) + " " +
                  std::to_string(record.disk->inode) + " " + std::to_string(record.disk->size) +
                  " " + std::to_string(record.disk->modifiedNs);
    } else {
        // The dashes keep the count at four words, which DecodeRecord asks for with or without a
        // disk identity.
        header += "\ndisk - - - -";
    }
    header += "\nlength " + std::to_string(length) + "\n";
    return header;
}

// "checksum " and sixteen hexadecimal digits, then the line's end.
constexpr std::size_t kChecksumLineBytes = 26;

// The record's file is made in one buffer, so that a large text is held
// once: first its bytes, behind room for the longest header they could
// have (the room is returned), then the header just before them.
std::size_t MakeBytes(const RecoveryRecord& record, std::string& file) {
    // The length is the one part of the header not known yet, and the largest size_t has the most
    // digits, so the final header cannot outgrow the room. The record's other header fields must
    // therefore stay unchanged until PlaceHeader has run.
    const std::size_t room =
        HeaderOf(record, std::numeric_limits<std::size_t>::max()).size() + kChecksumLineBytes;
    file.assign(room, '\0');
    if (record.makeBytes) {
        record.makeBytes(file);
    } else {
        file += record.bytes;
    }
    return room;
}

// Where the file then begins.
std::size_t PlaceHeader(const RecoveryRecord& record, std::string& file, std::size_t room) {
    const std::string_view bytes = std::string_view(file).substr(room);
    std::string header = HeaderOf(record, bytes.size());
    header += "checksum " + Hex(Fnv1a(bytes, Fnv1a(header))) + "\n";
    // For a 5-byte text and a 64-bit size_t, the length takes 1 digit of the 20 allowed for, so
    // the header starts at offset 19 and ends exactly where the text begins.
    const std::size_t start = room - header.size();
    file.replace(start, header.size(), header);
    return start;
}

}  // namespace

ProcessStamp ThisProcess() {
    const std::string pid = std::to_string(::getpid());
    return {::getpid(), BootId(), StartTimeOf(pid)};
}

bool ProcessRunning(const ProcessStamp& stamp) {
    if (stamp.pid <= 0) {
        return false;
    }
    if (stamp.boot != BootId()) {
        return false;  // the system started again since
    }
    const std::string start = StartTimeOf(std::to_string(stamp.pid));
    // Where /proc exists, a process that is gone gives an empty start, and a reused number gives a
    // different one; neither matches the stamp. Only when both are empty is the signal test below
    // used.
    if (!start.empty() || !stamp.start.empty()) {
        return start == stamp.start;
    }
    // A system without /proc: whether any process has the number.
    return ::kill(static_cast<pid_t>(stamp.pid), 0) == 0 || errno == EPERM;
}

std::string EncodeRecord(const RecoveryRecord& record) {
    std::string file;
    const std::size_t start = PlaceHeader(record, file, MakeBytes(record, file));
    file.erase(0, start);
    return file;
}

RecoveryRecord DecodeRecord(std::string_view file) {
    if (file.substr(0, kMagic.size() + 1) != std::string(kMagic) + "\n") {
        throw RecoveryError("это не файл восстановления этой программы");
    }
    HeaderReader header(file);
    header.Line("NORBIX-RECOVERY", 1);
    RecoveryRecord record;
    record.document = Unescape(header.Line("document", 1)[0]);
    record.savedAt = ParseNumber<std::int64_t>(header.Line("saved", 1)[0]);
    const auto owner = header.Line("owner", 3);
    record.owner = {ParseNumber<std::int64_t>(owner[0]), Unescape(owner[1]), Unescape(owner[2])};
    const auto disk = header.Line("disk", 4);
    if (disk[0] != "-") {
        record.disk =
            FileIdentity{ParseNumber<std::uint64_t>(disk[0]), ParseNumber<std::uint64_t>(disk[1]),
                         ParseNumber<std::uint64_t>(disk[2]), ParseNumber<std::int64_t>(disk[3])};
    }
    const auto length = ParseNumber<std::uint64_t>(header.Line("length", 1)[0]);
    // Noted before the checksum line is read, because the sum covers the header up to and
    // including the length line, then the bytes.
    const std::size_t summed = header.At();
    const auto sum = ParseNumber<std::uint64_t>(header.Line("checksum", 1)[0], 16);
    const std::string_view bytes = file.substr(header.At());
    if (bytes.size() != length) {
        Damaged("в нём " + std::to_string(bytes.size()) + " байт текста вместо " +
                std::to_string(length));
    }
    if (Fnv1a(bytes, Fnv1a(file.substr(0, summed))) != sum) {
        Damaged("контрольная сумма не сходится");
    }
    record.bytes = std::string(bytes);
    return record;
}

// Makes nothing on disk yet. With boot id "1f2e3d4c-...", process 4321 and start time 98765, the
// own file is "1f2e3d4c-4321-98765.recovery".
RecoveryStore::RecoveryStore(std::filesystem::path folder)
    : folder_(std::move(folder)), self_(ThisProcess()) {
    // One file per program, named so that a later program with the same
    // number takes no earlier one's place.
    ownFile_ = folder_ / (self_.boot.substr(0, 8) + "-" + std::to_string(self_.pid) + "-" +
                          self_.start + std::string(kExtension));
}

RecoveryStore::~RecoveryStore() {
    {
        const std::lock_guard lock(lock_);
        // Set under the lock, so that the writer cannot miss it between testing its condition and
        // going to sleep. A record still waiting is written first, so the join can take as long as
        // that write.
        stopping_ = true;
    }
    changed_.notify_all();
    if (writer_.joinable()) {
        writer_.join();
    }
}

std::filesystem::path RecoveryStore::DefaultFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        return std::filesystem::path(state) / "norbix";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd* user = ::getpwuid(::geteuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    // Never a folder relative to wherever the program was started: without a
    // home there is no store.
    if (home == nullptr || home[0] != '/') {
        return {};
    }
    return std::filesystem::path(home) / ".local" / "state" / "norbix";
}

void RecoveryStore::MakeFolder() const {
    if (!folder_.is_absolute()) {
        throw FileError("Нет папки для несохранённых текстов: не задана домашняя папка");
    }
    std::error_code error;
    // A failure here is not reported by itself: mkdir then fails too, and its errno goes into the
    // message. The last folder is made separately so that it starts out with mode 0700.
    std::filesystem::create_directories(folder_.parent_path(), error);
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) {
        throw FileError("Не удалось создать папку \"" + folder_.string() +
                        "\": " + std::generic_category().message(errno));
    }
    struct stat status {};
    if (::lstat(folder_.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid()) {
        throw FileError("Папка \"" + folder_.string() + "\" не принадлежит пользователю");
    }
    if ((status.st_mode & 0777) != 0700) {
        ::chmod(folder_.c_str(), 0700);
    }
}

void RecoveryStore::Store(RecoveryRecord& record, std::optional<std::uint64_t> generation) {
    MakeFolder();
    record.owner = self_;
    record.savedAt = static_cast<std::int64_t>(std::time(nullptr));
    // A later write or a removal takes over from the bytes still being made.
    const auto overtaken = [&] { return generation && *generation != generation_.load(); };
    std::string file;
    const std::size_t room = MakeBytes(record, file);
    // Tested once before the whole text is hashed and once more just before the file is replaced.
    // A caller arriving after the second test waits in TakeOver until this write ends, then writes
    // or removes after it. Write passes no generation and is never overtaken.
    if (overtaken()) {
        return;
    }
    const std::size_t start = PlaceHeader(record, file, room);
    if (overtaken()) {
        return;
    }
    WriteFileReplacing(ownFile_, std::string_view(file).substr(start), FileMode::OwnerOnly);
}

void RecoveryStore::TakeOver(std::unique_lock<std::mutex>& lock) {
    // The writer reads the count under the same lock as it takes a record, so a record taken
    // earlier is overtaken and one taken later is not.
    ++generation_;
    waiting_.reset();
    // The wait lets go of the lock, which the writer needs to clear busy_. On return the lock is
    // held again and nobody is writing.
    changed_.wait(lock, [this] { return !busy_; });
}

void RecoveryStore::Write(RecoveryRecord record) {
    std::unique_lock lock(lock_);
    TakeOver(lock);
    // Keeps the writer's thread and other callers out while the lock is released for the slow file
    // work; WriteInBackground can still leave a record meanwhile.
    busy_ = true;
    lock.unlock();
    const auto done = [this] {
        const std::lock_guard relock(lock_);
        busy_ = false;
        changed_.notify_all();
    };
    // busy_ must be cleared after a failure too, or Finish and later writes would wait for ever.
    try {
        Store(record, std::nullopt);
    } catch (...) {
        done();
        throw;
    }
    done();
}

void RecoveryStore::WriteInBackground(RecoveryRecord record) {
    const std::lock_guard lock(lock_);
    waiting_ = std::move(record);
    if (!writer_.joinable()) {
        writer_ = std::thread([this] { WriteWaiting(); });
    }
    changed_.notify_all();
}

void RecoveryStore::WriteWaiting() {
    std::unique_lock lock(lock_);
    for (;;) {
        // When the store is stopping, a record still waiting passes the test below and is written;
        // the thread returns on the next round.
        changed_.wait(lock, [this] { return (waiting_ && !busy_) || stopping_; });
        if (!waiting_ || busy_) {
            return;  // stopping, nothing left to write
        }
        RecoveryRecord record = std::move(*waiting_);
        // An optional that was moved from still counts as filled, so without the reset the loop
        // would write an emptied record next.
        waiting_.reset();
        busy_ = true;
        const std::uint64_t generation = generation_.load();
        lock.unlock();
        try {
            Store(record, generation);
        } catch (const std::exception& failure) {
            const std::lock_guard relock(lock_);
            error_ = failure.what();
        }
        // The text is let go before anyone learns that the write is over.
        record = RecoveryRecord();
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

void RecoveryStore::Finish() {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [this] { return !waiting_ && !busy_; });
}

std::optional<std::string> RecoveryStore::TakeError() {
    const std::lock_guard lock(lock_);
    return std::exchange(error_, std::nullopt);
}

void RecoveryStore::RemoveOwn() {
    std::unique_lock lock(lock_);
    TakeOver(lock);
    std::error_code ignored;
    // Done with the lock still held, so that the writer cannot start on a new record between the
    // wait and the removal.
    std::filesystem::remove(ownFile_, ignored);
}

std::vector<FoundRecord> RecoveryStore::FindStale(std::vector<RefusedRecord>& refused) const {
    std::vector<FoundRecord> found;
    std::error_code error;
    // A folder that does not exist or cannot be opened gives the end iterator, so the result is
    // simply empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        const std::filesystem::path& file = entry.path();
        if (file.extension() != kExtension || file == ownFile_) {
            continue;
        }
        std::string why;
        std::optional<RecoveryRecord> record;
        if (OwnedPlainFile(file, why)) {
            try {
                record = DecodeRecord(ReadWholeFile(file, kMaxReadBytes + kMaxHeaderBytes));
            } catch (const RecoveryError& damaged) {
                why = damaged.what();
            } catch (const FileError& unreadable) {
                why = unreadable.what();
            } catch (const std::bad_alloc&) {
                why = "он слишком велик";
            }
        }
        if (!record) {
            refused.push_back({file, SetAside(file), why});
            continue;
        }
        // The record of a program still running is left in place, neither offered nor refused, as
        // its owner may yet replace it.
        if (!ProcessRunning(record->owner)) {
            found.push_back({file, std::move(*record)});
        }
    }
    std::sort(found.begin(), found.end(), [](const FoundRecord& a, const FoundRecord& b) {
        return a.record.savedAt > b.record.savedAt;
    });
    return found;
}

void RecoveryStore::Discard(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

}  // namespace nbx
