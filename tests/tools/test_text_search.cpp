// Find and replace on the 8-bit text, and the find, replace and find-next
// commands on an editor stand-in.
#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/cp1251.h"
#include "tools/text_search.h"

namespace {

using nbx::SearchOptions;
using nbx::Selection;
using nbx::test::Cp1251;

// Checks text search and replacement at two levels. The free functions, such as FindText and
// ReplaceAll, are called with byte offsets and compared with fixed results or with a slower,
// plainer loop on random texts. SearchSession is driven through FakeEditor, which holds the text
// and selection and records the notes it is told; a table of scenarios runs several steps on one
// session, because F3 repeats whatever the last step did. CutText serves a text in small pieces to
// show that where the pieces end does not change a result.
constexpr SearchOptions kAnyCase{};
constexpr SearchOptions kMatchCase{.matchCase = true};
constexpr SearchOptions kWholeWord{.wholeWord = true};

// ---------------------------------------------------------------------------
// The text search itself.

TEST(FindTextTest, AnOccurrenceMustLieWhollyInsideTheRange) {
    EXPECT_EQ(nbx::FindText("abcabc", "abc", 0, 6, kAnyCase), 0u);
    // The arguments after the find text are a start and a byte count, not an end. From 1 with 5
    // bytes the range ends at 6 and holds the occurrence at 3; with 4 bytes it ends at 5 and cuts
    // off its last letter.
    EXPECT_EQ(nbx::FindText("abcabc", "abc", 1, 5, kAnyCase), 3u);
    EXPECT_EQ(nbx::FindText("abcabc", "abc", 1, 4, kAnyCase), std::nullopt);
    EXPECT_EQ(nbx::FindText("abcabc", "abc", 1, 1000, kAnyCase), 3u);  // clipped to the text
    EXPECT_EQ(nbx::FindText("abcabc", "abc", 6, 10, kAnyCase), std::nullopt);
    // An empty find text has no occurrence, so loops that search until nothing is found also end
    // for it.
    EXPECT_EQ(nbx::FindText("abc", "", 0, 3, kAnyCase), std::nullopt);
    // The lengths are given explicitly because a zero byte would end a plain C string; it has to
    // be searched like other bytes.
    EXPECT_EQ(
        nbx::FindText(std::string_view("a\0b", 3), std::string_view("\0b", 2), 0, 3, kMatchCase),
        1u);
}

// Find Next moves on by one byte from the selection's start, so that
// occurrences that overlap are found one by one.
TEST(FindTextTest, FindNextFindsOverlappingOccurrences) {
    // With an empty selection the search starts at the caret itself, so {0, 0} finds offset 0.
    // With {0, 2} it starts at 1 and finds the overlapping pair there; with {2, 2} only one byte
    // is left from 3 on, too short for "aa".
    const struct {
        std::string text;
        Selection selection;
        std::string what;
        std::optional<Selection> next;
    } cases[] = {
        {"aaaa", {0, 0}, "aa", Selection{0, 2}},
        {"aaaa", {0, 2}, "aa", Selection{1, 2}},
        {"aaaa", {1, 2}, "aa", Selection{2, 2}},
        {"aaaa", {2, 2}, "aa", std::nullopt},
        {"abababa", {0, 3}, "aba", Selection{2, 3}},
        {Cp1251("ааа"), {0, 2}, Cp1251("аа"), Selection{1, 2}},
    };
    for (const auto& c : cases) {
        const auto next = nbx::FindNextOccurrence(c.text, c.selection, c.what, kAnyCase);
        EXPECT_EQ(next.has_value(), c.next.has_value()) << c.text << " from " << c.selection.start;
        // Both must hold a value before they are dereferenced; a difference in presence was
        // already reported above.
        if (next && c.next) {
            EXPECT_EQ(*next, *c.next) << c.text << " from " << c.selection.start;
        }
    }
}

// One search with its expected byte offset under each setting, where nullopt means no occurrence.
// A text from Cp1251 has one byte per character, so offsets there can be counted in letters.
struct CaseCase {
    std::string text;
    std::string what;
    std::optional<std::size_t> anyCase;
    std::optional<std::size_t> matchCase;
};

// Each text is searched twice, so a row shows what the option changes: in "x ABC abc" the capitals
// at 2 match when case is ignored, but only the small letters at 6 when it counts. In the last row
// the word at 0 begins with a different letter, so the first match is at 3.
TEST(FindTextTest, CaseComparesThroughTheCodePagesMapping) {
    const CaseCase cases[] = {
        {"x abc", "ABC", 2, std::nullopt},
        {"x ABC abc", "abc", 2, 6},
        {Cp1251("да, привет"), Cp1251("ПРИВЕТ"), 4, std::nullopt},
        {Cp1251("ЁЛКА ёлка"), Cp1251("ёлка"), 0, 5},
        {Cp1251("Ґанок Їжак Ўсе Џем"), Cp1251("ґанок їжак ўсе џем"), 0, std::nullopt},
        // µ and № have no other case; е and ё are different letters.
        {Cp1251("ёж ЕЖ"), Cp1251("еж"), 3, std::nullopt},
    };
    for (const CaseCase& c : cases) {
        EXPECT_EQ(nbx::FindText(c.text, c.what, 0, c.text.size(), kAnyCase), c.anyCase) << c.what;
        EXPECT_EQ(nbx::FindText(c.text, c.what, 0, c.text.size(), kMatchCase), c.matchCase)
            << c.what;
    }
}

// In "1cat cat2 cat" a digit before the first word and one after the second rule them out, leaving
// 10. In the mixed row the letters before "cat" at 1, 6 and 11 do the same, µ among them, while №
// is no letter, so the match is at 17. For " cat" in "xa cat" the letter before the space does not
// matter, because the find text itself begins with a separator.
TEST(FindTextTest, WholeWordIsBoundedByWhatIsNotALetterDigitOrUnderscore) {
    const struct {
        std::string text;
        std::string what;
        std::optional<std::size_t> found;
    } cases[] = {
        {"concat cat", "cat", 7},
        {"cat_1 cat", "cat", 6},
        {"1cat cat2 cat", "cat", 10},
        {"(cat)", "cat", 1},
        {"cat", "cat", 0},
        {"\tcat\r\n", "cat", 1},
        {Cp1251("ёcat µcat ЯcatЯ №cat"), "cat", 17},
        {Cp1251("котик кот"), Cp1251("кот"), 6},
        // A find text with a separator at its edge: its outer side is a boundary.
        {"xa cat", " cat", 2},
        {"a b", "a b", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nbx::FindText(c.text, c.what, 0, c.text.size(), kWholeWord), c.found) << c.text;
    }
}

// ---------------------------------------------------------------------------
// The commands, on an editor that behaves as the real one does.

class FakeEditor : public nbx::SearchTarget {
  public:
    // Public so that a test can set the start state directly and read the result after each
    // command.
    std::string text;
    Selection selection;
    std::vector<nbx::SearchNote> notes;
    // The count passed with the latest note, whatever its kind.
    std::size_t lastCount = 0;
    std::vector<bool> answers;  // to the wrap questions, in turn; Yes when none is left
    int undoSteps = 0;

