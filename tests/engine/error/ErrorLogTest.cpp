// Raising errors, the per-thread error log and the error-code table.
#include "engine/error/ErrorLog.h"
#include "win32/Thread.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// The error is caught inside the thread because an exception leaving a std::thread's function
// calls std::terminate. The join makes the write to id visible before it is returned; 0 means
// nothing was caught.
std::uint32_t RaiseOnNewThread(const char* message)
{
    std::uint32_t id = 0;
    std::thread worker([&] {
        try {
            qex::RaiseError(message);
        } catch (const qex::CErrorData& error) {
            id = error.m_dwThreadId;
        }
    });
    worker.join();
    return id;
}

TEST(CErrorLog, RaiseRecordsThenThrows)
{
    CErrorLog log;
    // Constructing a log is enough to make it the current one.
    EXPECT_EQ(g_pErrorLog, &log);
    try {
        qex::RaiseErrorF("Failed %s %d", "thing", 7);
        FAIL();
    } catch (const qex::CErrorData& error) {
        EXPECT_STREQ(error.m_strMessage.c_str(), "Failed thing 7");
        EXPECT_EQ(error.m_nGroup, 0);
        EXPECT_EQ(error.m_nCode, 0);
        EXPECT_EQ(error.m_dwThreadId, GetCurrentThreadId());
        EXPECT_TRUE(error.m_strDetail.IsEmpty());
    }
    // Catching the error does not remove its entry, which was recorded before the throw.
    auto errors = log.GetErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_STREQ(errors[0].m_strMessage.c_str(), "Failed thing 7");
}

TEST(CErrorLog, CommonErrorCatchesEveryRaisedError)
{
    CErrorLog log;
    EXPECT_THROW(qex::RaiseError("x"), qex::CCommonError);
    try {
        // The macro puts the condition's source text into the message, so the string expected
        // below must follow its spelling.
        QEX_VERIFY(1 + 1 == 3);
    } catch (const qex::CCommonError& error) {
        EXPECT_STREQ(error.m_strMessage.c_str(), "VERIFY(1 + 1 == 3) failed.");
    }
}

TEST(CErrorLog, FindErrorMatchesThreadAndTakesTheNewest)
{
    CErrorLog log;
    qex::CErrorData found;
    EXPECT_FALSE(log.FindError(GetCurrentThreadId(), found));

    // The worker has been joined by now and its error is the sole entry, so a lookup that ignored
    // the thread id would wrongly succeed below.
    std::uint32_t workerId = RaiseOnNewThread("worker failed");
    EXPECT_FALSE(log.FindError(GetCurrentThreadId(), found)); // never another thread's error

    EXPECT_THROW(qex::RaiseError("first"), qex::CErrorData);
    EXPECT_THROW(qex::RaiseError("second"), qex::CErrorData);
    ASSERT_TRUE(log.FindError(GetCurrentThreadId(), found));
    EXPECT_STREQ(found.m_strMessage.c_str(), "second");
    // The log now holds "worker failed", "first", "second": the search has to pass two newer
    // entries of this thread to reach the worker's.
    ASSERT_TRUE(log.FindError(workerId, found));
    EXPECT_STREQ(found.m_strMessage.c_str(), "worker failed");
    EXPECT_EQ(log.GetErrors().size(), 3u); // a history: caught errors stay
}

TEST(CErrorLog, PrepareFillsEmptyMessagesFromTheTable)
{
    struct Case {
        int group;
        int code;
        const char* message;
        const char* expected;
    } cases[] = {
        {0, 1, "", "Out of memory."},
        {0, 2, "", "File not found."},
        {0, 3, "", "Access denied."},
        {0, 9, "", ""},
        {0, 2, "Own text", "Own text"},
        {0, 0, "", ""},
    };
    for (const Case& c : cases) {
        qex::CErrorData error;
        error.m_nGroup = c.group;
        error.m_nCode = c.code;
        error.m_strMessage = c.message;
        // Fills the message in place and needs no log object. A code without a text, such as 9,
        // leaves it empty, and a message already set wins over the table.
        CErrorLog::Prepare(error);
        EXPECT_STREQ(error.m_strMessage.c_str(), c.expected) << "code " << c.code;
    }
}

TEST(CErrorLog, RaisingWithoutALogStillThrows)
{
    // Holds only if the logs of earlier tests in this process no longer stand in the global
    // pointer.
    ASSERT_EQ(g_pErrorLog, nullptr);
    EXPECT_THROW(qex::RaiseError("no log"), qex::CErrorData);
}

// The fatal path shows the dying thread's newest error and ends the process with -1.
TEST(CErrorLogDeathTest, UncaughtErrorEndsWithMinusOne)
{
    // This style runs the test binary afresh for the child instead of only forking.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An exception leaving a noexcept function reaches the terminate handler.
    auto uncaught = []() noexcept {
        CErrorLog log;
        try {
            // Leaves an older entry for the same thread, so the fatal path has two to choose from.
            qex::RaiseError("older, caught");
        } catch (const qex::CErrorData&) {
        }
        qex::RaiseError("Still can't load notedata even after export!");
    };
    // An exit status keeps only the low 8 bits, so -1 arrives as 255. The text is matched against
    // the child's standard error.
    EXPECT_EXIT(uncaught(),
        ::testing::ExitedWithCode(255), "Still can't load notedata even after export!");
}

} // namespace
