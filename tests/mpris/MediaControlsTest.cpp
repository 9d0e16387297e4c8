// The disk's media controls on a private session bus (a dbus-daemon the test starts): the
// whole disk runs in the test's process, a client of the test's calls its methods and
// reads its properties, and playerctl drives it as a desktop would.
#include "tests/support/DiskSession.h"
#include "tests/support/RunProgram.h"

#include "bass/Bass.h"
#include "disk/DiskMessages.h"
#include "disk/player/Playlist.h"
#include "disk/skin/SkinLayout.h"
#include "mpris/DiskMediaControls.h"
#include "mpris/MprisValues.h"
#include "win32/Present.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// The fixture tests start a dbus-daemon, attach the disk's media controls to its address and run
// the disk with a script that plays the desktop's part. A script puts the player into a known
// state on the UI side, acts over the bus through Client or playerctl, calls Settle so that posted
// commands have been carried out, and then compares the player's own state with what the bus
// reports. Signals collect in the Client while it processes its connection, so a wait that must
// see a fresh change first drops the earlier ones. The last test uses the controls directly, with
// no daemon and no disk.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using namespace mpris;

// Polls every 10 ms. The condition is tried before the clock is looked at, so it runs at least
// once even with a zero limit, and a condition that blocks can overrun the limit.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// A program's output (standard output and errors) and exit code; -1 when it could not
// be started or did not end normally.
testsupport::ProgramRun RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv)
{
    std::vector<std::string> env = testsupport::CurrentEnvironment();
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return testsupport::RunProgram(args, env, testsupport::StandardError::Merge);
}

// The name is pasted into a shell command, so it must be one plain word; `command -v` exits with 0
// when the shell finds it.
bool OnPath(const std::string& program)
{
    return RunProgram({"sh", "-c", "command -v " + program}, {}).exitCode == 0;
}

// A session bus of the test's own.
class BusDaemon {
public:
    // Spawns the daemon with a pipe on which it prints its address, then blocks until that line
    // arrives. False when the pipe or the spawn fails, or when the daemon ends without printing an
    // address.
    bool Start()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        // The child inherits the write end under the same descriptor number, so the number can be
        // passed on the command line.
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args{"dbus-daemon", "--session", "--nofork", "--print-address=" + fd};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        // posix_spawn finds the end of the arguments by this null. The other pointers lead into
        // args, which therefore must not change before the spawn.
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // The result is an error number, not -1 with errno; zero means success.
        const int failed = posix_spawnp(&m_pid, "dbus-daemon", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (failed) {
            // After a failed spawn the pid's content is unspecified. Zero keeps the destructor
            // from signalling and waiting for a process that was not started.
            m_pid = 0;
            ::close(fds[0]);
            return false;
        }
        char c;
        // Ends at the newline, or at end of file if the daemon exits early. That end of file can
        // arrive because the parent has already closed its own copy of the write end; with it
        // open, this read would hang.
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            m_address += c;
        ::close(fds[0]);
        return !m_address.empty();
    }
    ~BusDaemon()
    {
        // The guard matters: kill with pid 0 would signal the test's whole process group. Waiting
        // after the signal reaps the child, so no zombie is left between tests.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& Address() const { return m_address; }

private:
    pid_t m_pid = 0;
    std::string m_address;
};

// The test's own connection to the bus, calling the disk by its bus name.
class Client {
public:
    // The order is fixed: address and bus-client mode must be set before the start, and bus-client
    // mode makes sd-bus introduce itself to the daemon. A failure at any step leaves m_bus null,
    // which Connected reports.
    explicit Client(const std::string& address)
    {
        if (sd_bus_new(&m_bus) < 0 || sd_bus_set_address(m_bus, address.c_str()) < 0 ||
            sd_bus_set_bus_client(m_bus, 1) < 0 || sd_bus_start(m_bus) < 0)
            m_bus = sd_bus_flush_close_unref(m_bus);
    }
    ~Client()
    {
        sd_bus_slot_unref(m_match);
        sd_bus_flush_close_unref(m_bus);
    }
    bool Connected() const { return m_bus != nullptr; }

