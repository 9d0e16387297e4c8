// The application object: main loop, queue, frame pump, extra handles and WinMain.
#include "engine/app/Application.h"
#include "engine/error/ErrorLog.h"
#include "win32/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Counts its own destruction in the test's variable, so a test can tell that a payload was freed
// and how many times. The counter must outlive every message that carries one.
struct CountedPayload : AppMessagePayload {
    explicit CountedPayload(int* freed) : m_freed(freed) {}
    ~CountedPayload() override { ++*m_freed; }
    int* m_freed;
};

// The tests also use the next id, 101. Both ids pass through the base handler as well, so neither
// may be one the application acts on itself.
constexpr std::int32_t APPMSG_TEST = 100;

// An application whose handlers and frames are scripted by the test.
class TestApp : public CApplication {
public:
    std::function<void(const AppMessage&)> onMessage;
    std::vector<std::int32_t> handled;
    void OnAppMessage(const AppMessage& message) override
    {
        // The id is recorded first and the script runs last, so a script sees the state the base
        // handler has left, and the order in `handled` is the order of dispatch.
        handled.push_back(message.id);
        CApplication::OnAppMessage(message);
        if (onMessage)
            onMessage(message);
    }
};

class ScriptedPump : public CFramePump {
public:
    std::function<void(int frame)> onFrame;
    int frames = 0;
    void RenderFrame() override
    {
        // Counted before the script is called, so the first frame is number 1 and a script that
        // reads `frames` finds the current frame included.
        ++frames;
        if (onFrame)
            onFrame(frames);
    }
};

class ApplicationTest : public ::testing::Test {
protected:
    // A member of the fixture, so the log exists before the application a test body creates and
    // goes after it.
    CErrorLog m_log;
};

TEST_F(ApplicationTest, PublishesItselfAndItsFileSystem)
{
    {
        // The inner scope destroys the application before the last check, which shows that its
        // destructor clears the global pointer.
        TestApp app;
        EXPECT_EQ(g_pApp, &app);
        EXPECT_EQ(g_pFileSystem, &app.GetFileSystem());
        EXPECT_EQ(app.GetRunState(), CApplication::CONSTRUCTED);
    }
    EXPECT_EQ(g_pApp, nullptr);
}

TEST_F(ApplicationTest, PumpSetBeforeRunStartsAndQuitRunsItOnceMore)
{
    TestApp app;
    ScriptedPump pump;
    int quitFrame = 0;
    // With the quit posted in frame 5, the count ends at 7: frame 6 in the pass that finds
    // WM_QUIT, frame 7 in the pass that handles the APPMSG_QUIT made from it.
    pump.onFrame = [&](int frame) {
        EXPECT_EQ(app.GetFramePump(), &pump);
        if (frame == 5) {
            quitFrame = frame;
            PostQuitMessage(0);
        }
    };
    app.SetFramePump(&pump); // waits in the queue until the loop takes it
    EXPECT_EQ(app.GetFramePump(), nullptr);
    app.Run();
    // The pass that finds WM_QUIT and the pass that handles APPMSG_QUIT each render.
    EXPECT_EQ(pump.frames, quitFrame + 2);
    ASSERT_FALSE(app.handled.empty());
    EXPECT_EQ(app.handled.front(), APPMSG_SETPUMP);
    EXPECT_EQ(app.handled.back(), APPMSG_QUIT);
}

