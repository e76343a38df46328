// The editor's undo history, driven by keys as a user types, on a clock the
// test moves by hand.
#include "codepage/view_encoding.h"
#include "editor/VxRichEdit.h"
#include "editor/document.h"
#include "platform/tick_count.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTest>

#include <random>
#include <string>
#include <vector>

namespace {

class UndoHistoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        nbx::SetTickCountSource([this] { return now_; });
        edit_.show();
    }

    void TearDown() override { nbx::SetTickCountSource({}); }

    QWidget* View() { return edit_.focusProxy(); }

    // Types `text`, a key a character, 50 ms apart; ' ' is the Space key.
    void Type(const std::string& text) {
        for (const char ch : text) {
            now_ += 50;
            const Qt::Key key = ch == ' ' ? Qt::Key_Space
                                : ch >= 'a' && ch <= 'z'
                                    ? static_cast<Qt::Key>(Qt::Key_A + (ch - 'a'))
                                    : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Press, View(), key, QString(QLatin1Char(ch)),
                                Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, View(), key, QString(QLatin1Char(ch)),
                                Qt::NoModifier);
        }
    }

    void Press(Qt::Key key) {
        now_ += 50;
        QTest::keyClick(View(), key);
    }

    // Right after Undo or Redo the text on show is record UndoPos + 1.
    void ExpectRecordOnShow() {
        EXPECT_EQ(edit_.Text(), edit_.History().Get(edit_.UndoPos() + 1).Text.str());
    }

    void CheckInvariants() {
        EXPECT_LE(edit_.UndoPos(), nbx::kMaxUndoSteps);
        EXPECT_LE(edit_.History().Count(), nbx::kMaxUndoSteps + 1);
    }

    std::uint32_t now_ = 1'000'000;
    nbx::Document document_;
    TVxRichEdit edit_{nullptr, &document_};
};

// One step of a sequence: something the user does, or what must hold then.
struct Op {
    enum Kind { Type, Key, Wait, Undo, Redo, Text, CanUndo, CanRedo, Records, NewestRecord };
    Kind kind;
    std::string text;
    int number = 0;
};

