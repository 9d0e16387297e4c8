// The installed disk: `cmake --install` into a prefix of the test's own, the files it puts
// there, the installed program run from another folder, and the desktop's own checkers on
// the desktop entry and the metadata.
#include "tests/support/SpawnProgram.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Installs the built disk once into a temporary prefix, then judges the result from outside: each
// test looks at installed files or starts a child through Process and checks its exit code, its
// captured output and the files it leaves. The tests share that one installation through static
// members of the fixture, so a test that makes the disk write into it has to put it back as it
// was. Children get an edited copy of the test's environment and a working folder of their own.
// Waiting is polling against a deadline, so a hung child fails a test instead of blocking the run.
extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kAppId = "org.thornwick.velmor";
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// The disks the tests start stay off the session bus of whoever runs the tests (and show
// that no bus is no trouble).
constexpr const char* kNoBus = "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus";

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program started with the test's environment less the names in `unset`, plus `set`,
// in `folder`, its output and errors in files of `logs`.
class Process {
public:
    // Copies the environment without the unwanted names, adds the new entries and spawns the
    // program with its output redirected. A failed start shows only through Started() or an empty
    // answer from Wait().
    Process(const std::vector<std::string>& args, const fs::path& folder, const fs::path& logs,
            const std::vector<std::string>& set = {}, const std::vector<std::string>& unset = {})
        : m_out(logs / "out.txt"), m_err(logs / "err.txt")
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            bool dropped = false;
            // The "=" is part of the prefix compared: "DISPLAY" drops "DISPLAY=:0" but keeps
            // "DISPLAYS=2".
            for (const std::string& name : unset)
                dropped = dropped || entry.rfind(name + "=", 0) == 0;
            if (!dropped)
                env.push_back(entry);
        }
        // Added after the filter, so a name listed in both `set` and `unset` reaches the child
        // once, with the new value.
        env.insert(env.end(), set.begin(), set.end());
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The child carries out the actions in the order they were added, so the log files are
        // opened before the folder changes and a relative `logs` path still counts from the test's
        // own folder.
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        m_pid = testsupport::SpawnProgram(args, env, &actions);
        posix_spawn_file_actions_destroy(&actions);
    }
    // Runs on early returns from a failed ASSERT too, so no child outlives its test. A child that
    // was already reaped has m_pid 0 and gets no signal, as its number may belong to another
    // process by then.
    ~Process()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // Also turns false once an ended child has been reaped, so it is a question for right after
    // construction.
    bool Started() const { return m_pid > 0; }
    // Is 0 after the child has been reaped, and kill() with 0 would signal the test's own process
    // group. Callers therefore assert Running() just before they send a signal.
    pid_t Pid() const { return m_pid; }
    // Not a plain query: when the child has ended, this call reaps it. The system hands out the
    // status of a child only once, so it is kept in m_status for Wait(), and clearing m_pid keeps
    // later calls and the destructor away from the old number.
    bool Running()
    {
        int status = 0;
        if (m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = 0;
            m_status = status;
        }
        return m_pid > 0;
    }
    // The exit code once the program has ended (-1: killed by a signal; none: still
    // running after `limit`).
    std::optional<int> Wait(std::chrono::milliseconds limit = 120s)
    {
        // The steady clock keeps the limit right when the system time is changed during a run.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (Running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(20ms);
        // Asked once more after the loop, so a child that ended during the last sleep still counts
        // as ended.
        if (Running())
            return std::nullopt;
        // A program that never started has neither pid nor status. It answers none as well, which
        // equals no expected exit code.
        if (!m_status)
            return std::nullopt;
        return WIFEXITED(*m_status) ? WEXITSTATUS(*m_status) : -1;
    }
    // Reads the file afresh at each call; the text is complete only once the program has ended.
    std::string Out() const { return ReadText(m_out); }
    std::string Err() const { return ReadText(m_err); }

private:
    // Opened with O_TRUNC under fixed names, so a second Process with the same `logs` folder wipes
    // the output of the first. Read the output before starting the next one.
    fs::path m_out, m_err;
    pid_t m_pid = 0;
    std::optional<int> m_status;
};

