// The undo list of the editor: a chain of snapshot records, newest first.
#pragma once

#include "editor/document_form.h"
#include "editor/snapshot_text.h"

#include <cstddef>
#include <cstdint>

namespace nbx {

// One snapshot of the editor.
struct TUndoItem {
    TUndoItem* Next = nullptr;  // the next older record; none for the oldest
    SnapshotText Text;          // the whole text, line breaks as CR LF
    std::int32_t SelStart = 0;  // selection start, in bytes of Text
    std::int32_t SelLength = 0;
    std::uint8_t Encoding = 0;  // the document's view encoding then
    DocumentForm Form;          // the form Save would have written it in
};

// Owns the records, numbered from 1 (the oldest) to Count() (the newest).
class TDynaList {
  public:
    TDynaList() = default;
    TDynaList(const TDynaList&) = delete;
    TDynaList& operator=(const TDynaList&) = delete;
    ~TDynaList();

    // The newest record; null when the list is empty.
    const TUndoItem* Head() const { return head_; }
    std::int32_t Count() const { return count_; }

    // Appends `record` as the newest (number Count() + 1). The record that
    // was newest is from now on held as its difference from the new one.
    void Add(TUndoItem record);
    // A copy of record n; its Next is null. Throws std::out_of_range unless
    // 1 <= n <= Count().
    TUndoItem Get(std::int32_t n) const;
    // Removes record n; the numbers of the newer records drop by one. Throws
    // std::out_of_range unless 1 <= n <= Count().
    void Delete(std::int32_t n);
    void Clear();

    // Snapshot storage in use, every shared byte counted once.
    std::size_t StoredBytes() const;
    // The number of the oldest record that can stay when the newest ones
    // together, from the newest back, may keep `budget` bytes of storage
    // (the newest always stays), and in `kept` what those keep.
    std::int32_t OldestWithin(std::size_t budget, std::size_t& kept) const;

  private:
    TUndoItem* Find(std::int32_t n) const;

    TUndoItem* head_ = nullptr;
    std::int32_t count_ = 0;
};

}  // namespace nbx
