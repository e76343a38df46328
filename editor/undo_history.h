// The editor's undo history: whole-text snapshots and the rules of when a
// step begins and where Undo and Redo lead. The editor control takes the
// snapshots and puts back the records handed out here; no Qt in this class.
#pragma once

#include "editor/dyn_list.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace nbx {

// Steps the history can go back at most; it holds one record more, the state
// that the first Undo leaves. Snapshots share their chunks, so many steps of
// typing cost little; memory bounds the history before this number does.
inline constexpr std::int32_t kMaxUndoSteps = 1000;

// The snapshots together may keep this many times the document's size, and
// at least kMinUndoBudget bytes; past that the oldest steps go.
inline constexpr std::size_t kUndoBudgetFactor = 2;
inline constexpr std::size_t kMinUndoBudget = 4 * 1024 * 1024;

class UndoHistory {
  public:
    // A snapshot of the state on show, called only when the history keeps
    // one, so that no copy of a large text is made for nothing.
    using TakeSnapshot = std::function<TUndoItem()>;

    // Whether the key-down of `virtualKey` at tick `now` begins a step
    // (KeyBeginsUndoStep, counted from the last step begun).
    bool KeyBeginsStep(int virtualKey, std::uint32_t now) const;

    // Records the state on show as a new step, begun at tick `now`; the states
    // Redo could still reach are dropped, and the oldest steps beyond
    // kMaxUndoSteps or beyond the memory budget.
    void BeginStep(const TakeSnapshot& snapshot, std::uint32_t now);
    // The text on show was edited, not by Undo or Redo.
    void NoteEdit();

    // The record to put back for Undo; the present state, taken by `present`
    // unless the history holds it already, stays for Redo. Then the record to
    // put back for Redo. Nothing when the move is not possible.
    std::optional<TUndoItem> Undo(const TakeSnapshot& present);
    std::optional<TUndoItem> Redo();
    bool CanUndo() const;
    bool CanRedo() const;

    // Forgets every snapshot; the pending flag and the time of the last step
    // stay.
    void Clear();

    const TDynaList& Records() const { return records_; }
    // The number of the record the next Undo puts back; 0 when there is none.
    std::int32_t UndoPos() const { return undoPos_; }
    // Set by a step begun; the text may have changed since the newest record.
    bool StepPending() const { return stepPending_; }
    std::uint32_t LastStepTime() const { return lastStepTime_; }

  private:
    // Moves the position on by one for a new step, dropping the oldest record
    // beyond the cap.
    void AdvanceForStep();
    // Adds `record` as the newest, counting what it keeps beyond the record
    // before it.
    void AddRecord(TUndoItem record);
    // Drops the oldest records while the history keeps more than its budget
    // for a document of `documentSize` bytes. The storage is counted only
    // when the bound kept step by step passes the budget: counting what the
    // records share walks every one of them.
    void KeepWithinBudget(std::size_t documentSize);

    TDynaList records_;
    std::int32_t undoPos_ = 0;
    // At least the storage the records keep: the last count, plus what each
    // record added since kept beyond the one before it.
    std::size_t storedAtMost_ = 0;
    bool stepPending_ = false;
    std::uint32_t lastStepTime_ = 0;
};

}  // namespace nbx