// Asks the condition before looking at the clock, so it is asked at least once, and once more
// after the last sleep before giving up.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The name goes unquoted into a shell command, so it has to be a plain program name like the
// literals passed here.
bool OnPath(const std::string& program)
{
    return std::system(("command -v " + program + " > /dev/null 2>&1").c_str()) == 0;
}

// Width and height from a PNG file's header; none when it is not a PNG.
std::optional<std::pair<std::uint32_t, std::uint32_t>> PngSize(const fs::path& file)
{
    const std::string bytes = ReadText(file);
    // 24 bytes are the 8 of the signature, 4 of chunk length, 4 of chunk type and 4 each of width
    // and height. The length test comes first, so the reads up to byte 23 stay inside the string.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    // PNG numbers are big-endian: 00 00 01 00 gives 256. The cast to unsigned char keeps bytes
    // from 0x80 up from being sign-extended into the higher bits.
    const auto word = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return std::make_pair(word(16), word(20));
}

std::vector<std::string> NoteDataIn(const fs::path& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    // With the error code, a folder that does not exist gives an empty list instead of an
    // exception. The read-only test relies on this while it polls for a folder that the disk has
    // yet to make.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".pd")
            found.push_back(entry.path().filename().string());
    return found;
}

// One installation for every test of the program: installing copies some 35 MB.
class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        s_root = fs::temp_directory_path() / ("disk-install-" + std::to_string(::getpid()));
        fs::remove_all(s_root);
        // The redirection creates the log files but not their folder, so the folder has to be
        // there before the spawn.
        fs::create_directories(s_root / "logs");
        Process install({DISK_CMAKE, "--install", DISK_BUILD_DIR, "--prefix", (s_root / "prefix").string()},
                        s_root, s_root / "logs");
        // A time-out, a death by signal and a failed start all differ from 0, so each counts as
        // not installed.
        s_installed = install.Wait() == 0;
        s_installLog = install.Out() + install.Err();
    }
    static void TearDownTestSuite() { fs::remove_all(s_root); }
    // A fatal failure in SetUp keeps the test body from running, so every test of the suite fails
    // with the install log instead of with misleading missing files.
    void SetUp() override { ASSERT_TRUE(s_installed) << s_installLog; }

    static fs::path Prefix() { return s_root / "prefix"; }
    static fs::path Program() { return Prefix() / "bin" / "musicdisk"; }
    static fs::path Content() { return Prefix() / "share" / "musicdisk"; }
    // An empty folder of its own for a run.
    static fs::path Folder(const std::string& name)
    {
        // Nothing is cleared here: the folder is empty only because each test passes names that no
        // other call uses. "prefix" and "logs" are taken by the suite itself.
        const fs::path folder = s_root / name;
        fs::create_directories(folder);
        return folder;
    }

    // Static because GoogleTest makes a new fixture object for each test, while the installation
    // has to outlast them all.
    static inline fs::path s_root;
    static inline bool s_installed = false;
    static inline std::string s_installLog;
};

TEST_F(InstallTest, ThePrefixHoldsTheProgramItsContentAndItsDesktopFiles)
{
    EXPECT_EQ(::access(Program().c_str(), X_OK), 0);
    // Every song and MO3 copy of the build's run folder, and no note data.
    std::size_t songs = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(DISK_RUN_DIR) / "tracks")) {
        if (entry.path().extension() == ".pd")
            continue;
        ++songs;
        const fs::path installed = Content() / "tracks" / entry.path().filename();
        EXPECT_TRUE(fs::is_regular_file(installed)) << installed;
        // file_size throws for a missing file; the guard lets the loop go on and report the other
        // songs too.
        if (fs::is_regular_file(installed)) {
            EXPECT_EQ(fs::file_size(installed), fs::file_size(entry.path())) << installed;
        }
    }
    // Without a lower bound, an empty source folder would let the loop above pass without
    // comparing anything.
    EXPECT_GE(songs, 30u);
    EXPECT_TRUE(NoteDataIn(Content() / "tracks").empty());
    for (const char* file : {"tree6.tkml", "butterfly.tkml", "bark.jpg", "leaves.png", "grass.jpg", "wing.png",
                             "blissish/top.jpg", "blissish/left.jpg"})
        EXPECT_TRUE(fs::is_regular_file(Content() / "gfx" / file)) << file;

    EXPECT_TRUE(fs::is_regular_file(Prefix() / "share" / "applications" / (std::string(kAppId) + ".desktop")));
    const std::string metainfo = ReadText(Prefix() / "share" / "metainfo" / (std::string(kAppId) + ".metainfo.xml"));
    // The closing quote is part of the search, so version 1.2 would not be satisfied by an entry
    // for 1.20.
    EXPECT_NE(metainfo.find(std::string("<release version=\"") + DISK_VERSION + "\""), std::string::npos) << metainfo;
    for (int size : kIconSizes) {
        const std::string square = std::to_string(size) + "x" + std::to_string(size);
        const fs::path icon = Prefix() / "share" / "icons" / "hicolor" / square / "apps" / (std::string(kAppId) + ".png");
        const auto found = PngSize(icon);
        // Fatal, because the next lines dereference the size.
        ASSERT_TRUE(found.has_value()) << icon;
        EXPECT_EQ(found->first, static_cast<std::uint32_t>(size)) << icon;
        EXPECT_EQ(found->second, static_cast<std::uint32_t>(size)) << icon;
    }
}

