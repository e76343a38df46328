/*
 * Checks how long a remembered answer about the clipboard is kept: a yes outlasts even ten times
 * kNoKeptMs and goes with Forget, while a no is dropped once kNoKeptMs have passed, after which
 * Kept returns an empty optional.
 */
#include "editor/clipboard_answer.h"

#include <gtest/gtest.h>

namespace {

using nbx::ClipboardAnswer;

TEST(ClipboardAnswerTest, AYesIsKeptUntilTheClipboardChanges) {
    ClipboardAnswer answer;
    EXPECT_FALSE(answer.Kept(0).has_value());
    answer.Keep(true, 100);
    EXPECT_EQ(answer.Kept(100 + 10 * ClipboardAnswer::kNoKeptMs), true);
    answer.Forget();
    EXPECT_FALSE(answer.Kept(101).has_value());
}

// A "no" given by an owner that answered too late must not keep Paste off.
TEST(ClipboardAnswerTest, ANoIsAskedAgainAfterAWhile) {
    struct Case {
        std::uint32_t askedAt;
        std::uint32_t now;
        bool kept;
    };
    // The age has to be now minus askedAt in unsigned 32-bit arithmetic; the last row then gives
    // exactly kNoKeptMs even if the sum passes zero.
    const Case cases[] = {
        {100, 100, true},
        {100, 100 + ClipboardAnswer::kNoKeptMs - 1, true},
        {100, 100 + ClipboardAnswer::kNoKeptMs, false},
        {0xFFFFFF00u, 0xFFFFFF00u + 10, true},  // the tick count wraps
        {0xFFFFFF00u, 0xFFFFFF00u + ClipboardAnswer::kNoKeptMs, false},
    };
    for (const Case& c : cases) {
        ClipboardAnswer answer;
        answer.Keep(false, c.askedAt);
        EXPECT_EQ(answer.Kept(c.now).has_value(), c.kept) << c.askedAt << " " << c.now;
        if (c.kept) {
            EXPECT_EQ(answer.Kept(c.now), false);
        }
    }
}

}  // namespace
