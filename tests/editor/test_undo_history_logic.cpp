// The undo history's rules without a widget: a string stands for the text on
// show, and the test plays the editor's part as keys and commands arrive.
#include "editor/undo_history.h"

#include "editor/step_keys.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// What the editor control does around the history, on a clock moved by hand.
struct Editor {
    nbx::UndoHistory history;
    std::string text;
    std::uint32_t now = 1'000'000;

    // The state a record holds: the text as it is at the moment of the call, with the caret put at
    // its end. Nothing else is set, so a test that cares about the selection or the encoding
    // builds its own item.
    nbx::TUndoItem Snapshot() const {
        nbx::TUndoItem item;
        item.Text = nbx::SnapshotText(text);
        item.SelStart = static_cast<std::int32_t>(text.size());
        return item;
    }
    // The history gets a function rather than a finished item, so it can decide whether a snapshot
    // is needed at all. The function holds `this` and reads `text` when it is called, so it must
    // not outlive this Editor.
    nbx::UndoHistory::TakeSnapshot SnapshotTaker() {
        return [this] { return Snapshot(); };
    }

    // A command that begins a step of its own, such as Paste.
    void BeginStep() { history.BeginStep(SnapshotTaker(), now); }
    // An edit without a step of its own, such as Delete.
    void Edit(std::string edited) {
        // The text has already changed when NoteEdit() is told, and NoteEdit() is handed no
        // snapshot. A state that Undo should come back to must therefore be in a record before the
        // edit.
        text = std::move(edited);
        history.NoteEdit();
    }
    // Keys 50 ms apart: the step, if any, is begun before the character goes
    // in, as at key-down.
    void Type(const std::string& typed) {
        for (const char ch : typed) {
            // The clock moves before the key is judged, so these 50 ms count towards the four
            // seconds. After "a", a wait of 3950 and then "b" makes 4000 ms, which is not enough
            // for a step, while a wait of 3951 makes 4001, which is.
            now += 50;
            // Letters become their upper-case codes, 'a' giving 'A'. The mapping holds for
            // lower-case letters and Space, so typed text should keep to these.
            const int virtualKey = ch == ' ' ? nbx::kVkSpace : ch - 'a' + 'A';
            if (history.KeyBeginsStep(virtualKey, now)) {
                BeginStep();
            }
            Edit(text + ch);
        }
    }
    bool Undo() {
        // Undo gets the snapshot function because the text on show may not be in a record yet, and
        // Redo could not return to it otherwise. With no record to go to, `text` stays as it was.
        const auto record = history.Undo(SnapshotTaker());
        if (record) {
            text = record->Text.str();
        }
        return record.has_value();
    }
    // Redo needs no snapshot function: it moves only to states that an earlier Undo left in the
    // records.
    bool Redo() {
        const auto record = history.Redo();
        if (record) {
            text = record->Text.str();
        }
        return record.has_value();
    }
};

// One event of a sequence, or what must hold after the events before it.
struct Op {
    // The kinds up to Clear act on the editor; those from Text on only check it and change
    // nothing.
    enum Kind { Type, Edit, Step, Wait, Undo, Redo, Clear, Text, CanUndo, CanRedo, Records };
    Kind kind;
    // For Type these are the keys to press, for Edit the whole text after the edit, and for Text
    // the text expected on show.
    std::string text;
    // Milliseconds for Wait, a count for Records, and 0 or 1 for CanUndo and CanRedo.
    int number = 0;
};

Op TypeOp(std::string text) {
    return {Op::Type, std::move(text)};
}
Op EditOp(std::string text) {
    return {Op::Edit, std::move(text)};
}
Op StepOp() {
    return {Op::Step, {}};
}
Op WaitOp(int ms) {
    return {Op::Wait, {}, ms};
}
Op UndoOp() {
    return {Op::Undo, {}};
}
Op RedoOp() {
    return {Op::Redo, {}};
}
Op ClearOp() {
    return {Op::Clear, {}};
}
Op TextIs(std::string text) {
    return {Op::Text, std::move(text)};
}
Op CanUndoIs(bool can) {
    return {Op::CanUndo, {}, can};
}
Op CanRedoIs(bool can) {
    return {Op::CanRedo, {}, can};
}
Op RecordsAre(int count) {
    return {Op::Records, {}, count};
}

