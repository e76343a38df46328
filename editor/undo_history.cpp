#include "editor/undo_history.h"

#include "editor/step_keys.h"

#include <algorithm>
#include <unordered_set>

namespace nbx {

bool UndoHistory::KeyBeginsStep(int virtualKey, std::uint32_t now) const {
    return KeyBeginsUndoStep(virtualKey, now, lastStepTime_);
}

void UndoHistory::AdvanceForStep() {
    ++undoPos_;
    if (undoPos_ > kMaxUndoSteps) {
        if (records_.Count() > 0) {
            records_.Delete(1);
        }
        undoPos_ = kMaxUndoSteps;
    }
}

void UndoHistory::BeginStep(const TakeSnapshot& snapshot, std::uint32_t now) {
    AdvanceForStep();
    // The state on show and every state Redo could still reach.
    while (records_.Count() >= undoPos_) {
        records_.Delete(records_.Count());
    }
    AddRecord(snapshot());
    lastStepTime_ = now;
    stepPending_ = true;
    KeepWithinBudget(records_.Head()->Text.size());
}

void UndoHistory::AddRecord(TUndoItem record) {
    // Counted before the record joins: adding it packs the one before
    // against it, which would then seem to hold the new bytes.
    std::unordered_set<const void*> seen;
    if (const TUndoItem* newest = records_.Head()) {
        newest->Text.StoredBytes(seen);
    }
    storedAtMost_ += sizeof(TUndoItem) + record.Text.StoredBytes(seen);
    records_.Add(std::move(record));
}

void UndoHistory::KeepWithinBudget(std::size_t documentSize) {
    const std::size_t budget = std::max(kUndoBudgetFactor * documentSize, kMinUndoBudget);
    if (storedAtMost_ <= budget) {
        return;
    }
    // Right after a step is begun, every record is older than the one on show.
    const std::int32_t oldestKept = records_.OldestWithin(budget, storedAtMost_);
    for (std::int32_t i = 1; i < oldestKept; ++i) {
        records_.Delete(1);
    }
    undoPos_ -= oldestKept - 1;
}

void UndoHistory::NoteEdit() {
    // Right after Undo or Redo the text on show is record undoPos_ + 1. An
    // edit made now without a step of its own (typing within four seconds,
    // Delete, a text command) would be lost to the next Undo and unreachable
    // by Redo; it starts a new branch instead, as if a step had been begun
    // just before it, whose snapshot is that record.
    if (stepPending_ || records_.Count() <= undoPos_) {
        return;
    }
    AdvanceForStep();
    while (records_.Count() > undoPos_) {
        records_.Delete(records_.Count());
    }
    stepPending_ = true;
}

std::optional<TUndoItem> UndoHistory::Undo(const TakeSnapshot& present) {
    if (!CanUndo()) {
        return std::nullopt;
    }
    if (stepPending_) {
        // The present state, so that Redo can come back to it.
        AddRecord(present());
        stepPending_ = false;
    }
    TUndoItem record = records_.Get(undoPos_);
    --undoPos_;
    return record;
}

std::optional<TUndoItem> UndoHistory::Redo() {
    if (!CanRedo()) {
        return std::nullopt;
    }
    ++undoPos_;
    return records_.Get(undoPos_ + 1);
}

bool UndoHistory::CanUndo() const {
    return undoPos_ != 0 && records_.Count() >= undoPos_;
}

bool UndoHistory::CanRedo() const {
    return records_.Count() - undoPos_ - 1 > 0;
}

void UndoHistory::Clear() {
    undoPos_ = 0;
    records_.Clear();
    storedAtMost_ = 0;
}

}  // namespace nbx