    // Makes a new reader on each call, which the caller owns.
    std::unique_ptr<nbx::PiecedText> Text() override {
        return std::make_unique<nbx::WholeText>(text);
    }
    std::size_t SelectionStart() const override { return selection.start; }
    std::size_t SelectionLength() const override { return selection.length; }
    void SetSelection(Selection s) override {
        // The start is clipped first, because the length is then limited by what remains after it;
        // the other way round the unsigned subtraction could wrap. On "abc", {2, 4} becomes {2, 1}
        // and {5, 4} becomes {3, 0}.
        s.start = std::min(s.start, text.size());
        s.length = std::min(s.length, text.size() - s.start);
        selection = s;
    }
    void ReplaceSelection(std::string_view bytes) override {
        text.replace(selection.start, selection.length, bytes);
        // The caret is left behind the new bytes with nothing selected: on "abc" with {1, 1},
        // inserting "xy" gives "axyc" and {3, 0}.
        selection = {selection.start + bytes.size(), 0};
    }
    void ReplacePlaces(const std::vector<std::size_t>& starts, std::size_t length,
                       std::string_view with) override {
        // Goes from the last place to the first, because the offsets refer to the text before any
        // change and a replacement shifts what follows it. With "aa", places 0 and 1 and "aa" as
        // the new text, changing 1 first gives "aaa" and then 0 gives "aaaa". The places must be
        // ascending and must not overlap.
        for (auto at = starts.rbegin(); at != starts.rend(); ++at) {
            text.replace(*at, length, with);
        }
        // The selection falls back to the start of the text, so the caller has to set the one it
        // wants afterwards.
        selection = {};
    }
    bool Tell(nbx::SearchNote note, std::string_view, std::size_t count) override {
        notes.push_back(note);
        lastCount = count;
        // Only the two wrap notes are questions whose answer matters; the others are recorded and
        // answered with true without using up a queued answer.
        if (note != nbx::SearchNote::kWrapAtEnd && note != nbx::SearchNote::kWrapAtStart) {
            return true;
        }
        if (answers.empty()) {
            return true;
        }
        const bool yes = answers.front();
        answers.erase(answers.begin());
        return yes;
    }
    // Counts the calls only; nothing here can be undone.
    void BeginUndoStep() override { ++undoSteps; }
};

// What a step does. The two dialog searches differ in whose state they use: kFindDialog takes the
// find dialog's and kReplaceDialogFind the replace dialog's.
enum class Act { kFindDialog, kReplaceDialogFind, kReplace, kReplaceAll, kF3 };
using Note = nbx::SearchNote;

// One command and the state expected right after it. A step without a note expects that no message
// at all was shown.
struct Step {
    Act act;
    std::string text;  // the text afterwards
    Selection selection;
    std::optional<Note> note = std::nullopt;  // the message shown, if any
    bool answer = true;                       // to a wrap question
};

// The editor and both dialogs at the start, and the steps run on them in order. Each step
// continues from the text, selection and session that the one before it left.
struct Scenario {
    const char* name;
    std::string text;
    Selection selection;
    nbx::SearchDialogState find;
    nbx::SearchDialogState replace;
    std::vector<Step> steps;
};

// Makes GoogleTest print the scenario's name for a failing parameter instead of the struct's raw
// bytes.
void PrintTo(const Scenario& s, std::ostream* out) {
    *out << s.name;
}

class SearchScenarioTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(SearchScenarioTest, GivesTheTextSelectionAndMessageOfEachStep) {
    const Scenario& s = GetParam();
    FakeEditor editor;
    editor.text = s.text;
    editor.selection = s.selection;
    // Copies, because the parameter is const and the steps change replaceAll in the dialog state.
    nbx::SearchDialogState find = s.find;
    nbx::SearchDialogState replace = s.replace;
    // One session for all steps: it remembers the last kind of search, which kF3 depends on.
    nbx::SearchSession session;
    for (std::size_t i = 0; i < s.steps.size(); ++i) {
        const Step& step = s.steps[i];
        // Notes are dropped before each step so that the checks below see only what this step
        // showed.
        editor.notes.clear();
        // Exactly one answer is queued. A second question in the same step would be answered Yes,
        // but the check for a single note would still report it.
        editor.answers = {step.answer};
        switch (step.act) {
            case Act::kFindDialog:
                session.Find(editor, find, false);
                break;
            case Act::kReplaceDialogFind:
                session.Find(editor, replace, true);
                break;
            case Act::kReplace:
                replace.replaceAll = false;
                session.Replace(editor, replace);
                break;
            case Act::kReplaceAll:
                replace.replaceAll = true;
                session.Replace(editor, replace);
                // Replace has to switch the flag off again, or the next plain Replace from the
                // same dialog state would change the whole text.
                EXPECT_FALSE(replace.replaceAll) << "step " << i;
                break;
            case Act::kF3:
                // Gets both dialog states, since it depends on the last search which of them is
                // repeated.
                session.FindNext(editor, find, replace);
                break;
        }
        EXPECT_EQ(editor.text, step.text) << "step " << i;
        EXPECT_EQ(editor.selection.start, step.selection.start) << "step " << i;
        EXPECT_EQ(editor.selection.length, step.selection.length) << "step " << i;
        if (step.note) {
            // ASSERT, because the next line reads the first note.
            ASSERT_EQ(editor.notes.size(), 1u) << "step " << i;
            EXPECT_EQ(editor.notes[0], *step.note) << "step " << i;
        } else {
            EXPECT_TRUE(editor.notes.empty()) << "step " << i;
        }
    }
}

// Fills the dialog state in member order; the last value is replaceAll, which is off until a step
// or a test sets it. With only the find text given, the search goes down, ignores case and
// replaces by nothing.
nbx::SearchDialogState Dialog(std::string what, std::string with = {}, SearchOptions options = {},
                              bool up = false) {
    return {std::move(what), std::move(with), options, up, false};
}

// The same state with the direction turned upwards and default options.
nbx::SearchDialogState Up(std::string what, std::string with = {}) {
    return Dialog(std::move(what), std::move(with), {}, true);
}

// How one scenario runs: in "a-a-a" with the caret at 5, replacing upwards takes the a at 4,
// giving "a-a-bb", and selects the a at 2. F3 repeats the replacement there and selects 0, then
// replaces that one; no earlier occurrence is left, so the caret stays behind the new text at 2.
// The scenario names also become test names, so they must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchScenarioTest,
    ::testing::Values(
        // At the end the search asks to go on from the start; No leaves the
        // selection, Yes selects the first occurrence.
        Scenario{"FindNextWrapsAtTheEndWhenAsked",
                 "xabcabc",
                 {0, 0},
                 Dialog("abc"),
                 {},
                 {{Act::kFindDialog, "xabcabc", {1, 3}},
                  {Act::kF3, "xabcabc", {4, 3}},
                  {Act::kF3, "xabcabc", {4, 3}, Note::kWrapAtEnd, false},
                  {Act::kF3, "xabcabc", {1, 3}, Note::kWrapAtEnd, true}}},
        Scenario{"TheOnlyOccurrenceSelectedHasNoOther",
                 "x abc x",
                 {0, 0},
                 Dialog("abc"),
                 {},
                 {{Act::kFindDialog, "x abc x", {2, 3}},
                  {Act::kF3, "x abc x", {2, 3}, Note::kNoOtherOccurrence}}},
        Scenario{"NowhereInTheTextIsNotFound",
                 "abc abc",
                 {4, 0},
                 Dialog("zz"),
                 Dialog("zz", "y"),
                 {{Act::kFindDialog, "abc abc", {4, 0}, Note::kNotFound},
                  {Act::kReplace, "abc abc", {4, 0}, Note::kNotFound},
                  {Act::kReplaceAll, "abc abc", {4, 0}, Note::kNotFound}}},
        Scenario{"UpFindsTheEarlierOccurrencesThenWrapsToTheLast",
                 "abc x abc x abc",
                 {8, 0},
                 Up("abc"),
                 {},
                 {{Act::kFindDialog, "abc x abc x abc", {6, 3}},
                  {Act::kF3, "abc x abc x abc", {0, 3}},
                  {Act::kF3, "abc x abc x abc", {12, 3}, Note::kWrapAtStart}}},
        Scenario{"UpFromInsideAWordFindsIt",
                 "abc",
                 {2, 0},
                 Up("abc"),
                 {},
                 {{Act::kFindDialog, "abc", {0, 3}}}},
        Scenario{"WholeWordPassesOverTheWordInsideAnother",
                 "a cat concat cat",
                 {0, 0},
                 Dialog("cat", {}, kWholeWord),
                 {},
                 {{Act::kFindDialog, "a cat concat cat", {2, 3}},
                  {Act::kF3, "a cat concat cat", {13, 3}},
                  {Act::kF3, "a cat concat cat", {2, 3}, Note::kWrapAtEnd}}},
        Scenario{"UpWithWholeWords",
                 "a cat concat cat",
                 {16, 0},
                 Dialog("cat", {}, kWholeWord, true),
                 {},
                 {{Act::kFindDialog, "a cat concat cat", {13, 3}},
                  {Act::kF3, "a cat concat cat", {2, 3}}}},
        Scenario{"MatchCaseOff",
                 "x abc",
                 {0, 0},
                 Dialog("ABC"),
                 {},
                 {{Act::kFindDialog, "x abc", {2, 3}}}},
        Scenario{"MatchCaseOn",
                 "x abc",
                 {0, 0},
                 Dialog("ABC", {}, kMatchCase),
                 {},
                 {{Act::kFindDialog, "x abc", {0, 0}, Note::kNotFound}}},
        Scenario{"CyrillicWithMatchCaseOff",
                 Cp1251("Привет, привет"),
                 {0, 0},
                 Dialog(Cp1251("ПРИВЕТ")),
                 {},
                 {{Act::kFindDialog, Cp1251("Привет, привет"), {0, 6}},
                  {Act::kF3, Cp1251("Привет, привет"), {8, 6}}}},
        // With nothing selected a word right at the caret is found; a
        // selection makes the search move on past its start.
        Scenario{"FindAtTheCaretThenMovesOn",
                 "abc x abc",
                 {0, 0},
                 Dialog("abc"),
                 {},
                 {{Act::kFindDialog, "abc x abc", {0, 3}}, {Act::kF3, "abc x abc", {6, 3}}}},
        Scenario{"FindWithASelectionStartsAfterItsStart",
                 "abc x abc",
                 {0, 1},
                 Dialog("abc"),
                 {},
                 {{Act::kFindDialog, "abc x abc", {6, 3}}}},
        // Replace All covers the whole text wherever the caret is, and says
        // how many it replaced.
        Scenario{"ReplaceAllCoversTheWholeText",
                 "a a a a",
                 {4, 0},
                 {},
                 Dialog("a", "b"),
                 {{Act::kReplaceAll, "b b b b", {7, 0}, Note::kReplaced}}},
        Scenario{"ReplaceAllByALongerTextEnds",
                 "aa",
                 {0, 0},
                 {},
                 Dialog("a", "aa"),
                 {{Act::kReplaceAll, "aaaa", {4, 0}, Note::kReplaced}}},
        // A selection made by hand bounds Replace All and stays selected,
        // grown or shrunk by it.
        Scenario{"ReplaceAllInTheSelection",
                 "a a a a",
                 {2, 3},
                 {},
                 Dialog("a", "bb"),
                 {{Act::kReplaceAll, "a bb bb a", {2, 5}, Note::kReplaced}}},
        // An occurrence that a Find selected is no bound.
        Scenario{"ReplaceAllAfterFindCoversTheWholeText",
                 "a a a",
                 {0, 0},
                 {},
                 Dialog("a", "b"),
                 {{Act::kReplaceDialogFind, "a a a", {0, 1}},
                  {Act::kReplaceAll, "b b b", {5, 0}, Note::kReplaced}}},
        // Replace replaces the occurrence at or after the selection start and
        // selects the next one, so that nothing else is selected to be typed over.
        Scenario{"ReplaceSelectsTheNextOccurrence",
                 Cp1251("пёс кот пёс"),
                 {0, 0},
                 {},
                 Dialog(Cp1251("пёс"), Cp1251("кот")),
                 {{Act::kReplace, Cp1251("кот кот пёс"), {8, 3}},
                  {Act::kF3, Cp1251("кот кот кот"), {11, 0}},
                  {Act::kF3, Cp1251("кот кот кот"), {11, 0}, Note::kNotFound}}},
        Scenario{"ReplaceIncludesTheSelectionStart",
                 "xaxa",
                 {1, 1},
                 {},
                 Dialog("a", "b"),
                 {{Act::kReplace, "xbxa", {3, 1}}}},
        Scenario{"ReplaceWrapsWhenAsked",
                 "axx",
                 {1, 2},
                 {},
                 Dialog("a", "z"),
                 {{Act::kReplace, "axx", {1, 2}, Note::kWrapAtEnd, false},
                  {Act::kReplace, "zxx", {1, 0}, Note::kWrapAtEnd, true}}},
        Scenario{"ReplaceUpSelectsThePreviousOccurrence",
                 "a-a-a",
                 {5, 0},
                 {},
                 Up("a", "bb"),
                 {{Act::kReplace, "a-a-bb", {2, 1}},
                  {Act::kF3, "a-bb-bb", {0, 1}},
                  {Act::kF3, "bb-bb-bb", {2, 0}}}},
        Scenario{"F3AfterTheReplaceDialogsFindUsesItsText",
                 "abab",
                 {0, 0},
                 Dialog("zzz"),
                 Dialog("b"),
                 {{Act::kReplaceDialogFind, "abab", {1, 1}},
                  {Act::kF3, "abab", {3, 1}},
                  {Act::kFindDialog, "abab", {3, 1}, Note::kNotFound},
                  {Act::kF3, "abab", {3, 1}, Note::kNotFound}}},
        Scenario{"F3BeforeAnySearchDoesNothing",
                 "abc",
                 {1, 1},
                 Dialog("b"),
                 Dialog("b", "c"),
                 {{Act::kF3, "abc", {1, 1}}}},
        Scenario{"AnEmptyFindTextDoesNothing",
                 "abc",
                 {1, 0},
                 Dialog(""),
                 Dialog("", "c"),
                 {{Act::kFindDialog, "abc", {1, 0}},
                  {Act::kReplace, "abc", {1, 0}},
                  {Act::kReplaceAll, "abc", {1, 0}}}},
        // Replace All deleting: whole words joined by the deletion are words
        // too, exactly as replacing one by one finds them.
        Scenario{"ReplaceAllWholeWords",
                 "cat cat, catcat",
                 {0, 0},
                 {},
                 Dialog("cat", "x", kWholeWord),
                 {{Act::kReplaceAll, "x x, catcat", {3, 0}, Note::kReplaced}}},
        // After "a." became "b", the next "a." follows a letter: no longer a
        // word of its own, as replacing one by one finds.
        Scenario{"ReplaceAllWholeWordSeesTheTextAsItBecomes",
                 "a.a.",
                 {0, 0},
                 {},
                 Dialog("a.", "b", kWholeWord),
                 {{Act::kReplaceAll, "ba.", {1, 0}, Note::kReplaced}}},
        Scenario{"ReplaceTextLineBreaksBecomeCrLf",
                 "a.b",
                 {0, 0},
                 {},
                 Dialog(".", "\n"),
                 {{Act::kReplaceAll, "a\r\nb", {3, 0}, Note::kReplaced}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SearchSessionTest, ReplaceAllIsOneUndoStepAndSaysHowMany) {
    // No occurrence, a few and many. The closing x keeps the text from being empty, so the caret
    // at 1 is valid even with no occurrence.
    for (const std::size_t occurrences : {std::size_t{0}, std::size_t{3}, std::size_t{1000}}) {
        FakeEditor editor;
        editor.text = std::string(occurrences, 'a') + "x";
        editor.selection = {1, 0};
        nbx::SearchDialogState replace = Dialog("a", "b");
        replace.replaceAll = true;
        nbx::SearchSession().Replace(editor, replace);
        EXPECT_EQ(editor.text, std::string(occurrences, 'b') + "x");
        // Without a match no undo step may begin, or the user would have an undo that changes
        // nothing.
        EXPECT_EQ(editor.undoSteps, occurrences > 0 ? 1 : 0) << occurrences;
        EXPECT_EQ(editor.notes.back(), occurrences > 0 ? Note::kReplaced : Note::kNotFound);
        EXPECT_EQ(editor.lastCount, occurrences);
    }
}

// The find text shows up only in the not-found note and the count only in the replaced one; the
// other notes get placeholder arguments. The space at the end of the no-other-occurrence text is
// part of what is compared.
TEST(SearchSessionTest, NotesReadAsTheUserSeesThem) {
    EXPECT_EQ(nbx::SearchNoteText(Note::kWrapAtEnd, "x", 0),
              "Достигнут конец документа. Продолжить поиск с начала?");
    EXPECT_EQ(nbx::SearchNoteText(Note::kNoOtherOccurrence, "x", 0), "Достигнут конец документа. ");
    EXPECT_EQ(nbx::SearchNoteText(Note::kNotFound, "пёс", 0), "Не найдено: «пёс».");
    EXPECT_EQ(nbx::SearchNoteText(Note::kReplaced, "x", 12), "Заменено: 12.");
}

// The same Find call is remembered as two kinds, depending on its last argument, because F3 must
// later choose between the two dialogs' states. Replace is a third kind, since F3 then replaces
// again instead of only searching.
TEST(SearchSessionTest, RemembersTheLastSearchKind) {
    FakeEditor editor;
    editor.text = "abc";
    nbx::SearchDialogState find = Dialog("b");
    nbx::SearchDialogState replace = Dialog("b", "c");
    nbx::SearchSession session;
    EXPECT_EQ(session.LastSearchKind(), nbx::SearchKind::kNone);
    session.Find(editor, find, false);
    EXPECT_EQ(session.LastSearchKind(), nbx::SearchKind::kFind);
    session.Find(editor, replace, true);
    EXPECT_EQ(session.LastSearchKind(), nbx::SearchKind::kFindWithReplaceDialog);
    session.Replace(editor, replace);
    EXPECT_EQ(session.LastSearchKind(), nbx::SearchKind::kReplace);
}

// ---------------------------------------------------------------------------
// Replace All in one pass against the loop it stands for, run literally on
// the text with nothing but the text search.

std::string ReplaceStepByStep(std::string text, std::size_t begin, std::size_t end,
                              std::string_view what, std::string_view with, SearchOptions options) {
    // Replaces the first match from the caret on, then goes on behind the new text, so a
    // replacement that contains the find text is not searched again. For "aa" with a replaced by
    // "aa": the match at 0 gives "aaa", caret 2 and end 3; the match at 2 gives "aaaa", caret 4
    // and end 4, where the search stops.
    for (std::size_t caret = begin;;) {
        // The min keeps the unsigned count from wrapping if the caret lies past the end; the count
        // is then 0.
        const auto p = nbx::FindText(text, what, caret, end - std::min(caret, end), options);
        if (!p) {
            return text;
        }
        text.replace(*p, what.size(), with);
        caret = *p + with.size();
        // The range's end moves with the text. The subtraction cannot go below zero, since the
        // match lay inside the range and so end is at least as large as the find text.
        end = end - what.size() + with.size();
    }
}

TEST(ReplaceAllTest, OnePassGivesWhatReplacingOneByOneGives) {
    // A fixed seed repeats the same rounds on each run, so the round number in a failure message
    // leads back to the same case.
    std::mt19937 random(20240601);
    // Letters in both cases, a digit and an underscore count as parts of words; the space, comma
    // and line break separate them. Replacing one can therefore join or split words for the
    // matches that follow.
    const std::vector<std::string> pieces = {"a",         "A",         "b",         " ",
                                             "_",         "1",         ",",         "\r\n",
                                             Cp1251("я"), Cp1251("Я"), Cp1251("ё"), Cp1251("Ё")};
    const std::vector<std::string> finds = {"a",         "A",          "aa",    "ab", "a a",
                                            Cp1251("я"), Cp1251("Яё"), "a\r\n", "b_", "a,"};
    // None of these holds a line break, which the command would turn into CR LF; the results of
    // the command and of the plain function can so be compared directly below.
    const std::vector<std::string> withs = {"", "a", "b", "aa", "x y", Cp1251("Я"), "_"};
    int manyHits = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 800)(random);
        std::string text;
        while (text.size() < length) {
            // Mostly "a" so that many rounds have more hits than are edited in place.
            const bool a = std::uniform_int_distribution<int>(0, 1)(random) == 0;
            text += a ? "a" : pieces[random() % pieces.size()];
        }
        const std::string& what = finds[random() % finds.size()];
        const std::string& with = withs[random() % withs.size()];
        const SearchOptions options{.matchCase = (random() & 1) != 0,
                                    .wholeWord = (random() & 2) != 0};
        // The range may start anywhere up to the very end of the text and may be empty; the + 1
        // lets both bounds reach text.size().
        std::size_t begin = text.empty() ? 0 : random() % (text.size() + 1);
        std::size_t end = begin + (text.empty() ? 0 : random() % (text.size() + 1 - begin));
        // Half of the rounds cover the whole text, because short random ranges would seldom hold
        // many matches.
        if (round % 2 == 0) {
            begin = 0;
            end = text.size();
        }
        const std::string expected = ReplaceStepByStep(text, begin, end, what, with, options);
        const nbx::ReplaceAllResult pass = nbx::ReplaceAll(text, begin, end, what, with, options);
        ASSERT_EQ(pass.text, expected) << "round " << round;
        // All changes lie inside the range, so its end shifts by as much as the text grows or
        // shrinks. For "a a a a" with the range 2 to 5 and "bb" for a, the text grows from 7 to 9
        // bytes and the end moves to 7.
        ASSERT_EQ(pass.end, end + expected.size() - text.size()) << "round " << round;

        // The command applies it to the editor.
        FakeEditor editor;
        editor.text = text;
        nbx::SearchDialogState replace = Dialog(what, with, options);
        replace.replaceAll = true;
        // The fake editor's selection is empty here, so the command has to cover the whole text,
        // unlike the ranged call above.
        nbx::SearchSession().Replace(editor, replace);
        const nbx::ReplaceAllResult whole =
            nbx::ReplaceAll(text, 0, text.size(), what, with, options);
        // Adds 1 for a round with more than 64 replacements.
        manyHits += whole.count > 64;
        ASSERT_EQ(editor.text, whole.text) << "round " << round;
    }
    // Guards the random data itself: if a change to the pieces made long lists of matches rare,
    // the comparison would still pass but test much less.
    EXPECT_GT(manyHits, 50);  // rounds of many hits as well as few
}

// A text cut into pieces of the given sizes, read as the editor's chunks
// are: each piece's bytes valid only until the next is asked for.
class CutText final : public nbx::PiecedText {
  public:
    // Cuts the text by going through the sizes again and again; sizes must not be empty. "abcde"
    // with sizes 2 and 1 is cut at 0, 2 and 3, and the text's length 5 is added as the end of the
    // last piece. The max with 1 makes a size of 0 still move on, or the loop would not end.
    CutText(std::string text, const std::vector<std::size_t>& sizes) : text_(std::move(text)) {
        for (std::size_t at = 0, k = 0; at < text_.size(); ++k) {
            starts_.push_back(at);
            at += std::max<std::size_t>(1, sizes[k % sizes.size()]);
        }
        starts_.push_back(text_.size());
    }
    std::size_t size() const override { return text_.size(); }
    // Finds the last start that is not beyond the offset. With starts 0, 2, 3 and the closing 5,
    // offset 2 gives piece 1, which starts at 2 and has 3 - 2 = 1 byte. The closing entry is left
    // out of the search, so an offset at the text's end gives the last piece. The text must have
    // at least one byte.
    std::string_view PieceAt(std::size_t at, std::size_t& start) override {
        const auto k = static_cast<std::size_t>(
            std::upper_bound(starts_.begin(), starts_.end() - 1, at) - starts_.begin() - 1);
        start = starts_[k];
        // Reuses one buffer, so the view returned before now shows other bytes or none. A search
        // that kept an old view would give a wrong result here, while a text in one block would
        // hide that.
        copy_.assign(text_, start, starts_[k + 1] - start);
        return copy_;
    }

