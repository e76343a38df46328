#include "editor/dyn_list.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace nbx {

// A text is `own` alone, or, with a base, an edit of the base's text: a row
// of steps, each skipping bytes of the base, inserting the next bytes of
// `own` and copying bytes of the base. The steps are packed as numbers of
// 7 bits a byte, and a mark every so many steps lets a read start in the
// middle. A piece changes only in how it holds its text, never in the text,
// so every copy may share it.
struct SnapshotText::Piece {
    struct Mark {
        std::size_t text = 0;    // where the step begins in this text
        std::size_t base = 0;    // in the base's text
        std::size_t own = 0;     // in `own`
        std::size_t script = 0;  // in `script`
    };
    static constexpr std::size_t kStepsPerMark = 32;

    std::shared_ptr<Piece> base;
    std::string script;       // with a base only: skip, insert, copy, skip, ...
    std::vector<Mark> marks;  // one before every kStepsPerMark-th step
    std::string own;
    std::size_t size = 0;
};

namespace {

void PutNumber(std::string& script, std::size_t n) {
    while (n >= 0x80) {
        script += static_cast<char>((n & 0x7F) | 0x80);
        n >>= 7;
    }
    script += static_cast<char>(n);
}

std::size_t TakeNumber(std::string_view script, std::size_t& at) {
    std::size_t n = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(script[at++]);
        n |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (byte < 0x80) {
            return n;
        }
    }
}

// Appends bytes [from, from + count) of the text that `piece` holds (a
// template only because the piece type is private to SnapshotText).
template <typename PieceT>
void AppendRange(const PieceT& piece, std::size_t from, std::size_t count, std::string& out) {
    if (!piece.base) {
        out.append(piece.own, from, count);
        return;
    }
    auto mark = std::upper_bound(piece.marks.begin(), piece.marks.end(), from,
                                 [](std::size_t at, const auto& m) { return at < m.text; });
    auto position = *(mark - 1);
    const std::size_t end = from + count;
    // The part of [at, at + length) that is wanted, read by `take`.
    const auto wanted = [&](std::size_t at, std::size_t length, auto take) {
        const std::size_t first = std::max(at, from);
        const std::size_t last = std::min(at + length, end);
        if (first < last) {
            take(first - at, last - first);
        }
    };
    while (position.text < end) {
        position.base += TakeNumber(piece.script, position.script);
        const std::size_t inserted = TakeNumber(piece.script, position.script);
        wanted(position.text, inserted, [&](std::size_t offset, std::size_t length) {
            out.append(piece.own, position.own + offset, length);
        });
        position.text += inserted;
        position.own += inserted;
        const std::size_t copied = TakeNumber(piece.script, position.script);
        wanted(position.text, copied, [&](std::size_t offset, std::size_t length) {
            AppendRange(*piece.base, position.base + offset, length, out);
        });
        position.text += copied;
        position.base += copied;
    }
}

// How far past a difference the walk looks for the texts to agree again,
// and how many bytes must agree to count.
constexpr std::size_t kReach = 256;
constexpr std::size_t kAgreeing = 32;

// Where `text` and `base`, differing at `i` and `j`, agree again: the nearest
// pair of places from which kAgreeing bytes are equal, or the ends of the
// parts compared (`textEnd`, `baseEnd`). Nothing beyond kReach bytes.
std::optional<std::pair<std::size_t, std::size_t>> Resync(std::string_view text, std::size_t i,
                                                          std::size_t textEnd,
                                                          std::string_view base, std::size_t j,
                                                          std::size_t baseEnd) {
    for (std::size_t total = 1; total <= 2 * kReach; ++total) {
        for (std::size_t skip = total > kReach ? total - kReach : 0;
             skip <= std::min(total, kReach); ++skip) {
            const std::size_t p = i + skip;
            const std::size_t q = j + (total - skip);
            if (p > textEnd || q > baseEnd) {
                continue;
            }
            if (p == textEnd && q == baseEnd) {
                return std::pair{p, q};
            }
            if (p + kAgreeing <= text.size() && q + kAgreeing <= base.size() && p < textEnd &&
                q < baseEnd && text[p] == base[q] &&
                std::memcmp(text.data() + p, base.data() + q, kAgreeing) == 0) {
                return std::pair{p, q};
            }
        }
    }
    return std::nullopt;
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

    // The common start and end, and between them a walk that after each
    // difference finds the texts in step again a few bytes on: one edit, or
    // the many small ones of a replacement all over the text, cost only
    // their own bytes and a few more. A difference the walk cannot get past
    // is kept whole.
    const std::size_t prefix = CommonPrefix(mine, other);
    const std::size_t suffix =
        CommonSuffix(mine, other, std::min(mine.size(), other.size()) - prefix);
    if (prefix + suffix == 0) {
        return;
    }
    Piece edit;
    Piece::Mark position;
    std::size_t steps = 0;
    const auto step = [&](std::size_t skip, std::string_view inserted, std::size_t copied) {
        if (steps++ % Piece::kStepsPerMark == 0) {
            position.script = edit.script.size();
            edit.marks.push_back(position);
        }
        PutNumber(edit.script, skip);
        PutNumber(edit.script, inserted.size());
        PutNumber(edit.script, copied);
        edit.own.append(inserted);
        position.text += inserted.size() + copied;
        position.base += skip + copied;
        position.own += inserted.size();
    };
    const std::size_t mineEnd = mine.size() - suffix;
    const std::size_t otherEnd = other.size() - suffix;
    step(0, {}, prefix);
    std::size_t i = prefix;
    std::size_t j = prefix;
    while (i < mineEnd || j < otherEnd) {
        const auto agree = Resync(mine, i, mineEnd, other, j, otherEnd);
        const auto [p, q] = agree.value_or(std::pair{mineEnd, otherEnd});
        const std::size_t same =
            CommonPrefix(mine.substr(p, mineEnd - p), other.substr(q, otherEnd - q));
        step(q - j, mine.substr(i, p - i), same);
        i = p + same;
        j = q + same;
    }
    step(0, {}, suffix);
    const std::size_t held =
        edit.own.size() + edit.script.size() + edit.marks.size() * sizeof(Piece::Mark);
    if (held >= mine.size()) {
        return;  // held this way it would save nothing
    }
    piece_->base = base.piece_;
    piece_->script = std::move(edit.script);
    piece_->script.shrink_to_fit();
    piece_->marks = std::move(edit.marks);
    piece_->marks.shrink_to_fit();
    // Released first: assigning a short string would keep the long buffer.
    std::string().swap(piece_->own);
    piece_->own = std::move(edit.own);
    piece_->own.shrink_to_fit();
}

std::size_t SnapshotText::StoredBytes(std::unordered_set<const void*>& seen) const {
    std::size_t bytes = 0;
    for (const Piece* p = piece_.get(); p != nullptr; p = p->base.get()) {
        if (!seen.insert(p).second) {
            break;  // this piece and everything it rests on are counted
        }
        bytes += sizeof(Piece) + p->own.capacity() + p->script.capacity() +
                 p->marks.capacity() * sizeof(Piece::Mark);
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