Op TypeOp(std::string text) {
    return {Op::Type, std::move(text), 0};
}
Op KeyOp(Qt::Key key) {
    return {Op::Key, {}, key};
}
Op WaitOp(int ms) {
    return {Op::Wait, {}, ms};
}
Op UndoOp() {
    return {Op::Undo, {}, 0};
}
Op RedoOp() {
    return {Op::Redo, {}, 0};
}
Op TextIs(std::string text) {
    return {Op::Text, std::move(text), 0};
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
Op NewestRecordIs(std::string text) {
    return {Op::NewestRecord, std::move(text), 0};
}

struct Sequence {
    const char* name;
    std::vector<Op> ops;
};

TEST_F(UndoHistoryTest, SequencesOfTypingUndoAndRedo) {
    const Sequence sequences[] = {
        {"typing within four seconds, then Undo and Redo",
         {TypeOp("abc"), UndoOp(), TextIs(""), CanUndoIs(false), CanRedoIs(true), RedoOp(),
          TextIs("abc"), CanRedoIs(false), CanUndoIs(true)}},
        {"letters soon after a step add none",
         {TypeOp("ab cd"), UndoOp(), TextIs("ab"), RedoOp(), TextIs("ab cd"), UndoOp(), UndoOp(),
          TextIs(""), CanUndoIs(false)}},
        {"Undo twice, a late letter, Undo, Redo",
         {TypeOp("one two "), UndoOp(), TextIs("one two"), UndoOp(), TextIs("one"), WaitOp(5000),
          TypeOp("x"), TextIs("onex"), UndoOp(), TextIs("one"), RedoOp(), TextIs("onex"),
          CanRedoIs(false)}},
        {"Space always begins a step", {TypeOp("a b c"), RecordsAre(3), NewestRecordIs("a b")}},
        {"a letter 4000 ms after the last step begins none",
         {TypeOp("a"), WaitOp(3950), TypeOp("b"), RecordsAre(1)}},
        {"a letter 4001 ms after the last step begins one",
         {TypeOp("a"), WaitOp(3951), TypeOp("b"), RecordsAre(2), NewestRecordIs("a")}},
        {"Delete begins its step before it acts",
         {TypeOp("abc"), KeyOp(Qt::Key_Home), WaitOp(5000), KeyOp(Qt::Key_Delete), TextIs("bc"),
          RecordsAre(2), NewestRecordIs("abc"), UndoOp(), TextIs("abc")}},
        {"a late key that changes nothing begins no step and keeps Redo",
         {TypeOp("one two"), UndoOp(), TextIs("one"), WaitOp(5000), KeyOp(Qt::Key_Left),
          WaitOp(5000), KeyOp(Qt::Key_F5), WaitOp(5000), KeyOp(Qt::Key_Insert),
          KeyOp(Qt::Key_Insert), CanRedoIs(true), RedoOp(), TextIs("one two")}},
        {"an edit after Undo without a step of its own comes back with Redo",
         {TypeOp("one two"), UndoOp(), TextIs("one"), CanRedoIs(true), TypeOp("z"), TextIs("onez"),
          CanRedoIs(false), UndoOp(), TextIs("one"), RedoOp(), TextIs("onez"), CanRedoIs(false)}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        edit_.ClearHistory();
        edit_.Clear();
        now_ += 10000;
        int index = 0;
        for (const Op& op : sequence.ops) {
            SCOPED_TRACE("step " + std::to_string(index++));
            switch (op.kind) {
                case Op::Type:
                    Type(op.text);
                    break;
                case Op::Key:
                    Press(static_cast<Qt::Key>(op.number));
                    break;
                case Op::Wait:
                    now_ += static_cast<std::uint32_t>(op.number);
                    break;
                case Op::Undo:
                    ASSERT_TRUE(edit_.CanUndo());
                    edit_.Undo();
                    break;
                case Op::Redo:
                    ASSERT_TRUE(edit_.CanRedo());
                    edit_.Redo();
                    break;
                case Op::Text:
                    EXPECT_EQ(edit_.Text(), op.text);
                    break;
                case Op::CanUndo:
                    EXPECT_EQ(edit_.CanUndo(), op.number != 0);
                    break;
                case Op::CanRedo:
                    EXPECT_EQ(edit_.CanRedo(), op.number != 0);
                    break;
                case Op::Records:
                    EXPECT_EQ(edit_.History().Count(), op.number);
                    break;
                case Op::NewestRecord:
                    ASSERT_NE(edit_.History().Head(), nullptr);
                    EXPECT_EQ(edit_.History().Head()->Text.str(), op.text);
                    break;
            }
            CheckInvariants();
        }
    }
}

TEST_F(UndoHistoryTest, MovingAndModifierKeysNeverBeginAStep) {
    Type("abc");
    ASSERT_EQ(edit_.History().Count(), 1);
    for (const Qt::Key key :
         {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown,
          Qt::Key_Home, Qt::Key_End, Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Escape,
          Qt::Key_CapsLock, Qt::Key_NumLock, Qt::Key_Menu}) {
        now_ += 5000;
        Press(key);
        EXPECT_EQ(edit_.History().Count(), 1) << key;
    }
    now_ += 5000;
    Press(Qt::Key_End);
    Type("d");
    EXPECT_EQ(edit_.History().Count(), 2);
    EXPECT_EQ(edit_.History().Head()->Text.str(), "abc");
}

// Each word is a step; Undo goes all the way back to the opened text, which
// counts as unchanged again, and Redo all the way forward.
TEST_F(UndoHistoryTest, SixtyOneWordsUndoneBackToTheOpenedText) {
    const std::string opened = "opened\r\ntext \xc0\xff\r\n";
    edit_.SetText(opened);
    edit_.SetSelStart(edit_.TextLength());
    for (int word = 1; word <= 61; ++word) {
        Type("w" + std::string(1, static_cast<char>('a' + word % 26)) + " ");
    }
    const std::string all = edit_.Text();
    EXPECT_TRUE(edit_.Modified());
    int undos = 0;
    while (edit_.CanUndo()) {
        edit_.Undo();
        ++undos;
        CheckInvariants();
        ASSERT_LE(undos, 62);
        EXPECT_EQ(edit_.Modified(), edit_.CanUndo()) << undos;
    }
    EXPECT_EQ(undos, 62);
    EXPECT_EQ(edit_.Text(), opened);
    EXPECT_FALSE(edit_.Modified());
    while (edit_.CanRedo()) {
        edit_.Redo();
        EXPECT_TRUE(edit_.Modified());
    }
    EXPECT_EQ(edit_.Text(), all);
    // Saved here, the text on show is the saved one; one Undo away it is not.
    edit_.SetModified(false);
    edit_.Undo();
    EXPECT_TRUE(edit_.Modified());
    edit_.Redo();
    EXPECT_FALSE(edit_.Modified());
}

// A step begun by a key keeps the document's form, as a command's step does.
TEST_F(UndoHistoryTest, AKeysStepKeepsTheForm) {
    nbx::DocumentForm form;
    form.encoding = nbx::FileEncoding::kKoi8r;
    form.lineEnd = nbx::LineEnd::kLf;
    edit_.SetText(std::string("abc"), form);
    edit_.SetSelStart(3);
    now_ += 5000;
    Type("d");
    edit_.Undo();
    EXPECT_EQ(edit_.Text(), "abc");
    EXPECT_EQ(edit_.Form(), form);
    EXPECT_FALSE(edit_.Modified());
}

// Typed back to the text last loaded, the document is unchanged again.
TEST_F(UndoHistoryTest, TypingBackToTheSavedTextClearsTheModifiedFlag) {
    edit_.SetText("abc");
    edit_.SetSelStart(3);
    Type("d");
    EXPECT_TRUE(edit_.Modified());
    Press(Qt::Key_Backspace);
    EXPECT_EQ(edit_.Text(), "abc");
    EXPECT_FALSE(edit_.Modified());
    Press(Qt::Key_Backspace);
    Type("x");
    EXPECT_EQ(edit_.Text(), "abx");
    EXPECT_TRUE(edit_.Modified());
}

// Every Ctrl, Ctrl+Shift and Alt combination of a letter or a digit that
// reaches the editor leaves the text as it was and begins no step: the
// window's commands take the keys they stand for before the editor does.
TEST_F(UndoHistoryTest, NoLetterOrDigitChordChangesTheText) {
    const std::string text = "first line\r\nsecond line\r\nthird";
    std::vector<Qt::Key> keys;
    for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key) {
        keys.push_back(static_cast<Qt::Key>(key));
    }
    for (int key = Qt::Key_0; key <= Qt::Key_9; ++key) {
        keys.push_back(static_cast<Qt::Key>(key));
    }
    const Qt::KeyboardModifiers chords[] = {Qt::ControlModifier,
                                            Qt::ControlModifier | Qt::ShiftModifier,
                                            Qt::AltModifier, Qt::AltModifier | Qt::ShiftModifier};
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    for (const Qt::KeyboardModifiers chord : chords) {
        for (const Qt::Key key : keys) {
            edit_.SetText(text);
            edit_.ClearHistory();
            edit_.SetSelStart(3);
            edit_.SetSelLength(9);
            now_ += 5000;
            QTest::keyClick(View(), key, chord);
            const std::string name = QKeySequence(static_cast<int>(chord) | key)
                                         .toString(QKeySequence::PortableText)
                                         .toStdString();
            EXPECT_EQ(edit_.Text(), text) << name;
            EXPECT_EQ(edit_.History().Count(), 0) << name;
            EXPECT_FALSE(edit_.Modified()) << name;
        }
    }
}

TEST_F(UndoHistoryTest, UndoRestoresTextSelectionAndViewEncoding) {
    edit_.SetText("hello\r\nworld");
    edit_.SetSelStart(7);
    edit_.SetSelLength(5);
    document_.viewEncoding = nbx::kViewKoi;
    edit_.BeginUndoStep();
    // What a conversion command does after its step.
    edit_.SetText("converted");
    document_.viewEncoding = nbx::kViewWin;

    edit_.Undo();
    EXPECT_EQ(edit_.Text(), "hello\r\nworld");
    EXPECT_EQ(edit_.SelStart(), 7);
    EXPECT_EQ(edit_.SelLength(), 5);
    EXPECT_EQ(document_.viewEncoding, nbx::kViewKoi);
    // The text on show changed, so the document counts as modified.
    EXPECT_TRUE(edit_.Modified());

    edit_.SetModified(false);
    edit_.Redo();
    EXPECT_EQ(edit_.Text(), "converted");
    EXPECT_EQ(document_.viewEncoding, nbx::kViewWin);
    EXPECT_TRUE(edit_.Modified());
}

// Undo and Redo over changes of more than a million characters load the
// record's text anew instead of editing the widget; the document still
// counts as modified, as these texts are not the one loaded from the file.
TEST_F(UndoHistoryTest, AnUndoThatLoadsTheTextAnewKeepsItModified) {
    const std::string first(1'200'000, 'a');
    const std::string second(1'200'000, 'b');
    edit_.SetText("the file's text");
    edit_.BeginUndoStep();
    edit_.ReplaceText(first);
    now_ += 5000;
    edit_.BeginUndoStep();
    edit_.ReplaceText(second);

    edit_.Undo();
    EXPECT_EQ(edit_.Text(), first);
    EXPECT_TRUE(edit_.Modified());
    edit_.Redo();
    EXPECT_EQ(edit_.Text(), second);
    EXPECT_TRUE(edit_.Modified());
}

TEST_F(UndoHistoryTest, ClearHistoryDisablesUndoAndRedo) {
    Type("one two three");
    edit_.Undo();
    ASSERT_TRUE(edit_.CanUndo());
    ASSERT_TRUE(edit_.CanRedo());
    const std::uint32_t lastStep = edit_.LastStepTime();
    edit_.ClearHistory();
    EXPECT_FALSE(edit_.CanUndo());
    EXPECT_FALSE(edit_.CanRedo());
    EXPECT_EQ(edit_.History().Count(), 0);
    EXPECT_EQ(edit_.LastStepTime(), lastStep);
    // Typing on after the text changed begins a new history.
    edit_.Clear();
    now_ += 5000;
    Type("x");
    EXPECT_EQ(edit_.History().Count(), 1);
    EXPECT_TRUE(edit_.CanUndo());
}

// Steps and Undo follow the text edit by edit instead of reading it: after
// edits of every kind, over a text of many paragraphs and chunks, each step
// must hold the text on show, and Undo and Redo must put back exactly the
// text of their record.
TEST_F(UndoHistoryTest, StepsHoldTheTextOnShowAfterEditsOfEveryKind) {
    std::string text;
    for (int line = 0; text.size() < 600'000; ++line) {
        text += "line " + std::to_string(line) + (line % 7 ? " words\r\n" : "\r\n");
    }
    edit_.SetText(text);
    edit_.ClearHistory();
    std::mt19937 random(99);
    const auto number = [&random](int below) {
        return std::uniform_int_distribution<int>(0, below - 1)(random);
    };
    const auto somewhere = [&] {
        edit_.SetSelStart(
            std::uniform_int_distribution<std::int32_t>(0, edit_.TextLength())(random));
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted\nover\r\nlines "));
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        somewhere();
        switch (number(9)) {
            case 0:
                Type("ab c");
                break;
            case 1:
                Press(number(2) ? Qt::Key_Backspace : Qt::Key_Delete);
                Press(Qt::Key_Return);
                break;
            case 2:  // a selection over lines, typed over
                edit_.SetSelLength(number(3000));
                Type("z");
                break;
            case 3:  // a large selection replaced, by little or by much
                edit_.SetSelLength(number(200'000));
                edit_.SetSelText(number(4) ? "one\r\ntwo\nthree\r" : text.substr(0, 300'000));
                break;
            case 4:
                edit_.SetSelLength(number(100));
                edit_.PasteFromClipboard();
                break;
            case 5:
                edit_.SetSelLength(number(70'000));
                edit_.CutToClipboard();
                QGuiApplication::clipboard()->setText(QStringLiteral("pasted\nover\r\nlines "));
                break;
            case 6: {
                QInputMethodEvent event;
                event.setCommitString(QStringLiteral("ввод\n"));
                QCoreApplication::sendEvent(View(), &event);
                break;
            }
            case 7:
                if (edit_.CanUndo()) {
                    edit_.Undo();
                    ExpectRecordOnShow();
                }
                break;
            default:
                if (edit_.CanRedo()) {
                    edit_.Redo();
                    ExpectRecordOnShow();
                }
                break;
        }
        now_ += 5000;
        edit_.BeginUndoStep();
        ASSERT_EQ(edit_.History().Head()->Text.str(), edit_.Text());
        ASSERT_EQ(edit_.KeptText(), edit_.Text());
    }
    // Back through the steps and forward again.
    const std::string last = edit_.Text();
    int undos = 0;
    while (edit_.CanUndo()) {
        edit_.Undo();
        ExpectRecordOnShow();
        ++undos;
    }
    // More steps than the fifty of old, each within the memory budget.
    EXPECT_GT(undos, 100);
    while (edit_.CanRedo()) {
        edit_.Redo();
        ExpectRecordOnShow();
    }
    EXPECT_EQ(edit_.Text(), last);
}

}  // namespace