  private:
    std::string text_;
    // Ascending offsets of the pieces, followed by the text's length, so that piece k ends where
    // entry k + 1 begins.
    std::vector<std::size_t> starts_;
    std::string copy_;
};

// Occurrences across the ends of pieces, and the bytes that decide whole
// words lying in the next or the last piece: a text in pieces of any size
// gives what the whole text gives.
TEST(FindTextTest, PiecesOfAnySizeFindWhatTheWholeTextFinds) {
    std::mt19937 random(31337);
    const std::vector<std::string> parts = {"a",  "A",    "b",         " ",         "_",
                                            "ab", "\r\n", Cp1251("я"), Cp1251("Я"), "Ж"};
    const std::vector<std::string> finds = {"a", "ab", "aba", "a a", Cp1251("яЯ"), "b_", "Ж", "ЖЖ"};
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const std::size_t length = random() % 300;
        while (text.size() < length) {
            text += parts[random() % parts.size()];
        }
        // Pieces of 1 to 7, 1 to 40 and 1 to 3 bytes in turn, often shorter than the find text, so
        // a match can stretch over several of them.
        const std::vector<std::size_t> sizes = {1 + random() % 7, 1 + random() % 40,
                                                1 + random() % 3};
        const std::string& what = finds[random() % finds.size()];
        // The utf8 option is set in some rounds although the parts mix single Windows-1251 bytes
        // with UTF-8 letters, so bytes that are not valid UTF-8 are compared as well.
        const SearchOptions options{.matchCase = (random() & 1) != 0,
                                    .wholeWord = (random() & 2) != 0,
                                    .utf8 = (random() & 4) != 0};
        const std::size_t from = random() % (text.size() + 1);
        // May reach beyond the end of the text, which the search has to clip in the same way for
        // both forms.
        const std::size_t count = random() % (text.size() + 2);
        CutText cut(text, sizes);
        ASSERT_EQ(nbx::FindText(cut, what, from, count, options),
                  nbx::FindText(text, what, from, count, options))
            << "round " << round;
        // Backwards against the plain rule: the last forward hit before the place.
        std::optional<std::size_t> last;
        // Moves on by one byte after a hit so that overlapping ones are seen too, and stops at the
        // first hit that starts at or after the place. Only the start must lie before it: in "abc"
        // with the place at 2, the match at 0 counts although it ends at 3.
        for (std::size_t at = 0;;) {
            const auto p = nbx::FindText(text, what, at, text.size(), options);
            if (!p || *p >= from) {
                break;
            }
            last = p;
            at = *p + 1;
        }
        ASSERT_EQ(nbx::FindLastText(cut, what, from, options), last) << "round " << round;
        const std::size_t end = from + random() % (text.size() + 1 - from);
        // Compares the offsets themselves and not just the replaced text, so a match missed at a
        // piece's end shows up directly.
        const std::vector<std::size_t> pieced =
            nbx::ReplacedPlaces(cut, from, end, what, "x_", options);
        nbx::WholeText whole(text);
        ASSERT_EQ(pieced, nbx::ReplacedPlaces(whole, from, end, what, "x_", options))
            << "round " << round;
    }
}

