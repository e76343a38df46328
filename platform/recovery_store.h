// The recovery store: while a document has unsaved changes, its bytes (as Save
// would write them) are kept in a private file of the user's state folder, so
// that a program that is killed, or ends with its session, loses nothing. At
// the next start a record whose program no longer runs is offered back.
//
// A record is one file: a header of text lines naming the document's file,
// the time, the owning process and a checksum, then the bytes.
#pragma once

#include "platform/file_identity.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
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
    // For a record to be written: when set, makes the bytes instead, by
    // appending them to its argument, on the thread that writes the record,
    // so that the caller need not copy a large text.
    std::function<void(std::string& out)> makeBytes;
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
    // here): a new file, flushed and renamed over the old, so that a crash
    // at any moment leaves the old record or the new one whole. A background
    // write still waiting is given up for it. Throws FileError.
    void Write(RecoveryRecord record);
    // The same on a thread of the store's own, after the write in progress;
    // a record still waiting for its turn is replaced by this one, and the
    // caller never waits. A failure is kept for TakeError.
    void WriteInBackground(RecoveryRecord record);
    // Waits until the background writes are done.
    void Finish();
    // The failure of the last background write, once.
    std::optional<std::string> TakeError();
    // Removes this process's record; a background write waiting is given
    // up, and one in progress finishes first.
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
    // Writes `record` as Write does; one made in the background for
    // `generation` is given up when a caller wrote or removed the record
    // while its bytes were made.
    void Store(RecoveryRecord& record, std::optional<std::uint64_t> generation);
    // The writer's thread: the waiting record, one after another.
    void WriteWaiting();
    // Gives up the record waiting and the bytes being made in the
    // background, and waits for the write in progress; `lock` held.
    void TakeOver(std::unique_lock<std::mutex>& lock);

    std::filesystem::path folder_;
    std::filesystem::path ownFile_;
    ProcessStamp self_;

    std::mutex lock_;
    std::condition_variable changed_;
    std::optional<RecoveryRecord> waiting_;
    // Someone writes or removes the own file: the writer's thread, or a
    // caller of Write or RemoveOwn.
    bool busy_ = false;
    bool stopping_ = false;
    // Counts the writes and removals of callers: a background record made
    // for an earlier count is not written.
    std::atomic<std::uint64_t> generation_{0};
    std::optional<std::string> error_;
    std::thread writer_;
};

}  // namespace nbx
