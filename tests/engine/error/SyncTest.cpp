// CEvent and CCriticalSection on the Win32 stand-in: signalling, time-outs, recursion.
#include "engine/error/CriticalSection.h"
#include "engine/error/Event.h"
#include "win32/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Checks how events, waits, threads and the critical section behave, once through the CEvent and
// CCriticalSection classes and once through plain Win32 calls. The tests make state visible by
// waiting with a zero time-out: the result tells whether an object is signalled, and a wait that
// succeeds on an auto-reset event also consumes the signal. The order of the waits therefore
// matters, because one check changes what the next one sees. Where a second thread takes part, its
// result is read after a wait or a join.
TEST(CEvent, ManualResetStaysSignalled)
{
    CEvent event;
    EXPECT_FALSE(event.IsSet());
    EXPECT_EQ(event.Wait(10), WAIT_TIMEOUT);
    EXPECT_TRUE(event.Set());
    EXPECT_TRUE(event.IsSet());
    EXPECT_EQ(event.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(event.Wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(event.Reset());
    EXPECT_FALSE(event.IsSet());
}

TEST(CEvent, WakesAWaiterOnAnotherThread)
{
    CEvent event;
    // The setter sleeps first so that the main thread is normally already blocked in Wait when Set
    // arrives. If Set ran first, the wait would still succeed, because the event stays signalled.
    std::thread setter([&] {
        Sleep(20);
        event.Set();
    });
    EXPECT_EQ(event.Wait(INFINITE), WAIT_OBJECT_0);
    setter.join();
}

TEST(Win32Sync, AutoResetEventReleasesOneWait)
{
    // The second argument selects manual reset, so events[0] is auto-reset and events[1] is
    // manual-reset.
    HANDLE events[2] = {CreateEventA(nullptr, FALSE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    SetEvent(events[0]);
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_TIMEOUT);
    SetEvent(events[1]);
    // The result carries the index of the object that ended the wait, hence the offset of 1. The
    // signal on events[0] was already consumed above.
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_TRUE(CloseHandle(events[0]));
    EXPECT_TRUE(CloseHandle(events[1]));
    EXPECT_FALSE(CloseHandle(events[1]));
    EXPECT_EQ(WaitForSingleObject(events[1], 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(nullptr));
}

TEST(Win32Sync, WaitAllTakesEveryObjectOrNone)
{
    // Auto-reset events: a wait that is satisfied resets them, one that is not leaves
    // them signalled.
    HANDLE events[2] = {CreateEventA(nullptr, FALSE, FALSE, nullptr), CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    SetEvent(events[0]);
    EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_OBJECT_0) << "a wait that failed took nothing";
    SetEvent(events[0]);
    SetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_TIMEOUT) << "both were taken";
    HANDLE withClosed[2] = {events[0], events[1]};
    CloseHandle(events[1]);
    SetEvent(events[0]);
    EXPECT_EQ(WaitForMultipleObjects(2, withClosed, TRUE, 0), WAIT_FAILED);
    CloseHandle(events[0]);
}

TEST(Win32Sync, ThreadHandleSignalsOnExit)
{
    unsigned id = 0;
    // Static because a lambda passed as a plain thread function cannot capture locals.
    static std::atomic<DWORD> seenId{0};
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(
        nullptr, 0, [](void*) -> unsigned {
            seenId = GetCurrentThreadId();
            return 42;
        },
        nullptr, 0, &id));
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(seenId.load(), id);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(CCriticalSection, IsRecursiveAndExcludes)
{
    CCriticalSection section;
    section.Init();
    section.Enter();
    section.Enter(); // recursive on the same thread
    section.Leave();
    // Leave must balance Enter. With one call fewer, this thread would still own the section, and
    // the workers below would block for good.
    section.Leave();

    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            CLock lock(section);
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
}

} // namespace
