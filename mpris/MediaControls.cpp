// CMediaControls: MPRIS 2's root and player interfaces with sd-bus, on the bus thread.
#include "mpris/MediaControls.h"

#include "disk/player/Playlist.h"
#include "mpris/MprisValues.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace mpris;

namespace {

// Makes the poll in Run return. The eventfd adds up its writes, so a wake sent before the thread
// reaches poll is kept, and several wakes merge into one.
void Wake(int fd)
{
    const std::uint64_t one = 1;
    if (fd >= 0)
        [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
}

// Reads the clock that sd_bus_get_timeout counts its deadlines in, so Run can subtract one from
// the other. Nanoseconds are cut to whole microseconds: 2 s and 500000999 ns give 2500000.
std::uint64_t MonotonicMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

int AppendBool(sd_bus_message* reply, bool value)
{
    return sd_bus_message_append(reply, "b", static_cast<int>(value));
}

} // namespace

// The vtables' handlers. Each runs on the bus thread with the controls as user data.
struct MprisCalls {
    static CMediaControls& Of(void* userdata) { return *static_cast<CMediaControls*>(userdata); }

    // A method that passes its command on and answers at once.
    template <DiskCommand command>
    static int Command(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        // One instance per command gives each vtable entry a plain function pointer. The sink runs
        // on the bus thread, so it must not call Stop, which would join the thread it is running
        // on.
        Of(userdata).m_sink(command, 0.0);
        return sd_bus_reply_method_return(message, "");
    }
    // Seek and SetPosition: the disk cannot seek (CanSeek is false), so they do nothing,
    // as MPRIS asks of such a player.
    static int Ignore(sd_bus_message* message, void*, sd_bus_error*) { return sd_bus_reply_method_return(message, ""); }
    static int OpenUri(sd_bus_message*, void*, sd_bus_error* error)
    {
        // Returns the negative errno that belongs to the error, which makes sd-bus send an error
        // reply in place of a result.
        return sd_bus_error_set(error, SD_BUS_ERROR_NOT_SUPPORTED, "The disk plays its own thirty songs only.");
    }

