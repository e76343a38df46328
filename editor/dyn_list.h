// The undo list of the editor: a chain of snapshot records, newest first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

namespace nbx {

// Lengths of the common start of two texts, and of their common end, the
// latter at most `limit` (so that it need not overlap the start).
std::size_t CommonPrefix(std::string_view a, std::string_view b);
std::size_t CommonSuffix(std::string_view a, std::string_view b, std::size_t limit);

// The whole text of one snapshot, an immutable value. Copies share storage,
// and a text may be held as the bytes in which it differs from a neighbouring
// snapshot (the rest is taken from that neighbour), so that fifty snapshots
// of a large document with small edits between them cost about one copy.
class SnapshotText {
  public:
    SnapshotText() = default;
    explicit SnapshotText(std::string text);

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // The whole text, put together from the pieces it is held in.
    std::string str() const;

    // Holds this text from now on as its difference from `base` (same
    // content), unless that saves nothing or `base` is itself held as a
    // difference from this text.
    void ShareWith(const SnapshotText& base);

    // Bytes of storage this text keeps alive that are not yet in `seen`;
    // adds them to `seen`. Summed over several texts, shared bytes count once.
    std::size_t StoredBytes(std::unordered_set<const void*>& seen) const;

    friend bool operator==(const SnapshotText& text, std::string_view bytes);

  private:
    struct Piece;
    std::shared_ptr<Piece> piece_;
};

// One snapshot of the editor.
struct TUndoItem {
    TUndoItem* Next = nullptr;  // the next older record; none for the oldest
    SnapshotText Text;          // the whole text, line breaks as CR LF
    std::int32_t SelStart = 0;  // selection start, in bytes of Text
    std::int32_t SelLength = 0;
    std::uint8_t Encoding = 0;  // ViewEncoding when the snapshot was taken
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

  private:
    TUndoItem* Find(std::int32_t n) const;

    TUndoItem* head_ = nullptr;
    std::int32_t count_ = 0;
};

}  // namespace nbx
