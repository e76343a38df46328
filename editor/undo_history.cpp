#include "editor/undo_history.h"

#include "editor/step_keys.h"

#include <algorithm>

namespace nbx {
namespace {

// Steps between two measurements of the history's storage.
constexpr int kStepsPerMeasurement = 16;

}  // namespace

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
    records_.Add(snapshot());
    lastStepTime_ = now;
    stepPending_ = true;
    KeepWithinBudget(records_.Head()->Text.size());
}

void UndoHistory::KeepWithinBudget(std::size_t documentSize) {
    if (++stepsSinceMeasured_ < kStepsPerMeasurement) {
        return;
    }
    stepsSinceMeasured_ = 0;
    const std::size_t budget = std::max(kUndoBudgetFactor * documentSize, kMinUndoBudget);
    // The newest record stays whatever it costs: it is the state on show.
    const std::int32_t oldestKept = std::min(records_.OldestWithin(budget), records_.Count());
    const std::int32_t dropped = std::min(oldestKept - 1, undoPos_ - 1);
    for (std::int32_t i = 0; i < dropped; ++i) {
        records_.Delete(1);
    }
    undoPos_ -= std::max(dropped, 0);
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
        records_.Add(present());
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
}

}  // namespace nbx