TEST(ReplaceAllTest, CountsALargeReplacement) {
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        text += "xa";
    }
    // The capital A matches the small letters because case is ignored. Each of the 100000 matches
    // puts two bytes in place of one, so the 200000 bytes become 300000, and the last replacement
    // ends exactly at the text's end.
    const nbx::ReplaceAllResult result = nbx::ReplaceAll(text, 0, text.size(), "A", "bc", kAnyCase);
    EXPECT_EQ(result.count, 100000u);
    EXPECT_EQ(result.text.size(), 300000u);
    EXPECT_EQ(result.text.substr(0, 6), "xbcxbc");
    EXPECT_EQ(result.lastEnd, 300000u);
}

// In a Unicode document the Russian letters compare without case as in a
// Windows-1251 one, and a Cyrillic word is one word.
TEST(FindTextTest, Utf8TextComparesRussianLettersWithoutCase) {
    const std::string text = "Ёлка и ПРИВЕТ, мирный Мир ✓ Ґ";
    // The values are matchCase, wholeWord and utf8, in that order.
    const SearchOptions anyCase{false, false, true};
    const SearchOptions words{false, true, true};
    // Offsets count bytes, and a Cyrillic letter takes two in UTF-8; text.find gives the expected
    // offsets in the same unit. Without whole words "мир" is found at the start of "мирный"; with
    // them the letters that follow rule this out and the later word is taken.
    const struct {
        const char* what;
        SearchOptions options;
        std::optional<std::size_t> at;
    } cases[] = {
        {"ёлка", anyCase, 0},
        {"привет", anyCase, text.find("ПРИВЕТ")},
        {"ПРИВЕТ", {true, false, true}, text.find("ПРИВЕТ")},
        {"привет", {true, false, true}, std::nullopt},
        {"мир", anyCase, text.find("мирный")},
        {"мир", words, text.find("Мир")},
        {"✓", anyCase, text.find("✓")},
        {"ґ", anyCase, text.find("Ґ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nbx::FindText(text, c.what, 0, text.size(), c.options), c.at);
    }
    const nbx::ReplaceAllResult result = nbx::ReplaceAll(text, 0, text.size(), "мир", "дом", words);
    EXPECT_EQ(result.count, 1u);
    EXPECT_EQ(result.text, "Ёлка и ПРИВЕТ, мирный дом ✓ Ґ");
}

TEST(WithCrLfTest, EveryKindOfBreakBecomesCrLf) {
    // CR LF counts as one break and stays as it is, while the LF and CR at the end, in that order,
    // are two breaks and become two pairs.
    EXPECT_EQ(nbx::WithCrLf("a\rb\nc\r\nd\n\r"), "a\r\nb\r\nc\r\nd\r\n\r\n");
    EXPECT_EQ(nbx::WithCrLf(""), "");
}

}  // namespace