    static int True(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
    {
        return AppendBool(reply, true);
    }
    static int False(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
    {
        return AppendBool(reply, false);
    }
    static int One(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
    {
        return sd_bus_message_append(reply, "d", 1.0);
    }
    static int NoStrings(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
    {
        // For an array, sd-bus reads the element count first, so 0 alone is an empty list.
        return sd_bus_message_append(reply, "as", 0);
    }
    static int Identity(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
    {
        return sd_bus_message_append(reply, "s", kIdentity);
    }
    static int DesktopEntry(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
    {
        return sd_bus_message_append(reply, "s", kDesktopEntry);
    }

    static int Status(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                      sd_bus_error*)
    {
        // m_shown is read without the lock, because this handler and TakePublished, which writes
        // it, run on the same thread.
        return sd_bus_message_append(reply, "s", PlaybackStatus(Of(userdata).m_shown));
    }
    // Builds the dictionary entry by entry. Once a call gives a negative r, the later steps are
    // skipped and that r is returned to sd-bus as the failure of the property read.
    static int Metadata(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                        sd_bus_error*)
    {
        const DiskPlayerState& state = Of(userdata).m_shown;
        const std::string track = TrackId(state.iSong);
        int r = sd_bus_message_open_container(reply, 'a', "{sv}");
        if (r >= 0)
            r = sd_bus_message_append(reply, "{sv}", "mpris:trackid", "o", track.c_str());
        // Without a track the map holds just mpris:trackid. This test also guards the index into
        // g_playlist, so it must stay ahead of the lookup.
        if (r >= 0 && track != kNoTrack) {
            const PlaylistEntry& entry = g_playlist[state.iSong];
            const std::string title = BusText(entry.pszTitle), artist = BusText(entry.pszArtist);
            r = sd_bus_message_append(reply, "{sv}", "xesam:title", "s", title.c_str());
            // xesam:artist is a list of strings even for a single artist, hence the count 1 before
            // the text.
            if (r >= 0)
                r = sd_bus_message_append(reply, "{sv}", "xesam:artist", "as", 1, artist.c_str());
            // A length that is not above zero is left out of the map instead of being sent as 0.
            if (r >= 0 && Microseconds(state.fLength) > 0)
                r = sd_bus_message_append(reply, "{sv}", "mpris:length", "x", Microseconds(state.fLength));
        }
        if (r >= 0)
            r = sd_bus_message_close_container(reply);
        return r;
    }
    // Works the position out anew for each read: the shown state plus the milliseconds since it
    // was published. A state published 2.5 s ago passes 2500 to PositionAt, so no update is needed
    // while a song plays.
    static int Position(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                        sd_bus_error*)
    {
        const CMediaControls& controls = Of(userdata);
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(CMediaControls::Clock::now() -
                                                                                 controls.m_shownAt);
        return sd_bus_message_append(reply, "x", PositionAt(controls.m_shown, since.count()));
    }
    static int Volume(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                      sd_bus_error*)
    {
        return sd_bus_message_append(reply, "d", static_cast<double>(Of(userdata).m_shown.fVolume));
    }
    // The volume asked for, held within 0 to 1, goes to the player; NaN goes as it is, and
    // the player keeps its volume for it (ClampedVolume). The property follows when the
    // player publishes its new state.
    static int SetVolume(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* userdata,
                         sd_bus_error*)
    {
        double volume = 0.0;
        const int r = sd_bus_message_read(value, "d", &volume);
        if (r < 0)
            return r;
        // 1.5 becomes 1.0 and -0.2 becomes 0.0.
        if (!std::isnan(volume))
            volume = std::clamp(volume, 0.0, 1.0);
        // m_shown is left alone here, so a client that reads Volume straight after setting it can
        // still get the old value.
        Of(userdata).m_sink(DiskCommand::SetVolume, volume);
        return 0;
    }
};

namespace {

constexpr auto kConst = SD_BUS_VTABLE_PROPERTY_CONST;
// Properties with this flag are the ones TakePublished announces. sd-bus refuses to announce a
// property whose vtable entry lacks it, so the two places must be changed together.
constexpr auto kChanges = SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;

// The 0 after each getter is an offset sd-bus adds to the user data pointer. It must stay 0, since
// Of casts the pointer straight back to CMediaControls.
const sd_bus_vtable kRootVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Raise", "", "", &MprisCalls::Command<DiskCommand::Raise>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Quit", "", "", &MprisCalls::Command<DiskCommand::Quit>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("CanQuit", "b", &MprisCalls::True, 0, kConst),
    SD_BUS_PROPERTY("CanRaise", "b", &MprisCalls::True, 0, kConst),
    SD_BUS_PROPERTY("HasTrackList", "b", &MprisCalls::False, 0, kConst),
    SD_BUS_PROPERTY("Identity", "s", &MprisCalls::Identity, 0, kConst),
    SD_BUS_PROPERTY("DesktopEntry", "s", &MprisCalls::DesktopEntry, 0, kConst),
    SD_BUS_PROPERTY("SupportedUriSchemes", "as", &MprisCalls::NoStrings, 0, kConst),
    SD_BUS_PROPERTY("SupportedMimeTypes", "as", &MprisCalls::NoStrings, 0, kConst),
    SD_BUS_VTABLE_END,
};

// Position carries neither flag: it moves all the time, so clients read it when they need it and
// get no change signal. Volume is the one writable entry, and its unprivileged flag opens the
// setter to ordinary callers as the methods are.
const sd_bus_vtable kPlayerVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Next", "", "", &MprisCalls::Command<DiskCommand::Next>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Previous", "", "", &MprisCalls::Command<DiskCommand::Previous>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Pause", "", "", &MprisCalls::Command<DiskCommand::Pause>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("PlayPause", "", "", &MprisCalls::Command<DiskCommand::PlayPause>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Stop", "", "", &MprisCalls::Command<DiskCommand::Stop>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Play", "", "", &MprisCalls::Command<DiskCommand::Play>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Seek", "x", "", &MprisCalls::Ignore, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetPosition", "ox", "", &MprisCalls::Ignore, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("OpenUri", "s", "", &MprisCalls::OpenUri, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("Seeked", "x", 0),
    SD_BUS_PROPERTY("PlaybackStatus", "s", &MprisCalls::Status, 0, kChanges),
    SD_BUS_PROPERTY("Rate", "d", &MprisCalls::One, 0, kConst),
    SD_BUS_PROPERTY("Metadata", "a{sv}", &MprisCalls::Metadata, 0, kChanges),
    SD_BUS_WRITABLE_PROPERTY("Volume", "d", &MprisCalls::Volume, &MprisCalls::SetVolume, 0,
                             kChanges | SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("Position", "x", &MprisCalls::Position, 0, 0),
    SD_BUS_PROPERTY("MinimumRate", "d", &MprisCalls::One, 0, kConst),
    SD_BUS_PROPERTY("MaximumRate", "d", &MprisCalls::One, 0, kConst),
    SD_BUS_PROPERTY("CanGoNext", "b", &MprisCalls::True, 0, kConst),
    SD_BUS_PROPERTY("CanGoPrevious", "b", &MprisCalls::True, 0, kConst),
    SD_BUS_PROPERTY("CanPlay", "b", &MprisCalls::True, 0, kConst),
    SD_BUS_PROPERTY("CanPause", "b", &MprisCalls::True, 0, kConst),
    SD_BUS_PROPERTY("CanSeek", "b", &MprisCalls::False, 0, kConst),
    SD_BUS_PROPERTY("CanControl", "b", &MprisCalls::True, 0, kConst),
    SD_BUS_VTABLE_END,
};

// A connection to the bus at `address`, or to the user's session bus; null when there is
// none to be had.
sd_bus* Connect(const std::string& address)
{
    sd_bus* bus = nullptr;
    // sd_bus_open_user returns a connection that is already started, while the branch below has to
    // do each step itself.
    if (address.empty())
        return sd_bus_open_user(&bus) >= 0 ? bus : nullptr;
    if (sd_bus_new(&bus) < 0)
        return nullptr;
    // The address and the client role must be set before the start. The role makes sd-bus greet
    // the bus daemon, without which no name could be requested. On failure the half-made
    // connection is released here; on success the caller owns it.
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
        sd_bus_unref(bus);
        return nullptr;
    }
    return bus;
}

} // namespace

CMediaControls::CMediaControls(CommandSink sink) : m_sink(std::move(sink))
{
    // Non-blocking, so neither Wake nor the read in Run can hang. If the eventfd cannot be made,
    // the descriptor is negative and Start does nothing.
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CMediaControls::~CMediaControls()
{
    // The thread must have ended before its descriptor is closed, because Run polls and reads it.
    Stop();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void CMediaControls::Start(const std::string& address)
{
    // A thread counts as joinable until Stop joins it, even when Run has already returned for want
    // of a bus, so a second Start before that has no effect.
    if (m_thread.joinable() || m_wakeFd < 0)
        return;
    m_thread = std::thread(&CMediaControls::Run, this, address);
}

// Sets the flag first and wakes the thread second, so that the woken loop finds it set. A repeated
// call is harmless, as there is no thread left to join.
void CMediaControls::Stop()
{
    {
        // The lock is let go before the join, since Run needs it to see the flag and to finish.
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
    }
    Wake(m_wakeFd);
    if (m_thread.joinable())
        m_thread.join();
}

// Hands the state over without touching the connection, which belongs to the bus thread. A state
// not yet taken is overwritten, so a burst of calls leaves the newest one.
void CMediaControls::Publish(const DiskPlayerState& state)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_published = state;
        // Stamped here and not when the thread takes it, so that a delay in between does not hold
        // back the position.
        m_publishedAt = Clock::now();
    }
    Wake(m_wakeFd);
}

// Returns a copy, which is empty until a name has been obtained and again after the loop in Run
// has ended.
std::string CMediaControls::BusName() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_busName;
}

// Moves the newest published state into m_shown and announces what differs. The lock covers just
// the copying, so Publish never waits for bus traffic.
void CMediaControls::TakePublished()
{
    DiskPlayerState state;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_published)
            return;
        state = *m_published;
        m_shownAt = m_publishedAt;
        // Emptied so that a later round without a new state returns early.
        m_published.reset();
    }
    const DiskPlayerState before = m_shown;
    // Must come before the signal is emitted: sd-bus calls the property getters to fill it, and
    // they read m_shown.
    m_shown = state;
    std::vector<const char*> changed;
    if (PlaybackStatus(before) != PlaybackStatus(state))
        changed.push_back("PlaybackStatus");
    // The length is part of the metadata, so a new length for the same song counts as a change
    // too.
    if (before.iSong != state.iSong || before.fLength != state.fLength)
        changed.push_back("Metadata");
    if (before.fVolume != state.fVolume)
        changed.push_back("Volume");
    // A state that differs in nothing announced sends no signal, yet m_shown and m_shownAt are
    // already new for the next Position read.
    if (changed.empty())
        return;
    // sd-bus finds the end of the name list by its null entry.
    changed.push_back(nullptr);
    sd_bus_emit_properties_changed_strv(m_bus, kObjectPath, kPlayerInterface, const_cast<char**>(changed.data()));
}

// The bus thread: it opens, serves and closes the connection, so sd-bus is used from one thread
// throughout. Other threads reach it through the locked fields and the eventfd.
void CMediaControls::Run(std::string address)
{
    m_bus = Connect(address);
    if (!m_bus)
        return;
    sd_bus_slot* root = nullptr;
    sd_bus_slot* player = nullptr;
    // The objects are added before the name is requested, so a client that sees the name appear
    // finds them in place.
    bool ready = sd_bus_add_object_vtable(m_bus, &root, kObjectPath, kRootInterface, kRootVtable, this) >= 0 &&
                 sd_bus_add_object_vtable(m_bus, &player, kObjectPath, kPlayerInterface, kPlayerVtable, this) >= 0;
    // The well-known name, or, when another disk holds it, one of this process's own.
    std::string name = kBusName;
    if (ready) {
        int r = sd_bus_request_name(m_bus, name.c_str(), 0);
        // With flags 0 the request does not queue behind the present owner but fails with -EEXIST.
        // Process 4242 then asks for the name with .instance4242 added.
        if (r == -EEXIST) {
            name += ".instance" + std::to_string(::getpid());
            r = sd_bus_request_name(m_bus, name.c_str(), 0);
        }
        ready = r >= 0;
    }
    if (ready) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_busName = name;
    }
    while (ready) {
        int r;
        // Each call handles one step, and 0 means nothing is left. Messages already read into
        // sd-bus's own queue would not make the socket readable, so polling before the queue is
        // drained could leave them waiting.
        while ((r = sd_bus_process(m_bus, nullptr)) > 0) {
        }
        if (r < 0)
            break; // the bus went away: the controls go quiet
        TakePublished();
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_stopping)
                break;
        }
        // Asked anew each round and after TakePublished, because the events sd-bus wants change
        // when it has output waiting.
        pollfd fds[2] = {{sd_bus_get_fd(m_bus), static_cast<short>(sd_bus_get_events(m_bus)), 0},
                         {m_wakeFd, POLLIN, 0}};
        std::uint64_t until = std::numeric_limits<std::uint64_t>::max();
        int timeout = -1;
        if (sd_bus_get_timeout(m_bus, &until) >= 0 && until != std::numeric_limits<std::uint64_t>::max()) {
            const std::uint64_t now = MonotonicMicroseconds();
            // The deadline is absolute while poll wants milliseconds from now. A deadline already
            // passed gives 0, which also keeps the unsigned subtraction from wrapping. Rounding up
            // avoids waking too early: 1500 microseconds left give 2 ms. The cap of 60000 keeps
            // the value within int, and the next round computes the rest.
            timeout = until <= now ? 0 : static_cast<int>(std::min<std::uint64_t>((until - now + 999) / 1000, 60000));
        }
        // A signal that interrupts the wait just starts another round; other failures end the
        // loop.
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR)
            break;
        // Reading sets the counter back to 0; otherwise poll would return at once every time. It
        // happens before the next TakePublished, so a state published after the read raises the
        // counter again and is not missed.
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(m_wakeFd, &count, sizeof count);
        }
    }
    {
        // Reached by every way out of the loop, so BusName stops giving a name that is about to be
        // dropped.
        std::lock_guard<std::mutex> lock(m_lock);
        m_busName.clear();
    }
    // Either slot may still be null when setup failed, which sd-bus accepts.
    sd_bus_slot_unref(player);
    sd_bus_slot_unref(root);
    // Sends what is still queued before closing, and returns null, so m_bus does not keep a dead
    // pointer.
    m_bus = sd_bus_flush_close_unref(m_bus);
}