struct Sequence {
    const char* name;
    std::vector<Op> ops;
};

void CheckInvariants(const nbx::UndoHistory& history) {
    EXPECT_LE(history.UndoPos(), nbx::kMaxUndoSteps);
    // One record more than there are steps is allowed, because Undo also stores the state it
    // leaves so that Redo can come back to it.
    EXPECT_LE(history.Records().Count(), nbx::kMaxUndoSteps + 1);
}

TEST(UndoHistoryLogicTest, SequencesOfEvents) {
    // Take the edit after Undo: "one two" makes two records, "" at the first key and "one" at
    // Space. Undo shows "one", and EditOp("onez") drops "one two" but keeps "one" as a state to
    // return to. One Undo then gives "one" and a second gives "", though the edit began no step.
    const Sequence sequences[] = {
        {"nothing to undo or redo at first",
         {CanUndoIs(false), CanRedoIs(false), EditOp("x"), RecordsAre(0), CanUndoIs(false)}},
        {"typing within four seconds is one step",
         {TypeOp("abc"), RecordsAre(1), UndoOp(), TextIs(""), CanUndoIs(false), CanRedoIs(true),
          RedoOp(), TextIs("abc"), CanRedoIs(false), CanUndoIs(true)}},
        {"Space begins a step, the letters after it none",
         {TypeOp("ab cd"), RecordsAre(2), UndoOp(), TextIs("ab"), RedoOp(), TextIs("ab cd"),
          UndoOp(), UndoOp(), TextIs(""), CanUndoIs(false)}},
        {"a letter 4000 ms after the last step begins none",
         {TypeOp("a"), WaitOp(3950), TypeOp("b"), RecordsAre(1)}},
        {"a letter 4001 ms after the last step begins one",
         {TypeOp("a"), WaitOp(3951), TypeOp("b"), RecordsAre(2), UndoOp(), TextIs("a")}},
        {"a command's step restarts the four seconds",
         {TypeOp("a"), WaitOp(5000), StepOp(), EditOp("aX"), WaitOp(3000), TypeOp("b"),
          RecordsAre(2), UndoOp(), TextIs("a")}},
        {"edits while a step is open add nothing",
         {TypeOp("ab"), EditOp("xy"), RecordsAre(1), UndoOp(), TextIs(""), RedoOp(), TextIs("xy")}},
        {"Undo twice, a late letter, Undo, Redo",
         {TypeOp("one two "), UndoOp(), TextIs("one two"), UndoOp(), TextIs("one"), WaitOp(5000),
          TypeOp("x"), TextIs("onex"), UndoOp(), TextIs("one"), RedoOp(), TextIs("onex"),
          CanRedoIs(false)}},
        {"an edit after Undo without a step of its own drops the redo branch",
         {TypeOp("one two"), UndoOp(), TextIs("one"), CanRedoIs(true), EditOp("onez"),
          CanRedoIs(false), UndoOp(), TextIs("one"), RedoOp(), TextIs("onez"), CanRedoIs(false),
          UndoOp(), UndoOp(), TextIs(""), CanUndoIs(false)}},
        {"an edit after Redo branches from the state Redo left",
         {TypeOp("a b c"), UndoOp(), UndoOp(), RedoOp(), TextIs("a b"), EditOp("a bQ"),
          CanRedoIs(false), UndoOp(), TextIs("a b"), UndoOp(), TextIs("a"), RedoOp(), RedoOp(),
          TextIs("a bQ")}},
        {"a command's step after Undo drops the redo branch",
         {TypeOp("a b c"), UndoOp(), UndoOp(), TextIs("a"), StepOp(), EditOp("aX"),
          CanRedoIs(false), UndoOp(), TextIs("a"), UndoOp(), TextIs(""), CanUndoIs(false), RedoOp(),
          RedoOp(), TextIs("aX"), CanRedoIs(false)}},
        {"Clear forgets every record",
         {TypeOp("one two three"), UndoOp(), ClearOp(), CanUndoIs(false), CanRedoIs(false),
          RecordsAre(0), EditOp("edited"), RecordsAre(0), WaitOp(5000), TypeOp("x"), RecordsAre(1),
          UndoOp(), TextIs("edited")}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        // Each sequence gets a new editor, so no record, open step or step time carries over from
        // the one before.
        Editor editor;
        int index = 0;
        for (const Op& op : sequence.ops) {
            // The index starts at 0 and counts checks as well as actions, so it is the position in
            // the `ops` list.
            SCOPED_TRACE("event " + std::to_string(index++));
            switch (op.kind) {
                case Op::Type:
                    editor.Type(op.text);
                    break;
                case Op::Edit:
                    editor.Edit(op.text);
                    break;
                case Op::Step:
                    editor.BeginStep();
                    break;
                case Op::Wait:
                    editor.now += static_cast<std::uint32_t>(op.number);
                    break;
                case Op::Undo:
                    // A failed ASSERT leaves the whole test, so the later sequences do not run
                    // either. The checks that use EXPECT let the sequence go on.
                    ASSERT_TRUE(editor.Undo());
                    break;
                case Op::Redo:
                    ASSERT_TRUE(editor.Redo());
                    break;
                case Op::Clear:
                    editor.history.Clear();
                    break;
                case Op::Text:
                    EXPECT_EQ(editor.text, op.text);
                    break;
                case Op::CanUndo:
                    EXPECT_EQ(editor.history.CanUndo(), op.number != 0);
                    break;
                case Op::CanRedo:
                    EXPECT_EQ(editor.history.CanRedo(), op.number != 0);
                    break;
                case Op::Records:
                    EXPECT_EQ(editor.history.Records().Count(), op.number);
                    break;
            }
            CheckInvariants(editor.history);
        }
    }
}

TEST(UndoHistoryLogicTest, UndoAndRedoGiveNothingWhenTheyCannotMove) {
    Editor editor;
    EXPECT_FALSE(editor.Undo());
    EXPECT_FALSE(editor.Redo());
    editor.Type("ab");
    ASSERT_TRUE(editor.Undo());
    EXPECT_FALSE(editor.Undo());
    ASSERT_TRUE(editor.Redo());
    EXPECT_FALSE(editor.Redo());
    EXPECT_EQ(editor.text, "ab");
    EXPECT_EQ(editor.history.UndoPos(), 1);
    // Typing "ab" made one record, the empty text, and the first Undo added "ab" as the second.
    // The refused calls added none.
    EXPECT_EQ(editor.history.Records().Count(), 2);
}

TEST(UndoHistoryLogicTest, UndoTakesThePresentStateOnlyWhenItIsNotHeld) {
    Editor editor;
    // Two steps: the empty text at 'a', and "a" at Space.
    editor.Type("a b");
    int taken = 0;
    const auto counted = [&] {
        ++taken;
        return editor.Snapshot();
    };
    ASSERT_TRUE(editor.history.Undo(counted));
    // "a b" was in no record, so the first Undo had to take it. It leads to "a", which is a record
    // already, so the second Undo has nothing to take and the count stays at 1.
    EXPECT_EQ(taken, 1);
    ASSERT_TRUE(editor.history.Undo(counted));
    EXPECT_EQ(taken, 1);
}

TEST(UndoHistoryLogicTest, RecordsComeBackAsTaken) {
    Editor editor;
    editor.text = "hello";
    nbx::TUndoItem taken;
    taken.Text = nbx::SnapshotText(std::string("hello"));
    // These values differ from what Snapshot() would give, which puts the caret at 5 for "hello".
    // A record rebuilt from the editor instead of kept as taken would fail the checks below.
    taken.SelStart = 2;
    taken.SelLength = 3;
    taken.Encoding = 1;
    editor.history.BeginStep([&] { return taken; }, editor.now);
    editor.Edit("converted");

    // This call also stores "converted", the state that Redo gives back further down.
    const auto undone = editor.history.Undo(editor.SnapshotTaker());
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->Text.str(), "hello");
    EXPECT_EQ(undone->SelStart, 2);
    EXPECT_EQ(undone->SelLength, 3);
    EXPECT_EQ(undone->Encoding, 1);
    const auto redone = editor.history.Redo();
    ASSERT_TRUE(redone);
    EXPECT_EQ(redone->Text.str(), "converted");
}

