#include "editor/dyn_list.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace nbx {

// A text is its base's first `prefix` bytes, then `own`, then the base's last
// `suffix` bytes; without a base it is `own` alone. A piece changes only in how
// it holds its text, never in the text, so every copy may share it.
struct SnapshotText::Piece {
    std::shared_ptr<Piece> base;
    std::size_t prefix = 0;
    std::string own;
    std::size_t suffix = 0;
    std::size_t size = 0;
};

namespace {

// Appends bytes [from, from + count) of the text that `piece` holds (a
// template only because the piece type is private to SnapshotText).
template <typename PieceT>
void AppendRange(const PieceT& piece, std::size_t from, std::size_t count, std::string& out) {
    const PieceT* current = &piece;
    while (count > 0) {
        if (!current->base) {
            out.append(current->own, from, count);
            return;
        }
        const std::size_t ownEnd = current->prefix + current->own.size();
        if (from < current->prefix) {
            const std::size_t take = std::min(count, current->prefix - from);
            AppendRange(*current->base, from, take, out);
            from += take;
            count -= take;
        } else if (from < ownEnd) {
            const std::size_t take = std::min(count, ownEnd - from);
            out.append(current->own, from - current->prefix, take);
            from += take;
            count -= take;
        } else {
            // The rest lies in the suffix: continue in the base, where it ends.
            from = current->base->size - (current->size - from);
            current = current->base.get();
        }
    }
}

}  // namespace

std::size_t CommonPrefix(std::string_view a, std::string_view b) {
    const std::size_t limit = std::min(a.size(), b.size());
    constexpr std::size_t kBlock = 4096;
    std::size_t i = 0;
    while (i + kBlock <= limit && std::memcmp(a.data() + i, b.data() + i, kBlock) == 0) {
        i += kBlock;
    }
    while (i < limit && a[i] == b[i]) {
        ++i;
    }
    return i;
}

std::size_t CommonSuffix(std::string_view a, std::string_view b, std::size_t limit) {
    constexpr std::size_t kBlock = 4096;
    std::size_t n = 0;
    while (n + kBlock <= limit && std::memcmp(a.data() + a.size() - n - kBlock,
                                              b.data() + b.size() - n - kBlock, kBlock) == 0) {
        n += kBlock;
    }
    while (n < limit && a[a.size() - n - 1] == b[b.size() - n - 1]) {
        ++n;
    }
    return n;
}

SnapshotText::SnapshotText(std::string text) : piece_(std::make_shared<Piece>()) {
    piece_->size = text.size();
    piece_->own = std::move(text);
}

std::size_t SnapshotText::size() const {
    return piece_ ? piece_->size : 0;
}

std::string SnapshotText::str() const {
    std::string text;
    if (piece_) {
        text.reserve(piece_->size);
        AppendRange(*piece_, 0, piece_->size, text);
    }
    return text;
}

void SnapshotText::ShareWith(const SnapshotText& base) {
    if (!piece_ || !base.piece_ || piece_ == base.piece_) {
        return;
    }
    for (const Piece* p = base.piece_.get(); p != nullptr; p = p->base.get()) {
        if (p == piece_.get()) {
            return;  // the base is held through this text: no loops
        }
    }
    // Views of whole texts; a text held in pieces is put together first.
    std::string mineWhole;
    std::string baseWhole;
    std::string_view mine = piece_->own;
    std::string_view other = base.piece_->own;
    if (piece_->base) {
        mineWhole = str();
        mine = mineWhole;
    }
    if (base.piece_->base) {
        baseWhole = base.str();
        other = baseWhole;
    }
    const std::size_t prefix = CommonPrefix(mine, other);
    const std::size_t suffix =
        CommonSuffix(mine, other, std::min(mine.size(), other.size()) - prefix);
    if (prefix + suffix == 0) {
        return;
    }
    std::string own(mine.substr(prefix, mine.size() - prefix - suffix));
    piece_->base = base.piece_;
    piece_->prefix = prefix;
    piece_->suffix = suffix;
    // Released first: assigning a short string would keep the long buffer.
    std::string().swap(piece_->own);
    piece_->own = std::move(own);
}

std::size_t SnapshotText::StoredBytes(std::unordered_set<const void*>& seen) const {
    std::size_t bytes = 0;
    for (const Piece* p = piece_.get(); p != nullptr; p = p->base.get()) {
        if (!seen.insert(p).second) {
            break;  // this piece and everything it rests on are counted
        }
        bytes += sizeof(Piece) + p->own.capacity();
    }
    return bytes;
}

bool operator==(const SnapshotText& text, std::string_view bytes) {
    return text.size() == bytes.size() && text.str() == bytes;
}

TDynaList::~TDynaList() {
    Clear();
}

namespace {

void CheckNumber(std::int32_t n, std::int32_t count) {
    if (n < 1 || n > count) {
        throw std::out_of_range("undo record " + std::to_string(n) + " of " +
                                std::to_string(count));
    }
}

}  // namespace

TUndoItem* TDynaList::Find(std::int32_t n) const {
    CheckNumber(n, count_);
    TUndoItem* item = head_;
    for (std::int32_t i = count_; i > n; --i) {
        item = item->Next;
    }
    return item;
}

void TDynaList::Add(TUndoItem record) {
    auto* item = new TUndoItem(std::move(record));
    item->Next = head_;
    if (head_ != nullptr) {
        head_->Text.ShareWith(item->Text);
    }
    head_ = item;
    ++count_;
}

TUndoItem TDynaList::Get(std::int32_t n) const {
    TUndoItem copy = *Find(n);
    copy.Next = nullptr;
    return copy;
}

void TDynaList::Delete(std::int32_t n) {
    CheckNumber(n, count_);
    TUndoItem* victim = nullptr;
    if (n == count_) {
        victim = head_;
        head_ = victim->Next;
    } else {
        TUndoItem* newer = Find(n + 1);
        victim = newer->Next;
        newer->Next = victim->Next;
    }
    delete victim;
    --count_;
}

void TDynaList::Clear() {
    while (head_ != nullptr) {
        TUndoItem* next = head_->Next;
        delete head_;
        head_ = next;
    }
    count_ = 0;
}

std::size_t TDynaList::StoredBytes() const {
    std::unordered_set<const void*> seen;
    std::size_t bytes = 0;
    for (const TUndoItem* item = head_; item != nullptr; item = item->Next) {
        bytes += sizeof(TUndoItem) + item->Text.StoredBytes(seen);
    }
    return bytes;
}

}  // namespace nbx