    // The error name of a failed call, empty after success.
    std::string Call(const char* interface, const char* method, const char* signature = nullptr, ...)
    {
        sd_bus_message* call = nullptr;
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        // From here r carries the first failure: later steps run only while it is non-negative,
        // and the clean-up below accepts pointers that are still null.
        int r = sd_bus_message_new_method_call(m_bus, &call, kBusName, kObjectPath, interface, method);
        if (r >= 0 && signature) {
            va_list args;
            va_start(args, signature);
            // sd-bus takes the arguments by signature with no type check, so callers must pass
            // exact types: "x" needs a std::int64_t, and a plain int literal would not do.
            r = sd_bus_message_appendv(call, signature, args);
            va_end(args);
        }
        // The timeout is in microseconds, so a disk that does not answer fails the call after 5
        // seconds instead of hanging the test.
        if (r >= 0)
            r = sd_bus_call(m_bus, call, 5000000, &error, &reply);
        // An error reply brings its D-Bus name. A failure while building the message leaves error
        // unset, so r = -22 becomes "errno 22".
        std::string name = r >= 0 ? "" : error.name ? error.name : "errno " + std::to_string(-r);
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        sd_bus_message_unref(call);
        return name;
    }
    std::string Player(const char* method) { return Call(kPlayerInterface, method); }

    // A failed read yields "(error)", so a comparison with the expected text fails visibly. The
    // value is allocated by sd-bus and freed here; after a failure it is still null, which free
    // accepts.
    std::string String(const char* interface, const char* property)
    {
        char* value = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        std::string text = sd_bus_get_property_string(m_bus, kBusName, kObjectPath, interface, property, &error, &value) >= 0
                               ? value
                               : "(error)";
        std::free(value);
        sd_bus_error_free(&error);
        return text;
    }
    // T must match the D-Bus type in size, since sd-bus writes through a plain pointer: double for
    // 'd', std::int64_t for 'x', int for 'b'.
    template <class T>
    std::optional<T> Trivial(const char* interface, const char* property, char type)
    {
        T value{};
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const int r = sd_bus_get_property_trivial(m_bus, kBusName, kObjectPath, interface, property, &error, type, &value);
        sd_bus_error_free(&error);
        return r >= 0 ? std::optional<T>(value) : std::nullopt;
    }
    std::optional<bool> Bool(const char* interface, const char* property)
    {
        // sd-bus stores a D-Bus boolean as an int; reading it straight into a one-byte bool would
        // write past it.
        auto value = Trivial<int>(interface, property, 'b');
        return value ? std::optional<bool>(*value != 0) : std::nullopt;
    }
    // The error name of a failed write, empty after success.
    std::string SetVolume(double volume) { return Set("d", volume); }
    // Writes the Volume property with a value of the given type, so that a test can also send a
    // wrong one, such as Set("s", "loud"). The arguments after type must match it exactly.
    std::string Set(const char* type, ...)
    {
        sd_bus_message* call = nullptr;
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        int r = sd_bus_message_new_method_call(m_bus, &call, kBusName, kObjectPath, "org.freedesktop.DBus.Properties", "Set");
        if (r >= 0)
            r = sd_bus_message_append(call, "ss", kPlayerInterface, "Volume");
        // The standard Set method takes interface, property and a variant. The variant is a
        // container: it is opened with the signature of its content and must be closed before the
        // message can be sent.
        if (r >= 0)
            r = sd_bus_message_open_container(call, 'v', type);
        if (r >= 0) {
            va_list args;
            va_start(args, type);
            r = sd_bus_message_appendv(call, type, args);
            va_end(args);
        }
        if (r >= 0)
            r = sd_bus_message_close_container(call);
        if (r >= 0)
            r = sd_bus_call(m_bus, call, 5000000, &error, &reply);
        std::string name = r >= 0 ? "" : error.name ? error.name : "errno " + std::to_string(-r);
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        sd_bus_message_unref(call);
        return name;
    }