TEST(UndoHistoryLogicTest, ClearKeepsTheOpenStepAndItsTime) {
    Editor editor;
    editor.Type("ab");
    const std::uint32_t lastStep = editor.history.LastStepTime();
    ASSERT_TRUE(editor.history.StepPending());
    // Clear() drops the records and sets the position back to 0, but the step stays open and keeps
    // its time.
    editor.history.Clear();
    EXPECT_EQ(editor.history.UndoPos(), 0);
    EXPECT_TRUE(editor.history.StepPending());
    EXPECT_EQ(editor.history.LastStepTime(), lastStep);
}

// 60 words, each ended by Space: 61 steps (the first key, then each Space).
std::string Words(int count) {
    std::string words;
    for (int word = 1; word <= count; ++word) {
        // The second letter runs from 'b' for word 1 and comes round to 'a' at word 26. A word
        // takes three keys, or 150 ms, so no letter falls four seconds after a step and only the
        // first key and the Spaces begin one.
        words += "w" + std::string(1, static_cast<char>('a' + word % 26)) + " ";
    }
    return words;
}

int UndoAll(Editor& editor) {
    int undos = 0;
    // Ends when Undo refuses to move, which leaves `text` at the oldest state still held.
    while (editor.Undo()) {
        ++undos;
        CheckInvariants(editor.history);
    }
    return undos;
}