TEST_F(ApplicationTest, PauseTwiceAndResumeBeforeThePauseIsHandled)
{
    TestApp app;
    ScriptedPump pump;
    // Stays -1 if the test message is never handled, so the comparison with 3 cannot pass by
    // accident.
    int framesWhilePaused = -1;
    pump.onFrame = [&](int frame) {
        // All four calls are made inside one frame, before the loop can take any of the posts, so
        // the pump is still current throughout.
        if (frame == 2) {
            app.PauseFramePump();
            app.PauseFramePump(); // saves the same pump again, posts a second null
            app.ResumeFramePump(); // a pump is still current: nothing
            app.PostAppMessage(APPMSG_TEST);
        }
    };
    app.onMessage = [&](const AppMessage& message) {
        if (message.id == APPMSG_TEST) {
            // Both pauses are handled in this batch before this message.
            EXPECT_EQ(app.GetFramePump(), nullptr);
            framesWhilePaused = pump.frames;
            app.ResumeFramePump();
            // Posted after the resume, so by the time it is handled the pump must be back.
            app.PostAppMessage(APPMSG_TEST + 1);
        } else if (message.id == APPMSG_TEST + 1) {
            EXPECT_EQ(app.GetFramePump(), &pump);
            PostQuitMessage(0);
        }
    };
    app.SetFramePump(&pump);
    app.Run();
    // Frame 3 follows the wait that found the posted pauses; then none while paused.
    EXPECT_EQ(framesWhilePaused, 3);
    EXPECT_GT(pump.frames, 3);
}

TEST_F(ApplicationTest, PostsFromOtherThreadsAreNeverLost)
{
    TestApp app;
    ScriptedPump pump;
    constexpr int kPosts = 500;
    // Atomic because the loop's thread sets it and the poster reads it. `received` needs no lock:
    // handlers run only on the loop's thread.
    std::atomic<bool> started{false};
    int received = 0;
    app.onMessage = [&](const AppMessage& message) {
        // The id is tested first, so the APPMSG_SETPUMP message is not counted. Only the 500th
        // post quits: a lost one would show as a loop that never returns, not as a wrong count.
        if (message.id == APPMSG_TEST && ++received == kPosts)
            PostQuitMessage(0);
    };
    pump.onFrame = [&](int) { started = true; };
    std::thread poster([&] {
        while (!started)
            std::this_thread::yield();
        for (int i = 0; i < kPosts; ++i)
            app.PostAppMessage(APPMSG_TEST, static_cast<std::uintptr_t>(i));
    });
    app.SetFramePump(&pump);
    app.Run();
    poster.join();
    EXPECT_EQ(received, kPosts);
}

TEST_F(ApplicationTest, WithoutAPumpTheLoopBlocksUntilAPost)
{
    TestApp app;
    app.onMessage = [&](const AppMessage& message) {
        if (message.id == APPMSG_TEST)
            app.PostAppMessage(APPMSG_QUIT);
    };
    std::thread poster([&] {
        // Gives the loop time to reach its wait with an empty queue, so the post has to wake it.
        Sleep(50);
        app.PostAppMessage(APPMSG_TEST);
    });
    app.Run();
    poster.join();
    EXPECT_EQ(app.handled, (std::vector<std::int32_t>{APPMSG_TEST, APPMSG_QUIT}));
}

TEST_F(ApplicationTest, MessagesAfterAQuitInTheSameBatchAreHandledThenPostsAreDropped)
{
    TestApp app;
    int freed = 0;
    // All three are queued before the loop starts, so they form one batch. The last carries no
    // payload, which is why two are freed.
    app.PostAppMessage(APPMSG_TEST, 0, 0, new CountedPayload(&freed));
    app.PostAppMessage(APPMSG_QUIT, 0, 0, new CountedPayload(&freed));
    app.PostAppMessage(APPMSG_TEST + 1);
    app.Run();
    EXPECT_EQ(app.handled, (std::vector<std::int32_t>{APPMSG_TEST, APPMSG_QUIT, APPMSG_TEST + 1}));
    EXPECT_EQ(freed, 2);
    app.PostAppMessage(APPMSG_TEST, 0, 0, new CountedPayload(&freed)); // dropped, freed at once
    EXPECT_EQ(freed, 3);
}

class HandleApp : public TestApp {
public:
    // A manual-reset event: a wait that it satisfies leaves it signalled, so finding it
    // unsignalled in the handler shows that the loop reset it.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ~HandleApp() override { CloseHandle(event); }
    int CollectWaitHandles(HANDLE* handles) override
    {
        // Fills the loop's array and returns how many handles it wrote.
        handles[0] = event;
        return 1;
    }
};