    // Metadata: the track id, title, first artist and length; empty strings and -1 for
    // what it does not hold.
    struct Track {
        std::string id, title, artist;
        std::int64_t length = -1;
    };
    std::optional<Track> Metadata()
    {
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        int r = sd_bus_get_property(m_bus, kBusName, kObjectPath, kPlayerInterface, "Metadata", &error, &reply, "a{sv}");
        sd_bus_error_free(&error);
        if (r < 0)
            return std::nullopt;
        // sd_bus_get_property has already entered the property's variant, so the reply stands at
        // the a{sv} that ReadMetadata expects. The track copies its strings, which would otherwise
        // go with the message.
        std::optional<Track> track = ReadMetadata(reply);
        sd_bus_message_unref(reply);
        return track;
    }
    // Reads an a{sv} of metadata at the message's read position.
    static std::optional<Track> ReadMetadata(sd_bus_message* m)
    {
        Track track;
        if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0)
            return std::nullopt;
        // Entering gives 0 at the end of the array and a negative number on an error; both end the
        // loop, and what was read until then is returned.
        while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
            const char* key = nullptr;
            const char* text = nullptr;
            sd_bus_message_read(m, "s", &key);
            const std::string name = key ? key : "";
            // Each branch tests the key first and then tries the read, so a known key with an
            // unexpected type falls through to the last branch and is skipped like an unknown key.
            if (name == "mpris:trackid" && sd_bus_message_read(m, "v", "o", &text) >= 0)
                track.id = text;
            else if (name == "xesam:title" && sd_bus_message_read(m, "v", "s", &text) >= 0)
                track.title = text;
            else if (name == "mpris:length" && sd_bus_message_read(m, "v", "x", &track.length) >= 0) {
            } else if (name == "xesam:artist" && sd_bus_message_enter_container(m, 'v', "as") >= 0) {
                char** artists = nullptr;
                // An empty list leaves artists null, and the artist then stays empty.
                if (sd_bus_message_read_strv(m, &artists) >= 0 && artists && artists[0])
                    track.artist = artists[0];
                // sd-bus allocates the array and each string in it separately, so both are freed
                // here, including the artists after the first, which are not kept.
                for (char** a = artists; a && *a; ++a)
                    std::free(*a);
                std::free(artists);
                sd_bus_message_exit_container(m);
            } else {
                // The value must be consumed even when it is not wanted: sd-bus refuses to leave a
                // dictionary entry that still has unread content.
                sd_bus_message_skip(m, "v");
            }
            sd_bus_message_exit_container(m);
        }
        sd_bus_message_exit_container(m);
        return track;
    }

    // Collects the player interface's PropertiesChanged signals: the names changed and,
    // where Metadata came with them, its track id.
    struct Change {
        std::vector<std::string> names;
        std::string trackId;
    };
    // sd_bus_add_match waits for the daemon to accept the rule, so changes made after this returns
    // are not missed. The slot keeps `this`, so the client must stay where it is while the match
    // lives.
    bool Watch()
    {
        const std::string rule = std::string("type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',path='") +
                                 kObjectPath + "'";
        return sd_bus_add_match(m_bus, &m_match, rule.c_str(), &Client::OnChange, this) >= 0;
    }
    // Waits for a change whose names include `name` (and that names the track `trackId`,
    // when one is given); the first such change.
    std::optional<Change> WaitChange(const std::string& name, const std::string& trackId = {},
                                     std::chrono::milliseconds limit = 10s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            // Changes found stay in the list, so a second wait for the same name returns the same
            // old change at once. Call ForgetChanges before the action whose announcement is
            // wanted.
            for (const Change& c : m_changes)
                for (const std::string& n : c.names)
                    if (n == name && (trackId.empty() || c.trackId == trackId))
                        return c;
            // A positive result means that something was handled, perhaps by OnChange, so the list
            // is searched again before sleeping.
            if (sd_bus_process(m_bus, nullptr) > 0)
                continue;
            // Sleeps at most 100 ms (the unit is microseconds) and wakes early on traffic, so the
            // deadline is looked at regularly.
            sd_bus_wait(m_bus, 100000);
        }
        return std::nullopt;
    }
    // Processes what has already arrived before clearing. Clearing alone would leave queued
    // signals to be delivered later and taken for new ones.
    void ForgetChanges()
    {
        while (sd_bus_process(m_bus, nullptr) > 0) {
        }
        m_changes.clear();
    }