TEST_F(InstallTest, HelpAndVersionAnswerOnStandardOutputAndBadOptionsExitTwo)
{
    const fs::path folder = Folder("options");
    {
        // The blocks end one Process before the next begins, as both write to the same log files.
        Process help({Program().string(), "--help"}, folder, folder);
        EXPECT_EQ(help.Wait(), 0);
        EXPECT_EQ(help.Out().rfind("usage: musicdisk", 0), 0u) << help.Out();
        EXPECT_EQ(help.Err(), "");
    }
    {
        Process version({Program().string(), "--version"}, folder, folder);
        EXPECT_EQ(version.Wait(), 0);
        EXPECT_EQ(version.Out(), std::string("musicdisk ") + DISK_VERSION + "\n");
    }
    // In turn: a number out of range, a value that is no number, a missing value and an unknown
    // option.
    const std::vector<std::string> refused[] = {{"--scale", "0"}, {"--scale", "x"}, {"--scale"}, {"--loud"}};
    for (const std::vector<std::string>& args : refused) {
        std::vector<std::string> command{Program().string()};
        command.insert(command.end(), args.begin(), args.end());
        Process bad(command, folder, folder, {"SDL_VIDEODRIVER=offscreen"});
        SCOPED_TRACE(args.front());
        EXPECT_EQ(bad.Wait(), 2);
        EXPECT_EQ(bad.Out(), "");
        EXPECT_EQ(bad.Err().rfind("musicdisk: ", 0), 0u) << bad.Err();
        EXPECT_NE(bad.Err().find("--help"), std::string::npos) << bad.Err();
    }
}

// Started from an empty folder, the installed disk plays its installed songs: the first
// song's note data appears beside it, nothing in the working folder; SIGTERM ends it
// the normal way.
TEST_F(InstallTest, TheInstalledProgramRunsFromAnotherFolder)
{
    const fs::path folder = Folder("elsewhere"), cache = Folder("cache");
    // The driver settings let the disk run without a display or sound device, and the cache folder
    // is the test's own so that it can be inspected afterwards. Turning off leak detection keeps a
    // leak report in an ASan build from changing the exit code checked below.
    Process disk({Program().string()}, folder, Folder("logs-run"),
                 {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "XDG_CACHE_HOME=" + cache.string(),
                  "ASAN_OPTIONS=detect_leaks=0", kNoBus},
                 {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "XDG_CACHE_HOME",
                  "DBUS_SESSION_BUS_ADDRESS"});
    ASSERT_TRUE(disk.Started());
    // Also stops when the disk has ended, so a crash at start is reported at once and not after 60
    // seconds. The assertion that follows tells the two outcomes apart.
    const bool wrote = WaitFor([&] { return !disk.Running() || !NoteDataIn(Content() / "tracks").empty(); }, 60s);
    ASSERT_TRUE(wrote && disk.Running()) << disk.Out() << disk.Err();
    ::kill(disk.Pid(), SIGTERM);
    // An exit code shows that the program handled the signal itself; being killed by SIGTERM would
    // give -1.
    EXPECT_EQ(disk.Wait(), 1) << disk.Err();
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_FALSE(fs::exists(cache / "musicdisk")) << "the installed songs' folder was writable";
    // The installation is shared, and other tests expect its tracks folder to hold no note data.
    for (const std::string& written : NoteDataIn(Content() / "tracks"))
        fs::remove(Content() / "tracks" / written);
}