TEST_F(ApplicationTest, ExtraHandlesArriveAsHandleMessages)
{
    HandleApp app;
    AppMessage seen{};
    app.onMessage = [&](const AppMessage& message) {
        if (message.id == APPMSG_HANDLE) {
            seen = message;
            // A zero timeout polls the event without blocking the loop's thread.
            EXPECT_EQ(WaitForSingleObject(app.event, 0), WAIT_TIMEOUT); // reset by the loop
            PostQuitMessage(0);
        }
    };
    std::thread setter([&] {
        Sleep(20);
        SetEvent(app.event);
    });
    app.Run();
    setter.join();
    EXPECT_EQ(seen.param1, 0u);
    EXPECT_EQ(seen.param2, reinterpret_cast<std::uintptr_t>(app.event));
}

class LifecycleApp : public TestApp {
public:
    bool init = true;
    bool exit = true;
    std::vector<int> states;
    bool InitInstance() override
    {
        states.push_back(GetRunState());
        // Queued before the loop starts, so WinMain's loop ends by itself. When `init` is false
        // the loop is never entered and the message is not handled.
        PostAppMessage(APPMSG_QUIT);
        return init;
    }
    bool ExitInstance() override
    {
        states.push_back(GetRunState());
        return exit;
    }
};

TEST_F(ApplicationTest, WinMainResults)
{
    // A failed InitInstance gives 0, skips ExitInstance and leaves the state at CONSTRUCTED. A
    // failed ExitInstance also gives 0, but the state stays at EXITING; only full success reaches
    // FINISHED and returns 1.
    struct Case {
        bool init, exit;
        int result;
        std::vector<int> states;
        int finalState;
    } cases[] = {
        {true, true, 1, {CApplication::CONSTRUCTED, CApplication::EXITING}, CApplication::FINISHED},
        {false, true, 0, {CApplication::CONSTRUCTED}, CApplication::CONSTRUCTED},
        {true, false, 0, {CApplication::CONSTRUCTED, CApplication::EXITING}, CApplication::EXITING},
    };
    for (const Case& c : cases) {
        // A new application for each case, since the run state and the recorded states carry over
        // within one object.
        LifecycleApp app;
        app.init = c.init;
        app.exit = c.exit;
        EXPECT_EQ(WinMain(reinterpret_cast<HINSTANCE>(0x400000), nullptr, nullptr, 1), c.result);
        EXPECT_EQ(app.states, c.states);
        EXPECT_EQ(app.GetRunState(), c.finalState);
        // Holds for the failed start too, so WinMain must store the instance whatever InitInstance
        // returns.
        EXPECT_EQ(app.GetInstance(), reinterpret_cast<HINSTANCE>(0x400000));
    }
}

TEST(ApplicationDeathTest, WinMainWithoutAnApplication)
{
    // The threadsafe style runs the test program again for the child, so threads already started
    // in this process cannot disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(WinMain(nullptr, nullptr, nullptr, 0), ::testing::ExitedWithCode(255), "Application pointer not set");
}

TEST(ApplicationDeathTest, AnErrorInTheLoopEndsInTheCrashReport)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The log and the application are built inside the statement, so they exist in the child that
    // is expected to exit. The pattern is matched against its standard error, and the parentheses
    // are escaped because they would otherwise form a group.
    EXPECT_EXIT(
        {
            CErrorLog log;
            TestApp app;
            app.onMessage = [](const AppMessage& message) {
                if (message.id == APPMSG_TEST)
                    qex::RaiseError("BASS_ChannelPause(m_hMusic) failed.");
            };
            app.PostAppMessage(APPMSG_TEST);
            WinMain(nullptr, nullptr, nullptr, 0);
        },
        ::testing::ExitedWithCode(255), "BASS_ChannelPause\\(m_hMusic\\) failed.");
}

} // namespace