private:
    // Runs inside sd_bus_process, on the thread that calls it, so m_changes needs no lock. The
    // signal holds an interface name, a dictionary of changed values and a list of invalidated
    // names; the last is not read. Returning 0 lets sd-bus go on with other handlers.
    static int OnChange(sd_bus_message* m, void* userdata, sd_bus_error*)
    {
        auto* self = static_cast<Client*>(userdata);
        const char* interface = nullptr;
        if (sd_bus_message_read(m, "s", &interface) < 0 || std::string(interface) != kPlayerInterface)
            return 0;
        Change change;
        if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0)
            return 0;
        while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
            const char* name = nullptr;
            sd_bus_message_read(m, "s", &name);
            change.names.push_back(name);
            // Metadata is itself an a{sv} inside the variant, so the variant is entered and
            // ReadMetadata does the rest. Other properties are noted by name and their values
            // skipped.
            if (std::string(name) == "Metadata" && sd_bus_message_enter_container(m, 'v', "a{sv}") >= 0) {
                if (std::optional<Track> track = ReadMetadata(m))
                    change.trackId = track->id;
                sd_bus_message_exit_container(m);
            } else {
                sd_bus_message_skip(m, "v");
            }
            sd_bus_message_exit_container(m);
        }
        self->m_changes.push_back(change);
        return 0;
    }

    sd_bus* m_bus = nullptr;
    sd_bus_slot* m_match = nullptr;
    std::vector<Change> m_changes;
};

// A snapshot of the player for comparing whole states in one EXPECT_EQ. A stopped player also
// reads as paused, so stopped is {1, true, true}.
struct Played {
    int song;
    bool stopped;
    bool paused;
    bool operator==(const Played&) const = default;
};

// Lets GoogleTest print a mismatch legibly: Played{1, false, true} comes out as "{song 1,
// paused}".
std::ostream& operator<<(std::ostream& out, const Played& p)
{
    return out << "{song " << p.song << (p.stopped ? ", stopped" : "") << (p.paused ? ", paused" : "") << "}";
}

// The order is relied on: the value indexes Row::expected, so Playing is 0, Paused 1 and Stopped
// 2.
enum class Start { Playing, Paused, Stopped };

// The whole disk with its media controls on a bus of the test's own.
class MediaControlsTest : public ::testing::Test {
protected:
    // The daemon must be up first, because the controls are given its address. A skip leaves SetUp
    // at once with m_controls null, and GoogleTest then does not run the test's body.
    void SetUp() override
    {
        if (!m_daemon.Start())
            GTEST_SKIP() << "dbus-daemon cannot be started (Debian's dbus package installs it)";
        m_controls = std::make_unique<CDiskMediaControls>(disk.app, m_daemon.Address());
    }
    // Runs the script with a client once the disk is on the bus.
    void Run(const std::function<void(Client&)>& script)
    {
        const int result = disk.Run([&] {
            // Calls go to a well-known bus name and would fail before the disk owns it, so the
            // client is made only after the name appears.
            ASSERT_TRUE(WaitFor([&] { return !m_controls->Controls().BusName().empty(); })) << "the disk took no bus name";
            Client client(m_daemon.Address());
            ASSERT_TRUE(client.Connected());
            script(client);
        });
        // A failed ASSERT in the lambda or the script leaves just that function, so the disk's
        // exit code is checked in those cases too.
        EXPECT_EQ(result, 1);
    }
    // Song 1 in the given state with the volume at 0.75, announced on the bus.
    void Prepare(Start start)
    {
        // Pause and Stop are applied to a song that is already playing, so all three states start
        // from the same load. Song 1 has a neighbour on both sides, so Next and Previous give 2
        // and 0 without wrapping.
        disk.OnUi([&] {
            CMainWindow& w = disk.Window();
            w.Player().LoadSong(1);
            w.Player().Play();
            if (start == Start::Paused)
                w.Player().Pause();
            if (start == Start::Stopped)
                w.Player().Stop();
            // 0.75 is exact in both float and double, so tests can compare it with EXPECT_EQ.
            w.RunDiskCommand(DiskCommand::SetVolume, 0.75f);
        });
        Settle();
    }
    // Waits until the loop has handled everything posted so far: a message that commands
    // nothing (an id past the last command) goes through the application's own handler,
    // which announces the state.
    void Settle()
    {
        disk.app.PostAppMessage(APPMSG_DISKCOMMAND, static_cast<std::uintptr_t>(DISK_COMMAND_COUNT), 0);
        // The empty task exists to be waited for: it is queued after the message above, so its end
        // shows that the message has been handled.
        disk.OnUi([] {});
    }
    Played State()
    {
        return disk.Read<Played>([](CMainWindow& w) { return Played{w.Player().GetSong(), w.Player().IsStopped(), w.Player().IsPaused()}; });
    }
    float Volume()
    {
        return disk.Read<float>([](CMainWindow& w) { return w.Player().GetVolume(); });
    }

