// The old text of a file written in place, kept until the new text is on
// the disk: a save killed or failing halfway leaves it recoverable, and the
// next start of the program names it.
#pragma once

#include "platform/posix_file.h"

#include <sys/types.h>

#include <filesystem>
#include <vector>

namespace nbx {

// Where the copies are kept: "norbix/backup" in $XDG_STATE_HOME, or in
// ~/.local/state where that is not set.
std::filesystem::path BackupFolder();

class SaveBackup {
  public:
    // Copies the `size` bytes of the open file `source` into a new file of
    // the backup folder, flushed, and notes that it belongs to `original`.
    // The copy is held locked, so that no other program takes it for a
    // leftover while this save lasts. Throws FileError.
    static SaveBackup Take(int source, off_t size, const std::filesystem::path& original);

    // Writes the old text back into `target` (the file it was taken from)
    // and flushes it; the system's error number, or 0.
    int PutBack(int target) const;

    // The new text is on the disk: the copy goes.
    void Remove();

    const std::filesystem::path& path() const { return copy_; }

  private:
    FileDescriptor file_;
    off_t size_ = 0;
    std::filesystem::path copy_;
    std::filesystem::path note_;
};

// A copy that a save which did not finish left behind: the file it was
// saving (empty when unknown) and the copy of its old text.
struct InterruptedSave {
    std::filesystem::path original;
    std::filesystem::path copy;
};

// The copies of the backup folder that no running save holds.
std::vector<InterruptedSave> InterruptedSaves();

// The message that names them for the user, or "" when there are none.
std::string InterruptedSavesMessage(const std::vector<InterruptedSave>& saves);

}  // namespace nbx
