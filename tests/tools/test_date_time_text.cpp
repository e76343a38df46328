// The inserted date and time.
#include <ctime>

#include <gtest/gtest.h>

#include "tools/date_time_text.h"

namespace {

std::tm At(int year, int month, int day, int hour, int minute) {
    std::tm t{};
    // std::tm counts years from 1900 and months from zero: March 2004 is stored as 104 and 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // With 59 seconds, rounding up would turn 23:59 into the next day and fail the test.
    t.tm_sec = 59;
    return t;
}

TEST(DateTimeTextTest, TwoDigitFieldsFourDigitYearNoSeconds) {
    EXPECT_EQ(nbx::DateTimeText(At(2004, 3, 3, 9, 5)), "03.03.2004 09:05");
    EXPECT_EQ(nbx::DateTimeText(At(1999, 12, 31, 23, 59)), "31.12.1999 23:59");
    EXPECT_EQ(nbx::DateTimeText(At(2024, 1, 1, 0, 0)), "01.01.2024 00:00");
}

}  // namespace