    // Members are destroyed in reverse order: the controls go before the disk whose application
    // they refer to, and the daemon outlives both.
    BusDaemon m_daemon;
    disktest::DiskSession disk{"disk_mpris_"};
    std::unique_ptr<CDiskMediaControls> m_controls;
};

TEST_F(MediaControlsTest, EveryMethodChangesThePlayerAsItsButtonWould)
{
    Run([&](Client& client) {
        struct Row {
            const char* method;
            int button; // -1: no button (Pause: the pause button only while playing)
            Played expected[3]; // from song 1 playing, paused, stopped
        };
        const Played playing1{1, false, false}, paused1{1, false, true}, stopped1{1, true, true};
        const Played playing0{0, false, false}, playing2{2, false, false};
        // The stopped column is where the methods differ: PlayPause and Play start the song, Pause
        // leaves it stopped, and Next and Previous start the neighbouring song.
        const Row rows[] = {
            {"PlayPause", skin::BUTTON_PAUSE, {paused1, playing1, playing1}},
            {"Play", skin::BUTTON_PLAY, {playing1, playing1, playing1}},
            {"Pause", -1, {paused1, paused1, stopped1}},
            {"Stop", skin::BUTTON_STOP, {stopped1, stopped1, stopped1}},
            {"Next", skin::BUTTON_NEXT, {playing2, playing2, playing2}},
            {"Previous", skin::BUTTON_PREV, {playing0, playing0, playing0}},
        };
        for (const Row& row : rows) {
            for (Start start : {Start::Playing, Start::Paused, Start::Stopped}) {
                SCOPED_TRACE(testing::Message() << row.method << " from " << static_cast<int>(start));
                Prepare(start);
                ASSERT_EQ(client.Player(row.method), "");
                // The empty error name says that the call was accepted, not that the player has
                // already acted; Settle closes that gap before State is read.
                Settle();
                const Played byBus = State();
                EXPECT_EQ(byBus, row.expected[static_cast<int>(start)]);
                if (row.button >= 0) {
                    // The bus call has changed the player, so the same start is set up again. The
                    // button is then compared with the method's actual result, not just with the
                    // table.
                    Prepare(start);
                    const skin::CBox& box = skin::kButtons[row.button];
                    ASSERT_TRUE(disk.Click((box.left + box.right) / 2, (box.top + box.bottom) / 2));
                    EXPECT_EQ(State(), byBus) << "the button";
                }
            }
        }
        // Raise brings a minimised window back.
        disk.OnUi([&] { ShowWindow(disk.Hwnd(), SW_MINIMIZE); });
        // Without this check Raise would pass on a window that was not minimised to begin with.
        ASSERT_TRUE(disk.Read<bool>([&](CMainWindow&) { return IsIconic(disk.Hwnd()) != FALSE; }));
        EXPECT_EQ(client.Call(kRootInterface, "Raise"), "");
        Settle();
        EXPECT_FALSE(disk.Read<bool>([&](CMainWindow&) { return IsIconic(disk.Hwnd()) != FALSE; }));
        // Quit closes the disk its normal way (Run expects WinMain's 1).
        EXPECT_EQ(client.Call(kRootInterface, "Quit"), "");
        // Polled, since the loop may still be running when the reply to Quit arrives.
        EXPECT_TRUE(WaitFor([&] {
            bool ran = false; // a task posted after the loop has ended is dropped unrun
            disk.OnUi([&] { ran = true; });
            return !ran;
        }));
    });
}