TEST(UndoHistoryLogicTest, TheCapDropsTheOldestSteps) {
    Editor editor;
    // This begins kMaxUndoSteps + 11 steps: one at the first key and one at each Space.
    editor.Type(Words(nbx::kMaxUndoSteps + 10));
    CheckInvariants(editor.history);
    const std::string all = editor.text;
    EXPECT_EQ(UndoAll(editor), nbx::kMaxUndoSteps);
    // The oldest eleven are gone: the text is the one at the twelfth step,
    // before the 11th Space.
    std::string twelfth = Words(11);
    // The step is taken before its Space goes in, so the text ends with the 11th word itself.
    twelfth.pop_back();
    EXPECT_EQ(editor.text, twelfth);
    int redos = 0;
    while (editor.Redo()) {
        ++redos;
    }
    EXPECT_EQ(redos, nbx::kMaxUndoSteps);
    EXPECT_EQ(editor.text, all);
}

TEST(UndoHistoryLogicTest, ABranchBegunAtTheCapDropsTheOldestStep) {
    Editor editor;
    editor.Type(Words(nbx::kMaxUndoSteps + 10));
    const std::string all = editor.text;
    ASSERT_TRUE(editor.Undo());
    // Undo and Redo bring back the same text, but it is now held in a record. The edit below can
    // then branch from it without a step of its own.
    ASSERT_TRUE(editor.Redo());
    editor.Edit(all + "!");
    ASSERT_TRUE(editor.Undo());
    EXPECT_EQ(editor.text, all);
    // One Undo was already made above, from the "!" back to `all`, so the total is again
    // kMaxUndoSteps. The branch took one place, and the oldest step made room for it.
    EXPECT_EQ(UndoAll(editor), nbx::kMaxUndoSteps - 1);
    // One step later than without the branch.
    std::string thirteenth = Words(12);
    thirteenth.pop_back();
    EXPECT_EQ(editor.text, thirteenth);
}

// Steps that each change the whole of a large text cannot share anything:
// the history keeps the newest of them within its memory budget, and Undo
// still leads through those it kept.
TEST(UndoHistoryLogicTest, MemoryBoundsTheStepsOfLargeChanges) {
    Editor editor;
    const std::size_t size = nbx::kMinUndoBudget;  // the budget is twice this
    // The fixed seed gives the same texts on each run.
    std::mt19937 random(7);
    for (int step = 0; step < 64; ++step) {
        // A command's step does not depend on the clock, so `now` can stand still here.
        editor.BeginStep();
        std::string text(size, ' ');
        for (char& byte : text) {
            byte = static_cast<char>('a' + random() % 26);
        }
        editor.Edit(std::move(text));
        EXPECT_LE(editor.history.Records().StoredBytes(), 2 * size);
    }
    // The one record left is the text before the last edit; the newest text is on show but not yet
    // in a record.
    EXPECT_EQ(editor.history.Records().Count(), 1);
    const std::string newest = editor.text;
    ASSERT_TRUE(editor.Undo());
    EXPECT_NE(editor.text, newest);
    // Undo stored the newest text as the head record and still had the earlier one to go to.
    EXPECT_EQ(editor.history.Records().Head()->Text.str(), newest);
}

}  // namespace
