// CMediaControls: the disk on the session bus as an MPRIS 2 media player, on a thread of
// its own.
//
// The bus thread owns the connection: it answers method calls and property reads from
// the last state it was handed, and turns calls into commands for a sink that must only
// pass them on (the disk posts them to its application queue; the player is never
// touched from the bus thread). Publish hands it a new state from any thread; what
// changed is announced with PropertiesChanged. Without a bus (none configured, none
// reachable) the thread ends quietly and everything else goes on as before.
#pragma once

#include "disk/player/DiskCommands.h"
#include "disk/player/PlayerState.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct sd_bus;

class CMediaControls {
public:
    // A command and its value (the volume of DiskCommand::SetVolume, as asked for).
    using CommandSink = std::function<void(DiskCommand, double)>;

    explicit CMediaControls(CommandSink sink);
    ~CMediaControls();
    CMediaControls(const CMediaControls&) = delete;
    CMediaControls& operator=(const CMediaControls&) = delete;

    // Connects on the bus thread: to the bus at `address` (a D-Bus address), or to the
    // user's session bus when it is empty. Once only.
    void Start(const std::string& address = {});
    // Leaves the bus (its name released) and ends the thread.
    void Stop();
    // The player's new state; any thread.
    void Publish(const DiskPlayerState& state);
    // The bus name taken; empty until then, or when there is no bus.
    std::string BusName() const;

private:
    using Clock = std::chrono::steady_clock;

    void Run(std::string address);
    // The state the bus shows, moved on to the last one published; announces what changed.
    void TakePublished();

    // The bus thread's own.
    sd_bus* m_bus = nullptr;
    DiskPlayerState m_shown;
    Clock::time_point m_shownAt = Clock::now();

    // Shared with the other threads, under m_lock.
    mutable std::mutex m_lock;
    std::optional<DiskPlayerState> m_published;
    Clock::time_point m_publishedAt;
    bool m_stopping = false;
    std::string m_busName;

    CommandSink m_sink;
    int m_wakeFd = -1;
    std::thread m_thread;

    friend struct MprisCalls;
};
