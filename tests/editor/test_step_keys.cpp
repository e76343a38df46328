// When a key begins an undo step.
#include "editor/step_keys.h"

#include <gtest/gtest.h>

namespace nbx {
namespace {

TEST(StepKeysTest, SpaceAlwaysBeginsAStep) {
    for (const std::uint32_t now : {0u, 1u, 4000u, 4001u, 0xFFFFFFFFu}) {
        EXPECT_TRUE(KeyBeginsUndoStep(kVkSpace, now, 0)) << now;
    }
}

TEST(StepKeysTest, NoStepKeysNeverDo) {
    for (const int key : kNoStepKeys) {
        EXPECT_FALSE(KeyBeginsUndoStep(key, 1'000'000, 0)) << key;
    }
}

TEST(StepKeysTest, OtherKeysBeginAStepMoreThanFourSecondsAfterTheLast) {
    struct Case {
        int key;
        std::uint32_t last;
        std::uint32_t now;
        bool step;
    };
    const Case cases[] = {
        {'A', 10000, 14000, false},
        {'A', 10000, 14001, true},
        {46, 10000, 14001, true},  // Delete
        {8, 10000, 13999, false},  // Backspace
        {0, 0, 4001, true},        // a key without a number of its own
        // The first key after start: the last step "was" at tick 0.
        {'A', 0, 3000, false},
        // The tick count wrapped around between the two readings.
        {'A', 0xFFFFFF00u, 0x00000F00u, true},
        {'A', 0xFFFFFFF0u, 0x00000010u, false},
        // A reading before the last step counts by its distance.
        {'A', 10000, 5000, true},
        {'A', 10000, 7000, false},
        // Half the range apart: the signed difference is -2^31.
        {'A', 0, 0x80000000u, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyBeginsUndoStep(c.key, c.now, c.last), c.step)
            << "key " << c.key << " last " << c.last << " now " << c.now;
    }
}

}  // namespace
}  // namespace nbx
