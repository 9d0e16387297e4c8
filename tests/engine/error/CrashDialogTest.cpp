// The crash dialog through the window stand-in (offscreen), WriteDump, and the fatal paths
// of a program that shows no crash report from a process of its own: an engine error on
// the user-interface thread ends with -1 after the in-process dialog; a failing CThread
// and processor faults with -1 after a report on standard error.
#include "engine/app/Application.h"
#include "engine/error/CrashFilter.h"
#include "engine/error/ErrorLog.h"
#include "engine/error/Thread.h"
#include "win32_testinput/TestInput.h"
#include "win32/Win32.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Headless: dialogs print their texts and answer without a person.
class OffscreenEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};
const auto* const g_offscreen = ::testing::AddGlobalTestEnvironment(new OffscreenEnvironment);

// What a test's headless hook saw and which button it pressed.
struct DialogVisit {
    int press = 0;         // 0: the dialog's own default
    int seen = 0;          // dialogs shown
    std::string edit;      // the edit box's text
    std::string title;
};
DialogVisit g_visit;

// Reads the dialog's edit box (its multi-line read-only item) and presses the chosen button.
int VisitDialog(HWND dialog, void*)
{
    ++g_visit.seen;
    char text[16384];
    GetWindowTextA(dialog, text, sizeof text);
    g_visit.title = text;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowLongPtrA(child, GWL_STYLE) & 0xFFFF) == 0x0804) {
            GetWindowTextA(child, text, sizeof text);
            g_visit.edit = text;
        }
    }
    // For the tests that watch from outside the process: the edit box, line breaks shown.
    std::string shown;
    for (char c : g_visit.edit)
        shown += c == '\r' ? std::string("<CR>") : c == '\n' ? std::string("<LF>") : std::string(1, c);
    std::fprintf(stderr, "dialog edit: %s\n", shown.c_str());
    return g_visit.press;
}

class CrashDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_visit = DialogVisit{};
        Win32SetHeadlessDialogHook(VisitDialog, nullptr);
    }
    void TearDown() override { Win32SetHeadlessDialogHook(nullptr, nullptr); }
};

TEST_F(CrashDialogTest, ShowsTheMessageWithItsLineBreaksAndAnswersTheButtons)
{
    CErrorLog log;
    const qex::CErrorData error("First line\nsecond line");
    struct Case {
        int press;
        int expected;
    } cases[] = {
        {1, 1},         // "&Write dump"
        {7, 7},         // "&Don't write dump"
        {IDCANCEL, 7},  // the close box or Escape: no dump
        {0, 7},         // no one there: the default becomes "&Don't write dump"
    };
    for (const Case& c : cases) {
        g_visit.press = c.press;
        g_visit.seen = 0;
        EXPECT_EQ(log.ShowCrashDialog(error), c.expected) << "pressed " << c.press;
        EXPECT_EQ(g_visit.seen, 1);
        EXPECT_EQ(g_visit.title, "Unhandled Exception");
        EXPECT_EQ(g_visit.edit, "First line\r\nsecond line");
    }
}

TEST_F(CrashDialogTest, StillShowsForEmptyHugeAndBrokenMessages)
{
    CErrorLog log;
    for (const std::string& message : {std::string(), std::string(50000, 'z'), std::string("\xff\xfe\x80 text")}) {
        g_visit = DialogVisit{};
        g_visit.press = 7;
        EXPECT_EQ(log.ShowCrashDialog(qex::CErrorData(message.c_str())), 7);
        EXPECT_EQ(g_visit.seen, 1);
        EXPECT_LE(g_visit.edit.size(), 8192u);
    }
}

TEST_F(CrashDialogTest, WriteDumpSaysDumpsAreDisabledFromAWorkerAndWritesNothing)
{
    CErrorLog log;
    testing::internal::CaptureStderr();
    CrashInfo info = CrashInfo::ForThisThread();
    log.WriteDump(&info);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Crash dumps disabled."), std::string::npos) << said;
    EXPECT_NE(said.find("[Error]"), std::string::npos) << said;
}

// A CThread: Run's result, the running flag while it runs, Stop with and without waiting.
class WaitingThread : public CThread {
public:
    int Run() override
    {
        running = (GetFlags() & FLAG_RUNNING) != 0;
        WaitForSingleObject(GetStopEvent(), INFINITE);
        return 42;
    }
    void OnFinished() override { finished = true; }
    bool running = false;
    bool finished = false;
};

TEST(CThread, RunsUntilAskedToStop)
{
    WaitingThread thread;
    EXPECT_EQ(thread.Stop(true), 0u) << "no thread yet";
    unsigned id = 0;
    HANDLE handle = thread.Start(nullptr, 0, 0, &id);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(id, thread.GetId());
    EXPECT_EQ(thread.Stop(true), static_cast<DWORD>(TRUE));
    EXPECT_TRUE(thread.running);
    EXPECT_TRUE(thread.finished);
    EXPECT_TRUE(thread.StopRequested());
    EXPECT_EQ(thread.GetHandle(), nullptr);
}

// --- the fatal paths, each in a process of its own ------------------------------------

enum class Failure { EngineError, OtherException, Segfault };