TEST_F(MediaControlsTest, PropertiesReadBackThePlayer)
{
    Run([&](Client& client) {
        EXPECT_EQ(client.String(kRootInterface, "Identity"), "thornwick - velmor");
        EXPECT_EQ(client.String(kRootInterface, "DesktopEntry"), "org.thornwick.velmor");
        for (const char* yes : {"CanQuit", "CanRaise"})
            EXPECT_EQ(client.Bool(kRootInterface, yes), true) << yes;
        EXPECT_EQ(client.Bool(kRootInterface, "HasTrackList"), false);
        for (const char* yes : {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanControl"})
            EXPECT_EQ(client.Bool(kPlayerInterface, yes), true) << yes;
        EXPECT_EQ(client.Bool(kPlayerInterface, "CanSeek"), false);
        EXPECT_EQ(client.Trivial<double>(kPlayerInterface, "Rate", 'd'), 1.0);

        for (Start start : {Start::Playing, Start::Paused, Start::Stopped}) {
            Prepare(start);
            const char* status = start == Start::Playing ? "Playing" : start == Start::Paused ? "Paused" : "Stopped";
            // Polled, so a status that reaches the bus shortly after the player has changed still
            // passes.
            EXPECT_TRUE(WaitFor([&] { return client.String(kPlayerInterface, "PlaybackStatus") == status; })) << status;
        }
        Prepare(Start::Playing);
        const float length = disk.Read<float>([](CMainWindow& w) { return w.GetPlayerState().fLength; });
        // A length of zero would make the later length comparison pass as 0 == 0 and prove
        // nothing.
        ASSERT_GT(length, 0.0f);
        const std::optional<Client::Track> track = client.Metadata();
        ASSERT_TRUE(track.has_value());
        EXPECT_EQ(track->id, "/org/thornwick/velmor/track/1");
        EXPECT_EQ(track->title, g_playlist[1].pszTitle);
        EXPECT_EQ(track->artist, g_playlist[1].pszArtist);
        EXPECT_EQ(track->length, Microseconds(length));
        EXPECT_EQ(client.Trivial<double>(kPlayerInterface, "Volume", 'd'), 0.75);
        const std::optional<std::int64_t> position = client.Trivial<std::int64_t>(kPlayerInterface, "Position", 'x');
        ASSERT_TRUE(position.has_value());
        // The song is playing, so the position has no exact expected value; it must just lie
        // within the track.
        EXPECT_GE(*position, 0);
        EXPECT_LE(*position, track->length);
    });
}

TEST_F(MediaControlsTest, ChangesAreAnnouncedWithPropertiesChanged)
{
    Run([&](Client& client) {
        // The match must be in place before Prepare, or the announcement of song 1 could be
        // missed.
        ASSERT_TRUE(client.Watch());
        Prepare(Start::Playing);
        ASSERT_TRUE(client.WaitChange("Metadata", "/org/thornwick/velmor/track/1").has_value());
        // The song ends: the end sync, from a thread of its own, asks for the next one.
        std::thread([&] { CModulePlayer::SyncEndProc(1, 2, 3, &disk.Window()); }).join();
        // The track id is needed here: song 1's Metadata change is still in the list and would
        // satisfy a wait for the name alone.
        EXPECT_TRUE(client.WaitChange("Metadata", "/org/thornwick/velmor/track/2").has_value())
            << "no PropertiesChanged for the song change";

        // The bus keeps a sender's signals in order: everything announced before the
        // song change has arrived.
        client.ForgetChanges();
        ASSERT_EQ(client.Player("Pause"), "");
        EXPECT_TRUE(client.WaitChange("PlaybackStatus").has_value());
        // A key changes the volume: announced too.
        client.ForgetChanges();
        ASSERT_TRUE(disk.Key(VK_DOWN));
        Settle();
        EXPECT_TRUE(client.WaitChange("Volume").has_value());
    });
}

TEST_F(MediaControlsTest, VolumeWritesMoveTheKnobWithinZeroToOne)
{
    Run([&](Client& client) {
        struct Row {
            double written;
            float expected;
        };
        const Row rows[] = {
            {0.8, 0.8f},
            {-3.0, 0.0f},
            {7.0, 1.0f},
            {std::numeric_limits<double>::infinity(), 1.0f},
            {-std::numeric_limits<double>::infinity(), 0.0f},
            {std::nan(""), 0.75f}, // NaN keeps the volume
            {0.42, 0.42f},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.written);
            // Resets the volume to 0.75 before each row, which is what the NaN row expects to find
            // kept.
            Prepare(Start::Playing);
            ASSERT_EQ(client.SetVolume(row.written), "");
            Settle();
            EXPECT_EQ(Volume(), row.expected);
            // The expected value takes the same scaling and truncation to whole hundredths: 0.75f
            // gives 75.
            EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_GVOL_MUSIC), static_cast<DWORD>(row.expected * 100.0f));
            // The player holds a float, so the bus returns the widened float and not the double
            // written: 0.8 reads back as about 0.800000012. Comparing with row.written would fail.
            EXPECT_TRUE(WaitFor([&] { return client.Trivial<double>(kPlayerInterface, "Volume", 'd') == double{row.expected}; }));
        }
        // The knob stands where the slider puts it for that volume.
        Prepare(Start::Playing);
        // Returns just the slider's pixels, cut from an image of the whole window, so that other
        // moving parts of the skin cannot affect the comparison. The box's right and bottom edges
        // are exclusive.
        const auto knob = [&] {
            std::vector<std::uint32_t> image(skin::SKIN_WIDTH * skin::SKIN_HEIGHT);
            disk.OnUi([&] { Win32ReadWindowImage(disk.Hwnd(), image.data(), skin::SKIN_WIDTH, skin::SKIN_HEIGHT, skin::SKIN_WIDTH * 4); });
            std::vector<std::uint32_t> slider;
            const skin::CBox& box = skin::kVolumeSlider;
            for (int y = box.top; y < box.bottom; ++y)
                for (int x = box.left; x < box.right; ++x)
                    slider.push_back(image[static_cast<std::size_t>(y) * skin::SKIN_WIDTH + x]);
            return slider;
        };
        const std::vector<std::uint32_t> at75 = knob();
        ASSERT_EQ(client.SetVolume(0.0), "");
        Settle();
        const std::vector<std::uint32_t> at0 = knob();
        // Shows that the picture responds to the volume at all; otherwise the equality below would
        // also hold for a knob that does not move.
        EXPECT_NE(at0, at75) << "the knob moved";
        disk.OnUi([&] { disk.Window().RunDiskCommand(DiskCommand::SetVolume, 0.75f); });
        EXPECT_EQ(knob(), at75) << "and back";
    });
}

