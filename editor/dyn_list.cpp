/*
 * Keeps undo snapshots in a singly linked chain whose head is the newest record, while callers
 * number them from the oldest. Lookups therefore walk back from the head.
 */
#include "editor/dyn_list.h"

#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>

namespace nbx {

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
    // The head has number count_: with 5 records, finding 3 takes two steps.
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
    // The copy must not point into a chain that it does not own.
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
        // The links run only from newer to older, so unlinking a record needs its newer neighbour.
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

std::int32_t TDynaList::OldestWithin(std::size_t budget, std::size_t& kept) const {
    std::unordered_set<const void*> seen;
    kept = 0;
    std::int32_t number = count_;
    for (const TUndoItem* item = head_; item != nullptr; item = item->Next, --number) {
        const std::size_t bytes = sizeof(TUndoItem) + item->Text.StoredBytes(seen);
        // With 5 records of 100 bytes each and a budget of 250, the third from the top would make
        // 300, so the answer is 4 with 200 kept. The second condition lets the newest stay even
        // when it alone exceeds the budget.
        if (kept + bytes > budget && number < count_) {
            return number + 1;
        }
        kept += bytes;
    }
    return 1;
}

}  // namespace nbx
