// The recovery store: while a document has unsaved changes, its bytes (as Save
// would write them) are kept in a private file of the user's state folder, so
// that a program that is killed, or ends with its session, loses nothing. At
// the next start a record whose program no longer runs is offered back.
//
// A record is one file: a header of text lines naming the document's file,
// the time, the owning process and a checksum, then the bytes.
#pragma once

#include "platform/file_identity.h"

#include <cstdint>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nbx {

// A record that cannot be trusted; what() says why, for the user.
class RecoveryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A running process, told apart from a later one that got the same number.
struct ProcessStamp {
    std::int64_t pid = 0;
    std::string boot;   // the system's boot id
    std::string start;  // the process's start time since boot
    bool operator==(const ProcessStamp&) const = default;
};

// This process.
ProcessStamp ThisProcess();
// Whether the process `stamp` names still runs.
bool ProcessRunning(const ProcessStamp& stamp);

struct RecoveryRecord {
    std::string document;      // the document's file name as bytes, or "noname"
    std::int64_t savedAt = 0;  // seconds since the epoch
    ProcessStamp owner;
    // The document's file as the owner last read or wrote it.
    std::optional<FileIdentity> disk;
    std::string bytes;
};

std::string EncodeRecord(const RecoveryRecord& record);
// Throws RecoveryError for anything but a whole record in this form.
RecoveryRecord DecodeRecord(std::string_view file);

// A record of an earlier program, found at start.
struct FoundRecord {
    std::filesystem::path file;
    RecoveryRecord record;
};

// A file of the store that was not loaded, and where it was put aside.
struct RefusedRecord {
    std::filesystem::path file;
    std::filesystem::path setAside;
    std::string reason;
};

class RecoveryStore {
  public:
    // `folder` is made (0700) on the first write.
    explicit RecoveryStore(std::filesystem::path folder);
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;

    // $XDG_STATE_HOME/norbix, or ~/.local/state/norbix; empty without a home.
    static std::filesystem::path DefaultFolder();

    const std::filesystem::path& Folder() const { return folder_; }
    // This process's record.
    const std::filesystem::path& OwnFile() const { return ownFile_; }

    // Replaces this process's record by `record` (owner and time filled in
    // here): a new file, flushed and renamed over the old. Throws FileError.
    void Write(RecoveryRecord record);
    // The same on a thread of its own, after a write in progress; its
    // failure is kept for TakeError.
    void WriteInBackground(RecoveryRecord record);
    // Waits for a write in progress.
    void Finish();
    // The failure of the last background write, once.
    std::optional<std::string> TakeError();
    // Removes this process's record, after a write in progress.
    void RemoveOwn();

    // The records of programs that no longer run, newest first. A file that
    // is no record of ours (damaged, of another user, not a plain file) is
    // renamed aside and listed in `refused`, never loaded.
    std::vector<FoundRecord> FindStale(std::vector<RefusedRecord>& refused) const;
    // Removes a found record.
    static void Discard(const std::filesystem::path& file);

  private:
    // The folder made, private and ours; throws FileError otherwise.
    void MakeFolder() const;

    std::filesystem::path folder_;
    std::filesystem::path ownFile_;
    ProcessStamp self_;
    std::future<void> writing_;
    std::mutex errorLock_;
    std::optional<std::string> error_;
};

}  // namespace nbx