TEST_F(MediaControlsTest, BadCallsGetDBusErrorsAndChangeNothing)
{
    Run([&](Client& client) {
        // Starting paused makes a wrongly accepted Play or Next visible in the state.
        Prepare(Start::Paused);
        const Played before = State();
        EXPECT_EQ(client.Player("Bogus"), "org.freedesktop.DBus.Error.UnknownMethod");
        EXPECT_EQ(client.Call("org.example.Nothing", "Play"), "org.freedesktop.DBus.Error.UnknownMethod");
        EXPECT_EQ(client.Call(kPlayerInterface, "Next", "s", "now"), "org.freedesktop.DBus.Error.InvalidArgs");
        EXPECT_EQ(client.Call(kPlayerInterface, "Seek", "s", "far"), "org.freedesktop.DBus.Error.InvalidArgs");
        EXPECT_EQ(client.Call(kPlayerInterface, "Seek", "x", std::int64_t{5000000}), "") << "no seeking: no effect";
        EXPECT_EQ(client.Call(kPlayerInterface, "OpenUri", "s", "file:///tmp/song.xm"), "org.freedesktop.DBus.Error.NotSupported");
        // Volume is a double; a string and an integer are both refused, with no conversion
        // attempted.
        EXPECT_EQ(client.Set("s", "loud"), "org.freedesktop.DBus.Error.InvalidArgs");
        EXPECT_EQ(client.Set("i", 1), "org.freedesktop.DBus.Error.InvalidArgs");
        // Goes through Call because Set writes just Volume. "ssv" takes the variant's own
        // signature and then its value. The test asks for some error without fixing its name.
        EXPECT_NE(client.Call("org.freedesktop.DBus.Properties", "Set", "ssv", kPlayerInterface, "PlaybackStatus", "s", "Playing"), "");
        // Gives a command that slipped through the time to take effect before the state is
        // compared.
        Settle();
        EXPECT_EQ(State(), before);
        EXPECT_EQ(Volume(), 0.75f);
        EXPECT_TRUE(disk.Read<bool>([](CMainWindow& w) { return w.IsAlive(); }));
    });
}

