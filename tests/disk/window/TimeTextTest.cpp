// The time display's text, played and remaining.
#include "disk/skin/TimeText.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeText, PlayedAndRemaining)
{
    const struct {
        float length;
        DWORD now;
        DWORD start;
        bool remaining;
        const char* expected;
    } cases[] = {
        {180.0f, 1061000, 1000000, false, "1:01/3:00"},
        {125.6f, 1005400, 1000000, true, "-2:00/2:05"},
        {125.6f, 1000000, 1000000, false, "0:00/2:05"},
        {125.6f, 1000000, 1000000, true, "-2:05/2:05"},
        // Past the end the sign goes and the time counts up again.
        {125.6f, 1128600, 1000000, true, "0:03/2:05"},
        {59.99f, 1000000, 1000000, false, "0:00/0:59"},
        // The clock wrapped around between the start and now.
        {180.0f, 30000, 0xFFFFFFFFu - 30999u, false, "1:01/3:00"},
        {180.0f, 30000, 0xFFFFFFFFu - 30999u, true, "-1:59/3:00"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(FormatTimeText(c.length, c.now, c.start, c.remaining).c_str(), c.expected)
            << c.length << " " << c.now - c.start << (c.remaining ? " remaining" : " played");
    }
}

} // namespace
