// Find and replace on the 8-bit text, and the find, replace and find-next
// commands on an editor stand-in.
#include <algorithm>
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

constexpr SearchOptions kAnyCase{};
constexpr SearchOptions kMatchCase{.matchCase = true};
constexpr SearchOptions kWholeWord{.wholeWord = true};

// ---------------------------------------------------------------------------
// The text search itself.

TEST(FindTextTest, AnOccurrenceMustLieWhollyInsideTheRange) {
    EXPECT_EQ(nbx::FindText("abcabc", "abc", 0, 6, kAnyCase), 0u);
    EXPECT_EQ(nbx::FindText("abcabc", "abc", 1, 5, kAnyCase), 3u);
    EXPECT_EQ(nbx::FindText("abcabc", "abc", 1, 4, kAnyCase), std::nullopt);
    EXPECT_EQ(nbx::FindText("abcabc", "abc", 1, 1000, kAnyCase), 3u);  // clipped to the text
    EXPECT_EQ(nbx::FindText("abcabc", "abc", 6, 10, kAnyCase), std::nullopt);
    EXPECT_EQ(nbx::FindText("abc", "", 0, 3, kAnyCase), std::nullopt);
    EXPECT_EQ(
        nbx::FindText(std::string_view("a\0b", 3), std::string_view("\0b", 2), 0, 3, kMatchCase),
        1u);
}

struct CaseCase {
    std::string text;
    std::string what;
    std::optional<std::size_t> anyCase;
    std::optional<std::size_t> matchCase;
};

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
    std::string text;
    Selection selection;
    int endMessages = 0;
    int wholeTextSets = 0;

    std::string Text() const override { return text; }
    std::size_t SelectionStart() const override { return selection.start; }
    std::size_t SelectionLength() const override { return selection.length; }
    void SetSelection(Selection s) override {
        s.start = std::min(s.start, text.size());
        s.length = std::min(s.length, text.size() - s.start);
        selection = s;
    }
    void ReplaceSelection(std::string_view bytes) override {
        text.replace(selection.start, selection.length, bytes);
        selection = {selection.start + bytes.size(), 0};
    }
    void SetText(std::string_view bytes) override {
        text = bytes;
        selection = {};
        ++wholeTextSets;
    }
    void ShowEndOfDocument() override { ++endMessages; }
    void BeginUndoStep() override { ++undoSteps; }
    int undoSteps = 0;
};

enum class Act { kFindDialog, kReplaceDialogFind, kReplace, kReplaceAll, kF3 };

struct Step {
    Act act;
    std::string text;  // the text afterwards
    Selection selection;
    bool endMessage;
};

struct Scenario {
    const char* name;
    std::string text;
    Selection selection;
    nbx::SearchDialogState find;
    nbx::SearchDialogState replace;
    std::vector<Step> steps;
};

void PrintTo(const Scenario& s, std::ostream* out) {
    *out << s.name;
}

class SearchScenarioTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(SearchScenarioTest, GivesTheTextSelectionAndMessageOfEachStep) {
    const Scenario& s = GetParam();
    FakeEditor editor;
    editor.text = s.text;
    editor.selection = s.selection;
    nbx::SearchDialogState find = s.find;
    nbx::SearchDialogState replace = s.replace;
    nbx::SearchSession session;
    for (std::size_t i = 0; i < s.steps.size(); ++i) {
        const Step& step = s.steps[i];
        const int before = editor.endMessages;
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
                EXPECT_FALSE(replace.replaceAll) << "step " << i;
                break;
            case Act::kF3:
                session.FindNext(editor, find, replace);
                break;
        }
        EXPECT_EQ(editor.text, step.text) << "step " << i;
        EXPECT_EQ(editor.selection.start, step.selection.start) << "step " << i;
        EXPECT_EQ(editor.selection.length, step.selection.length) << "step " << i;
        EXPECT_EQ(editor.endMessages - before, step.endMessage ? 1 : 0) << "step " << i;
    }
}