// playerctl, what desktops' media keys commonly go through, as the real client.
TEST_F(MediaControlsTest, PlayerctlListsAndDrivesTheDisk)
{
    if (!OnPath("playerctl"))
        GTEST_SKIP() << "playerctl is not installed (Debian's playerctl package)";
    Run([&](Client&) {
        // playerctl finds its bus through this variable, which leads it to the private daemon
        // instead of the desktop's session.
        const std::vector<std::string> env{"DBUS_SESSION_BUS_ADDRESS=" + m_daemon.Address()};
        const auto playerctl = [&](std::vector<std::string> args) {
            args.insert(args.begin(), "playerctl");
            testsupport::ProgramRun ran = RunProgram(args, env);
            Settle();
            return ran;
        };
        const testsupport::ProgramRun listed = playerctl({"--list-all"});
        EXPECT_EQ(listed.exitCode, 0);
        // The whole output is compared: on this private bus the disk is the sole player.
        EXPECT_EQ(listed.out, "musicdisk\n");

        Prepare(Start::Playing);
        EXPECT_EQ(playerctl({"-p", "musicdisk", "play-pause"}).exitCode, 0);
        EXPECT_EQ(State(), (Played{1, false, true}));
        EXPECT_EQ(playerctl({"-p", "musicdisk", "play-pause"}).exitCode, 0);
        EXPECT_EQ(State(), (Played{1, false, false}));
        EXPECT_EQ(playerctl({"-p", "musicdisk", "next"}).exitCode, 0);
        EXPECT_EQ(State(), (Played{2, false, false}));
        // Runs playerctl anew on each try until the title is that of song 2.
        EXPECT_TRUE(WaitFor([&] { return playerctl({"-p", "musicdisk", "metadata", "title"}).out == std::string(g_playlist[2].pszTitle) + "\n"; }))
            << playerctl({"-p", "musicdisk", "metadata", "title"}).out;
        const testsupport::ProgramRun status = playerctl({"-p", "musicdisk", "status"});
        EXPECT_EQ(status.out, "Playing\n");
    });
}

// No bus at the address, or none at all: the controls stay quiet and stop at once.
TEST(MediaControlsWithoutABus, StayQuiet)
{
    for (const char* address : {"unix:path=/nonexistent/bus", ""}) {
        SCOPED_TRACE(address);
        // setenv may invalidate what getenv returned, so the values are copied before the change.
        // Afterwards the pointers serve just to tell a variable that was unset from one that was
        // empty.
        const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        const std::string kept = saved ? saved : "";
        const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
        const std::string keptRuntime = savedRuntime ? savedRuntime : "";
        // sd-bus looks for the session bus in this variable and otherwise under XDG_RUNTIME_DIR.
        // Both lead nowhere here, so the controls cannot reach the bus of whoever runs the test.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/session", 1);
        setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
        int commands = 0;
        {
            CMediaControls controls([&](DiskCommand, double) { ++commands; });
            controls.Start(address);
            DiskPlayerState state;
            state.iSong = 0;
            controls.Publish(state);
            // Leaves time for a connection attempt to fail before the name is checked.
            std::this_thread::sleep_for(50ms);
            EXPECT_EQ(controls.BusName(), "");
        }
        // Checked after the controls are destroyed, so commands sent while they shut down would
        // count too.
        EXPECT_EQ(commands, 0);
        if (saved)
            setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (savedRuntime)
            setenv("XDG_RUNTIME_DIR", keptRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
}

} // namespace
