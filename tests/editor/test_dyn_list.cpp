// The undo list: record numbering, copies, and texts held as differences.
#include "editor/dyn_list.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace nbx {
namespace {

TUndoItem Record(std::string text, std::int32_t selStart = 0, std::uint8_t encoding = 0) {
    TUndoItem item;
    item.Text = SnapshotText(std::move(text));
    item.SelStart = selStart;
    item.SelLength = 1;
    item.Encoding = encoding;
    return item;
}

// The texts of records 1..Count, oldest first.
std::vector<std::string> Texts(const TDynaList& list) {
    std::vector<std::string> texts;
    for (std::int32_t n = 1; n <= list.Count(); ++n) {
        texts.push_back(list.Get(n).Text.str());
    }
    return texts;
}

TEST(DynaListTest, RecordsAreNumberedFromTheOldestAndRenumberedOnDelete) {
    TDynaList list;
    EXPECT_EQ(list.Head(), nullptr);
    for (int i = 1; i <= 5; ++i) {
        list.Add(Record("r" + std::to_string(i), i, static_cast<std::uint8_t>(i)));
    }
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Head()->Text.str(), "r5");
    EXPECT_EQ(list.Head()->Next->Text.str(), "r4");
    const TUndoItem third = list.Get(3);
    EXPECT_EQ(third.Text.str(), "r3");
    EXPECT_EQ(third.SelStart, 3);
    EXPECT_EQ(third.SelLength, 1);
    EXPECT_EQ(third.Encoding, 3);
    EXPECT_EQ(third.Next, nullptr);

    list.Delete(1);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"r2", "r3", "r4", "r5"}));
    list.Delete(list.Count());
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"r2", "r3", "r4"}));
    list.Delete(2);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"r2", "r4"}));
    EXPECT_EQ(list.Head()->Text.str(), "r4");
    EXPECT_EQ(list.Head()->Next->Text.str(), "r2");
    EXPECT_EQ(list.Head()->Next->Next, nullptr);

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Head(), nullptr);
}

TEST(DynaListTest, NumbersOutsideTheListAreRefused) {
    TDynaList list;
    EXPECT_THROW(list.Get(1), std::out_of_range);
    EXPECT_THROW(list.Delete(1), std::out_of_range);
    list.Add(Record("a"));
    for (const std::int32_t n : {0, -1, 2}) {
        EXPECT_THROW(list.Get(n), std::out_of_range) << n;
        EXPECT_THROW(list.Delete(n), std::out_of_range) << n;
    }
    EXPECT_EQ(list.Count(), 1);
}

TEST(DynaListTest, CopiesKeepTheirTextWhateverHappensToTheList) {
    TDynaList list;
    list.Add(Record(std::string(10000, 'a')));
    list.Add(Record(std::string(10000, 'a') + "b"));
    const TUndoItem oldest = list.Get(1);
    const TUndoItem newest = list.Get(2);
    list.Add(Record("something else entirely"));
    list.Delete(2);
    list.Delete(1);
    EXPECT_TRUE(oldest.Text == std::string(10000, 'a'));
    list.Clear();
    EXPECT_TRUE(oldest.Text == std::string(10000, 'a'));
    EXPECT_TRUE(newest.Text == std::string(10000, 'a') + "b");
}

// Random small edits, the way typing and commands change a text between
// steps, with records dropped at both ends as the history does; every record
// must still give back its text byte for byte.
TEST(DynaListTest, EveryRecordGivesBackItsTextAfterAddsAndDeletes) {
    std::mt19937 random(20240601);
    auto number = [&random](std::size_t below) {
        return std::uniform_int_distribution<std::size_t>(0, below - 1)(random);
    };
    std::string text;
    for (int i = 0; i < 50000; ++i) {
        text += static_cast<char>(number(256));
    }
    TDynaList list;
    std::vector<std::string> expected;
    for (int step = 0; step < 400; ++step) {
        switch (number(8)) {
            case 0:  // insert at a random place
                text.insert(number(text.size() + 1), std::string(1 + number(20), 'x'));
                break;
            case 1:  // delete a little
                if (!text.empty()) {
                    const std::size_t at = number(text.size());
                    text.erase(at, 1 + number(30));
                }
                break;
            case 2:  // change both ends, so nothing of the neighbour is shared
                if (text.size() > 2) {
                    text.front() ^= 1;
                    text.back() ^= 1;
                }
                break;
            case 3:  // the same text again
                break;
            case 6:  // a byte replaced by two all over the text
                for (std::size_t at = number(97); at < text.size(); at += 50 + number(97)) {
                    text.insert(at, 1, 'y');
                }
                break;
            case 4:  // a whole new text
                text = std::string(1 + number(3000), static_cast<char>(number(256)));
                break;
            default:  // one byte replaced
                if (!text.empty()) {
                    text[number(text.size())] = static_cast<char>(number(256));
                }
                break;
        }
        list.Add(Record(text));
        expected.push_back(text);
        if (number(5) == 0 && list.Count() > 1) {  // a Redo branch dropped
            list.Delete(list.Count());
            expected.pop_back();
        }
        if (list.Count() > 51) {  // the oldest dropped
            list.Delete(1);
            expected.erase(expected.begin());
        }
        if (number(10) == 0) {  // an older record's text comes back as the newest
            const TUndoItem older = list.Get(static_cast<std::int32_t>(1 + number(list.Count())));
            list.Add(older);
            expected.push_back(older.Text.str());
        }
        if (step % 50 == 49) {
            ASSERT_EQ(Texts(list), expected) << "after step " << step;
        }
    }
    ASSERT_EQ(Texts(list), expected);
}

TEST(DynaListTest, NearlyEqualNeighboursShareTheirBytes) {
    const std::string big(1 << 20, 'q');
    std::string edited = big;
    edited[big.size() / 2] = 'Q';
    TDynaList list;
    list.Add(Record(big));
    const std::size_t one = list.StoredBytes();
    EXPECT_GE(one, big.size());
    list.Add(Record(edited));
    EXPECT_LT(list.StoredBytes(), one + 1024);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{big, edited}));
}

// A Replace All: small changes all over the text, each of another length.
TEST(DynaListTest, ChangesAllOverTheTextCostOnlyTheirOwnBytes) {
    std::mt19937 random(7);
    std::string big;
    while (big.size() < (1u << 20)) {
        big += "word" + std::to_string(random() % 1000) + " ";
    }
    std::string replaced;
    std::size_t changes = 0;
    for (std::size_t at = 0; at < big.size();) {
        const std::size_t hit = big.find("word7", at);
        if (hit == std::string::npos) {
            replaced.append(big, at);
            break;
        }
        replaced.append(big, at, hit - at);
        replaced += changes % 2 ? "W" : "a longer WORD";
        ++changes;
        at = hit + 5;
    }
    ASSERT_GT(changes, 10000u);
    TDynaList list;
    list.Add(Record(big));
    const std::size_t one = list.StoredBytes();
    list.Add(Record(replaced));
    list.Add(Record(big));  // and back, as Undo after it would see
    // A change every 72 bytes or so; held whole, each text would cost one more.
    EXPECT_LT(list.StoredBytes(), one + one / 2);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{big, replaced, big}));
}

TEST(DynaListTest, TextsWithNothingInCommonAreEachHeldWhole) {
    TDynaList list;
    list.Add(Record("abc"));
    list.Add(Record("xyz"));
    list.Add(Record(""));
    list.Add(Record("abc"));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"abc", "xyz", "", "abc"}));
}

}  // namespace
}  // namespace nbx
