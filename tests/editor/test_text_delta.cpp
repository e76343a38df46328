// A text held as its difference from a base: every range read back must be
// the text's own bytes, and an edit must cost about its own bytes.
#include "editor/text_delta.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace nbx {
namespace {

// Tests the delta from its parts upwards: the common start and end of two texts, then Resync,
// which finds where they agree again after a difference, then TextDelta, which is built with
// Between and read back with AppendRange. A delta does not hold the base, so every read needs a
// reader that supplies base bytes, and the base must stay as it was. ExpectMakes does this
// read-back for the tests that build deltas.
TEST(TextDeltaTest, CommonStartAndEnd) {
    const std::string block(5000, 'x');  // past the block compared at once
    const struct {
        std::string a, b;
        std::size_t prefix, suffix;
    } cases[] = {
        {"", "", 0, 0},
        {"abc", "", 0, 0},
        {"abc", "abc", 3, 0},  // the end never overlaps the start
        {"abcd", "abxd", 2, 1},
        {"abc", "abcabc", 3, 0},
        {"xbc", "ybc", 0, 2},
        {block + "1" + block, block + "2" + block, 5000, 5000},
        {block, block + "y", 5000, 0},
    };
    for (const auto& c : cases) {
        const std::size_t prefix = CommonPrefix(c.a, c.b);
        EXPECT_EQ(prefix, c.prefix) << c.a << " / " << c.b;
        // The limit passed is what the shorter text has left after the common start. For "abc" and
        // "abcabc" that is 3 - 3 = 0, so the matching "abc" at the end is not counted a second
        // time.
        EXPECT_EQ(CommonSuffix(c.a, c.b, std::min(c.a.size(), c.b.size()) - prefix), c.suffix)
            << c.a << " / " << c.b;
    }
}

TEST(TextDeltaTest, ResyncFindsWhereTheTextsAgreeAgain) {
    // Just long enough a run for Resync to accept as agreement; one byte fewer is not.
    const std::string same(kResyncAgreeing, 's');
    const std::string far(kResyncReach + 1, 'f');
    // The pair gives the position in the text, then in the base. In the case of too few bytes, the
    // run is one short of kResyncAgreeing, so the answer is both ends: 1 + (kResyncAgreeing - 1) +
    // 1.
    const struct {
        const char* name;
        std::string text, base;
        std::optional<std::pair<std::size_t, std::size_t>> agree;
    } cases[] = {
        {"three bytes inserted", "abc" + same, same, std::pair{3u, 0u}},
        {"two bytes gone", same, "de" + same, std::pair{0u, 2u}},
        {"one byte changed", "x" + same, "y" + same, std::pair{1u, 1u}},
        {"both at their ends", "abc", "de", std::pair{3u, 2u}},
        {"too few bytes agree", "x" + same.substr(1) + "q", "y" + same.substr(1) + "r",
         std::pair{1u + kResyncAgreeing, 1u + kResyncAgreeing}},
        {"beyond the reach", far + same + "tail", same + "tail", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Resync(c.text, 0, c.text.size(), c.base, 0, c.base.size()), c.agree) << c.name;
    }
}

// Reads the delta's text whole and from every start, through the base.
void ExpectMakes(const TextDelta& delta, const std::string& base, const std::string& text,
                 const char* name) {
    // Appends to what is already in the output, as AppendRange itself must, since a range can be
    // put together from several pieces.
    const TextDelta::BaseReader reader = [&base](std::size_t at, std::size_t count,
                                                 std::string& out) { out.append(base, at, count); };
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(delta.size(), text.size()) << name;
    std::string whole;
    delta.AppendRange(0, text.size(), reader, whole);
    EXPECT_EQ(whole, text) << name;
    // About 97 starting places whatever the size: for 64 KiB the stride is 675. The lower bound of
    // 1 keeps the loop moving for texts shorter than 97 bytes.
    const std::size_t stride = std::max<std::size_t>(1, text.size() / 97);
    for (std::size_t from = 0; from < text.size(); from += stride) {
        // One byte, a short run and all the rest; near the end the count is cut to what is left.
        for (const std::size_t count : {std::size_t{1}, std::size_t{37}, text.size() - from}) {
            std::string part = "<";  // appended to, never replaced
            delta.AppendRange(from, std::min(count, text.size() - from), reader, part);
            ASSERT_EQ(part, "<" + text.substr(from, count)) << name << " from " << from;
        }
    }
}

TEST(TextDeltaTest, EditsOfEveryKindReadBackAndCostTheirBytes) {
    // A fixed seed gives the same base on each run, so the size limits below are always measured
    // on the same text.
    std::mt19937 random(2024);
    std::string base;
    while (base.size() < 64 * 1024) {
        base += "строка " + std::to_string(random() % 100000) + " текста, и ещё слова\r\n";
    }
    // Each edit works on a copy, so the cases do not affect one another and the base stays fit for
    // reading back. Offsets are in bytes and may fall inside a Cyrillic character, which does not
    // matter to a delta of bytes.
    const auto edited = [&](auto edit) {
        std::string text = base;
        edit(text);
        return text;
    };
    const struct {
        const char* name;
        std::string text;
        std::size_t mostStored;  // bytes the delta may keep
    } cases[] = {
        {"the same text", base, 64},
        {"a letter typed in the middle", edited([](std::string& t) { t.insert(30000, "ж"); }), 64},
        {"a line deleted", edited([](std::string& t) { t.erase(100, 20); }), 64},
        {"text added at the end", edited([](std::string& t) { t += "конец"; }), 64},
        {"text added at the start", edited([](std::string& t) { t.insert(0, "начало"); }), 64},
        {"a replacement all over", edited([](std::string& t) {
             for (std::size_t at = t.find("строка"); at != std::string::npos;
                  at = t.find("строка", at + 1)) {
                 // Both letters take two bytes in UTF-8, so the length stays the same and each
                 // line differs only at its start. These many small differences may together cost
                 // up to a third of the base, where a single edit gets 64 bytes.
                 t.replace(at, 2, "С");
             }
         }),
         base.size() / 3},
    };
    for (const auto& c : cases) {
        const std::optional<TextDelta> delta = TextDelta::Between(c.text, base);
        // Between may answer nothing, so this has to hold before the delta is used.
        ASSERT_TRUE(delta) << c.name;
        ExpectMakes(*delta, base, c.text, c.name);
        EXPECT_LE(delta->StoredBytes(), c.mostStored) << c.name;
    }
}

TEST(TextDeltaTest, NoDeltaWhereItWouldSaveNothing) {
    const struct {
        const char* name;
        std::string text, base;
    } cases[] = {
        {"nothing in common", "abcdef", "uvwxyz"},
        {"an empty base", "abcdef", ""},
        {"a short text changed throughout", "a1b2c3d4", "a9b8c7d6"},
    };
    // Nothing is returned, and not a delta as large as the text. In the last case single letters
    // agree, but such short matches are not worth referring to.
    for (const auto& c : cases) {
        EXPECT_FALSE(TextDelta::Between(c.text, c.base)) << c.name;
    }
}

TEST(TextDeltaTest, RandomEditsReadBack) {
    std::mt19937 random(77);
    // With only four letters, short chance matches are everywhere in the base, while the inserted
    // 'Z' never occurs in it.
    std::string base;
    for (int i = 0; i < 20000; ++i) {
        base += static_cast<char>('a' + random() % 4);
    }
    for (int round = 0; round < 40; ++round) {
        std::string text = base;
        for (int edits = 1 + static_cast<int>(random() % 20); edits > 0; --edits) {
            // The position may equal the size, which makes the edit an append; the removed count
            // is then cut to 0.
            const std::size_t at = random() % (text.size() + 1);
            const std::size_t removed = std::min<std::size_t>(random() % 600, text.size() - at);
            text.replace(at, removed, std::string(random() % 600, 'Z'));
        }
        // Up to twenty edits can change so much that Between declines. That is a valid answer, and
        // such a round has nothing to read back.
        if (const auto delta = TextDelta::Between(text, base)) {
            ExpectMakes(*delta, base, text, "random edits");
        }
    }
}

}  // namespace
}  // namespace nbx