// A read-only installation: the disk runs in links to it under the user's cache folder
// and writes its note data there. Root may write anywhere, so as root the disk runs as
// the user nobody, for whom the installation is read-only.
TEST_F(InstallTest, AReadOnlyInstallationKeepsItsNoteDataInTheCache)
{
    const fs::path folder = Folder("elsewhere-ro"), cache = Folder("cache-ro"), logs = Folder("logs-ro");
    std::vector<std::string> command{Program().string()};
    if (::geteuid() == 0) {
        if (!OnPath("setpriv"))
            GTEST_SKIP() << "running as root without setpriv to run the disk as another user";
        // setpriv replaces itself with the disk and keeps the process id, so the SIGTERM below
        // reaches the disk and not a wrapper.
        command.insert(command.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        // Both folders were made by root; the disk could not write its cache as user 65534 without
        // this.
        for (const fs::path& p : {cache, logs})
            ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0) << p;
    }
    // Covers the run as an ordinary user, who owns the installation and could otherwise write
    // there.
    fs::permissions(Content() / "tracks", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    Process disk(command, folder, logs,
                 {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "XDG_CACHE_HOME=" + cache.string(),
                  "ASAN_OPTIONS=detect_leaks=0", kNoBus},
                 {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "XDG_CACHE_HOME",
                  "DBUS_SESSION_BUS_ADDRESS"});
    const fs::path tracks = cache / "musicdisk" / "tracks";
    const bool wrote = WaitFor([&] { return !disk.Running() || !NoteDataIn(tracks).empty(); }, 60s);
    // Restored before the assertion, which returns from the test when it fails: a folder without
    // write permission would keep TearDownTestSuite from deleting its files.
    fs::permissions(Content() / "tracks", fs::perms::owner_write, fs::perm_options::add);
    ASSERT_TRUE(wrote && disk.Running()) << disk.Out() << disk.Err();
    ::kill(disk.Pid(), SIGTERM);
    EXPECT_EQ(disk.Wait(), 1) << disk.Err();
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(NoteDataIn(Content() / "tracks").empty());
    // gfx is linked as a whole, whereas tracks cannot be a link to the installed folder: the note
    // data shows up in the cache and not in the installation.
    EXPECT_TRUE(fs::is_symlink(cache / "musicdisk" / "gfx"));
}

TEST_F(InstallTest, TheDesktopsCheckersAcceptTheDesktopEntryAndTheMetadata)
{
    struct Checker {
        const char* program;
        std::vector<std::string> args;
    };
    const fs::path share = Prefix() / "share";
    const Checker checkers[] = {
        {"desktop-file-validate", {(share / "applications" / (std::string(kAppId) + ".desktop")).string()}},
        {"appstreamcli", {"validate", "--no-net", (share / "metainfo" / (std::string(kAppId) + ".metainfo.xml")).string()}},
    };
    const fs::path folder = Folder("checks");
    // GTEST_SKIP leaves the test at once, so missing checkers are only noted here and the one that
    // is present still gets its run.
    std::string missing;
    for (const Checker& checker : checkers) {
        SCOPED_TRACE(checker.program);
        if (!OnPath(checker.program)) {
            missing += std::string(" ") + checker.program;
            continue;
        }
        std::vector<std::string> command{checker.program};
        command.insert(command.end(), checker.args.begin(), checker.args.end());
        Process check(command, folder, folder);
        EXPECT_EQ(check.Wait(), 0) << check.Out() << check.Err();
        // Exit code 0 alone does not pass: the lower-case word on standard output fails the test
        // as well.
        EXPECT_EQ(check.Out().find("warning"), std::string::npos) << check.Out();
    }
    if (!missing.empty())
        GTEST_SKIP() << "not installed (disk.sh installs them):" << missing;
}

} // namespace