nbx::SearchDialogState Dialog(std::string what, std::string with = {}, SearchOptions options = {}) {
    return {std::move(what), std::move(with), options, false};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchScenarioTest,
    ::testing::Values(
        Scenario{"FindThenFindNextToTheEnd",
                 "xabcabc",
                 {0, 0},
                 Dialog("abc"),
                 {},
                 {{Act::kFindDialog, "xabcabc", {1, 3}, false},
                  {Act::kF3, "xabcabc", {4, 3}, false},
                  {Act::kF3, "xabcabc", {4, 3}, true}}},
        Scenario{"WholeWordPassesOverTheWordInsideAnother",
                 "a cat concat cat",
                 {0, 0},
                 Dialog("cat", {}, kWholeWord),
                 {},
                 {{Act::kFindDialog, "a cat concat cat", {2, 3}, false},
                  {Act::kF3, "a cat concat cat", {13, 3}, false},
                  {Act::kF3, "a cat concat cat", {13, 3}, true}}},
        Scenario{"MatchCaseOff",
                 "x abc",
                 {0, 0},
                 Dialog("ABC"),
                 {},
                 {{Act::kFindDialog, "x abc", {2, 3}, false}}},
        Scenario{"MatchCaseOn",
                 "x abc",
                 {0, 0},
                 Dialog("ABC", {}, kMatchCase),
                 {},
                 {{Act::kFindDialog, "x abc", {0, 0}, true}}},
        Scenario{"CyrillicWithMatchCaseOff",
                 Cp1251("Привет, привет"),
                 {0, 0},
                 Dialog(Cp1251("ПРИВЕТ")),
                 {},
                 {{Act::kFindDialog, Cp1251("Привет, привет"), {0, 6}, false},
                  {Act::kF3, Cp1251("Привет, привет"), {8, 6}, false}}},
        // The direction is not part of the options: the search always runs on
        // towards the end, never back to the earlier occurrence.
        Scenario{"AlwaysTowardsTheEnd",
                 "abc x abc",
                 {2, 0},
                 Dialog("abc"),
                 {},
                 {{Act::kFindDialog, "abc x abc", {6, 3}, false},
                  {Act::kFindDialog, "abc x abc", {6, 3}, true}}},
        // With nothing selected a word right at the caret is found; a
        // selection makes the search move on past its start.
        Scenario{"FindAtTheCaretThenMovesOn",
                 "abc x abc",
                 {0, 0},
                 Dialog("abc"),
                 {},
                 {{Act::kFindDialog, "abc x abc", {0, 3}, false},
                  {Act::kF3, "abc x abc", {6, 3}, false},
                  {Act::kF3, "abc x abc", {6, 3}, true}}},
        Scenario{"FindWithASelectionStartsAfterItsStart",
                 "abc x abc",
                 {0, 1},
                 Dialog("abc"),
                 {},
                 {{Act::kFindDialog, "abc x abc", {6, 3}, false}}},
        Scenario{"ReplaceAllEveryByte",
                 "aaaa",
                 {0, 0},
                 {},
                 Dialog("a", "b"),
                 {{Act::kReplaceAll, "bbbb", {4, 0}, true}}},
        Scenario{"ReplaceAllByALongerTextEnds",
                 "aa",
                 {0, 0},
                 {},
                 Dialog("a", "aa"),
                 {{Act::kReplaceAll, "aaaa", {4, 0}, true}}},
        // After a replacement the bytes after it, as many as were inserted, are selected.
        Scenario{"ReplaceSelectsTheBytesAfterTheInsertedText",
                 "a-a-a",
                 {0, 0},
                 {},
                 Dialog("a", "bb"),
                 {{Act::kReplace, "bb-a-a", {2, 2}, false},
                  {Act::kF3, "bb-bb-a", {5, 2}, false},
                  {Act::kF3, "bb-bb-bb", {8, 0}, false},
                  {Act::kF3, "bb-bb-bb", {8, 0}, true}}},
        // The search for a replace starts at the selection start itself.
        Scenario{"ReplaceIncludesTheSelectionStart",
                 "xaxa",
                 {1, 1},
                 {},
                 Dialog("a", "b"),
                 {{Act::kReplace, "xbxa", {2, 1}, false}}},
        Scenario{"ReplaceWithNoOccurrenceAfterTheSelectionStart",
                 "abcx",
                 {1, 2},
                 {},
                 Dialog("a", "z"),
                 {{Act::kReplace, "abcx", {1, 2}, true}, {Act::kReplaceAll, "abcx", {1, 2}, true}}},
        Scenario{"F3AfterTheReplaceDialogsFindUsesItsText",
                 "abab",
                 {0, 0},
                 Dialog("zzz"),
                 Dialog("b"),
                 {{Act::kReplaceDialogFind, "abab", {1, 1}, false},
                  {Act::kF3, "abab", {3, 1}, false},
                  {Act::kFindDialog, "abab", {3, 1}, true},
                  {Act::kF3, "abab", {3, 1}, true}}},
        // Replace All from the middle leaves what lies before; F3 afterwards
        // replaces one occurrence only.
        Scenario{"ReplaceAllFromTheMiddle",
                 "a a a a",
                 {4, 0},
                 {},
                 Dialog("a", "b"),
                 {{Act::kReplaceAll, "a a b b", {7, 0}, true}}},
        Scenario{"F3BeforeAnySearchDoesNothing",
                 "abc",
                 {1, 1},
                 Dialog("b"),
                 Dialog("b", "c"),
                 {{Act::kF3, "abc", {1, 1}, false}}},
        // Replace All deleting: whole words joined by the deletion are words
        // too, exactly as replacing one by one finds them.
        Scenario{"ReplaceAllWholeWords",
                 "cat cat, catcat",
                 {0, 0},
                 {},
                 Dialog("cat", "x", kWholeWord),
                 {{Act::kReplaceAll, "x x, catcat", {3, 1}, true}}},
        // After "a." became "b", the next "a." follows a letter: no longer a
        // word of its own, as replacing one by one finds.
        Scenario{"ReplaceAllWholeWordSeesTheTextAsItBecomes",
                 "a.a.",
                 {0, 0},
                 {},
                 Dialog("a.", "b", kWholeWord),
                 {{Act::kReplaceAll, "ba.", {1, 1}, true}}},
        Scenario{"ReplaceTextLineBreaksBecomeCrLf",
                 "a.b",
                 {0, 0},
                 {},
                 Dialog(".", "\n"),
                 {{Act::kReplaceAll, "a\r\nb", {3, 1}, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SearchSessionTest, ReplaceAllRecordsOneUndoStepWhenItChangesTheText) {
    for (const std::size_t occurrences :
         {std::size_t{0}, std::size_t{3}, nbx::ReplaceAllResult::kRecordedStarts + 1}) {
        FakeEditor editor;
        editor.text = std::string(occurrences, 'a') + "x";
        nbx::SearchDialogState find;
        nbx::SearchDialogState replace = Dialog("a", "b");
        replace.replaceAll = true;
        nbx::SearchSession session;
        session.Replace(editor, replace);
        EXPECT_EQ(editor.text, std::string(occurrences, 'b') + "x");
        EXPECT_EQ(editor.undoSteps, occurrences > 0 ? 1 : 0) << occurrences;
    }
}

TEST(SearchSessionTest, F3AfterReplaceAllReplacesOneOccurrenceOnly) {
    FakeEditor editor;
    editor.text = "a a a a";
    editor.selection = {4, 0};
    nbx::SearchDialogState find;
    nbx::SearchDialogState replace = Dialog("a", "b");
    replace.replaceAll = true;
    nbx::SearchSession session;
    session.Replace(editor, replace);
    EXPECT_EQ(editor.text, "a a b b");
    EXPECT_FALSE(replace.replaceAll);

    editor.SetSelection({0, 0});  // the user clicks at the start
    session.FindNext(editor, find, replace);
    EXPECT_EQ(editor.text, "b a b b");
    EXPECT_EQ(editor.selection, (Selection{1, 1}));
    EXPECT_EQ(editor.endMessages, 1);
}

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
// the editor stand-in with nothing but the text search.

void ReplaceStepByStep(FakeEditor& editor, std::string_view what, std::string_view with,
                       SearchOptions options) {
    for (;;) {
        const std::size_t s = editor.selection.start;
        const auto p = nbx::FindText(editor.text, what, s, editor.text.size() - s, options);
        if (!p) {
            editor.ShowEndOfDocument();
            return;
        }
        editor.SetSelection({*p, what.size()});
        editor.ReplaceSelection(with);
        editor.SetSelection({editor.selection.start, with.size()});
    }
}

TEST(ReplaceAllTest, OnePassGivesWhatReplacingOneByOneGives) {
    std::mt19937 random(20240601);
    const std::vector<std::string> pieces = {"a",         "A",         "b",         " ",
                                             "_",         "1",         ",",         "\r\n",
                                             Cp1251("я"), Cp1251("Я"), Cp1251("ё"), Cp1251("Ё")};
    const std::vector<std::string> finds = {"a",         "A",          "aa",    "ab", "a a",
                                            Cp1251("я"), Cp1251("Яё"), "a\r\n", "b_", "a,"};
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
        std::size_t start = text.empty() ? 0 : random() % (text.size() + 1);
        if (start > 0 && start < text.size() && text[start] == '\n') {
            --start;  // the editor never stands between CR and LF
        }

        FakeEditor expected;
        expected.text = text;
        expected.selection = {start, 0};
        ReplaceStepByStep(expected, what, with, options);

        FakeEditor actual;
        actual.text = text;
        actual.selection = {start, 0};
        nbx::SearchDialogState replace = Dialog(what, with, options);
        replace.replaceAll = true;
        nbx::SearchSession().Replace(actual, replace);

        const nbx::ReplaceAllResult pass = nbx::ReplaceAll(text, start, what, with, options);
        manyHits += pass.count > nbx::ReplaceAllResult::kRecordedStarts;
        ASSERT_EQ(actual.text, expected.text) << "round " << round;
        ASSERT_EQ(actual.selection, expected.selection) << "round " << round;
        ASSERT_EQ(actual.endMessages, 1);
        ASSERT_EQ(actual.wholeTextSets,
                  pass.count > nbx::ReplaceAllResult::kRecordedStarts ? 1 : 0);
        ASSERT_EQ(pass.text, expected.text);
    }
    EXPECT_GT(manyHits, 50);  // both ways of applying it were exercised
}

TEST(ReplaceAllTest, CountsAndSelectionOfALargeReplacement) {
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        text += "xa";
    }
    const nbx::ReplaceAllResult result = nbx::ReplaceAll(text, 0, "A", "bc", kAnyCase);
    EXPECT_EQ(result.count, 100000u);
    EXPECT_EQ(result.text.size(), 300000u);
    EXPECT_EQ(result.text.substr(0, 6), "xbcxbc");
    EXPECT_EQ(result.selection, (Selection{300000, 0}));
    EXPECT_TRUE(result.starts.empty());
}

// In a Unicode document the Russian letters compare without case as in a
// Windows-1251 one, and a Cyrillic word is one word.
TEST(FindTextTest, Utf8TextComparesRussianLettersWithoutCase) {
    const std::string text = "Ёлка и ПРИВЕТ, мирный Мир ✓ Ґ";
    const SearchOptions anyCase{false, false, true};
    const SearchOptions words{false, true, true};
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
    const nbx::ReplaceAllResult result = nbx::ReplaceAll(text, 0, "мир", "дом", words);
    EXPECT_EQ(result.count, 1u);
    EXPECT_EQ(result.text, "Ёлка и ПРИВЕТ, мирный дом ✓ Ґ");
}

TEST(WithCrLfTest, EveryKindOfBreakBecomesCrLf) {
    EXPECT_EQ(nbx::WithCrLf("a\rb\nc\r\nd\n\r"), "a\r\nb\r\nc\r\nd\r\n\r\n");
    EXPECT_EQ(nbx::WithCrLf(""), "");
}

}  // namespace