void Fail(Failure failure)
{
    if (failure == Failure::EngineError)
        qex::RaiseError("The song could not be loaded.\nTry another one.");
    if (failure == Failure::OtherException)
        throw 42;
    // A real fault: a store to a page that may not be touched (not a null pointer,
    // which the undefined-behaviour checker would stop first).
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

// The smallest program on the engine: it fails in InitInstance, on the UI thread.
class FailingApp : public CApplication {
public:
    explicit FailingApp(Failure failure) : m_failure(failure) {}
    bool InitInstance() override
    {
        Fail(m_failure);
        return true;
    }

private:
    Failure m_failure;
    CErrorLog m_errorLog;
};

// A program whose UI thread waits for a CThread that fails.
class FailingThread : public CThread {
public:
    explicit FailingThread(Failure failure) : m_failure(failure) {}
    int Run() override
    {
        Fail(m_failure);
        return 0;
    }

private:
    Failure m_failure;
};

class ThreadFailingApp : public CApplication {
public:
    explicit ThreadFailingApp(Failure failure) : m_thread(failure) {}
    bool InitInstance() override
    {
        m_thread.Start(nullptr, 0, 0, nullptr);
        m_thread.Stop(true);
        return false;
    }

private:
    CErrorLog m_errorLog;
    FailingThread m_thread;
};

int RunProgram(CApplication& app, int press)
{
    g_visit = DialogVisit{};
    g_visit.press = press;
    Win32SetHeadlessDialogHook(VisitDialog, nullptr);
    static char commandLine[1] = "";
    (void)app;
    return WinMain(nullptr, nullptr, commandLine, SW_SHOWNORMAL);
}

class CrashDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(CrashDeathTest, AnEngineErrorOnTheUiThreadShowsTheDialogAndEndsWithMinusOne)
{
    // The button pressed in the dialog, and what the process then says.
    struct Case {
        int press;
        const char* expected;
    };
    const Case cases[] = {
        {7, "The song could not be loaded"},
        {1, "Crash dumps disabled\\."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pressed " << c.press);
        EXPECT_EXIT(
            {
                FailingApp app(Failure::EngineError);
                RunProgram(app, c.press);
                std::exit(0);
            },
            ::testing::ExitedWithCode(255), c.expected);
    }
    // Headless with no one to press: the message goes to standard error, no dump.
    EXPECT_EXIT(
        {
            Win32SetHeadlessDialogHook(nullptr, nullptr);
            FailingApp app(Failure::EngineError);
            static char commandLine[1] = "";
            WinMain(nullptr, nullptr, commandLine, SW_SHOWNORMAL);
            std::exit(0);
        },
        ::testing::ExitedWithCode(255), "The song could not be loaded\\.\nTry another one\\.(.|\n)*-> Don't write dump");
}

TEST_F(CrashDeathTest, TheEditBoxHoldsTheMessageWithCarriageReturns)
{
    EXPECT_EXIT(
        {
            FailingApp app(Failure::EngineError);
            RunProgram(app, 7);
            std::exit(0);
        },
        ::testing::ExitedWithCode(255), "dialog edit: The song could not be loaded\\.<CR><LF>Try another one\\.");
}

// This program cannot show its crashes from a process of its own (its entry does not
// run the crash-report mode): what may have failed holding a lock the dialog needs goes
// to standard error instead, and the process still ends with -1.
TEST_F(CrashDeathTest, WithoutAReporterFailuresOffTheUnwoundUiThreadAreReportedOnStandardError)
{
    const std::string header = "test_engine_error: Unhandled Exception \\(no crash dialog in this program\\)\n";
    // Where the failure happens, which one, the button a dialog would get, and what
    // follows the header on standard error.
    struct Case {
        const char* name;
        bool onUiThread;
        Failure failure;
        int press;
        const char* report;
    };
    const char* const kFaultReport =
        "Fault: SIGSEGV \\(segmentation fault\\) at 0x[0-9a-f]+\nError description:\nUnknown error\n$";
    const Case cases[] = {
        {"engine error on a CThread", false, Failure::EngineError, 1,
         "Error description:\nThe song could not be loaded\\.\nTry another one\\.\n$"},
        {"other exception on a CThread", false, Failure::OtherException, 7, "Error description:\nUnknown error\n$"},
        {"fault on the UI thread", true, Failure::Segfault, 1, kFaultReport},
        {"fault on a CThread", false, Failure::Segfault, 1, kFaultReport},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                if (c.onUiThread) {
                    FailingApp app(c.failure);
                    RunProgram(app, c.press);
                } else {
                    ThreadFailingApp app(c.failure);
                    RunProgram(app, c.press);
                }
                std::exit(0);
            },
            ::testing::ExitedWithCode(255), header + c.report);
    }
    // A fault sent from another process takes the same way.
    EXPECT_EXIT(
        {
            CErrorLog log;
            const std::string command = "kill -SEGV " + std::to_string(getpid());
            if (std::system(command.c_str()) == 0)
                for (;;)
                    pause();
            std::exit(0);
        },
        ::testing::ExitedWithCode(255), header + "Fault: SIGSEGV \\(segmentation fault\\)\nError description:\nUnknown error\n$");
}

// A fault inside the dialog is a second failure: the filter is spent, so it goes to
// the system's default handling.
int FaultInDialog(HWND, void*)
{
    Fail(Failure::Segfault);
    return 0;
}

TEST_F(CrashDeathTest, ASecondFaultGoesToTheDefaultHandling)
{
    EXPECT_EXIT(
        {
            FailingApp app(Failure::EngineError);
            Win32SetHeadlessDialogHook(FaultInDialog, nullptr);
            static char commandLine[1] = "";
            WinMain(nullptr, nullptr, commandLine, SW_SHOWNORMAL);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
}

} // namespace
