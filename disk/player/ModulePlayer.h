// CModulePlayer: plays the playlist's songs through BASS, one at a time.
//
// The main window owns one and listens to it (IPlayerListener): the player asks its
// listener for the frame clock, tells it when a song has been loaded (its title and
// index) and hands it every row the library mixes; the listener reads the row's note
// cells and the song's playlist entry through the player's own accessors. Every
// failing BASS call raises an engine error whose message is the call as written here;
// callers let it reach the crash report.
//
// Threads: every operation runs on the user-interface thread, except the two sync
// callbacks. SyncPosProc runs on BASS's mixing thread for every mixed row and only hands
// the row to the listener; SyncEndProc runs on a BASS thread and only posts
// APPMSG_NEXTSONG to the application queue.
#pragma once

#include "bass/Bass.h"
#include "disk/notes/NoteData.h"
#include "disk/player/Playlist.h"
#include "engine/core/String.h"

#include <atomic>
#include <vector>

class IPlayerListener {
public:
    // The frame clock: timeGetTime milliseconds of the current frame.
    virtual DWORD GetFrameClock() const = 0;
    // A song has been loaded and left stopped: its title line, "artist - title", and its
    // index in the playlist.
    virtual void OnSongChanged(int iSong, const char* pszTitle) = 0;
    // A row as BASS mixes it: order in the low word, row in the high word. Runs on the
    // mixing thread, for every mixed row, also those mixed ahead while Play starts the
    // song (the song still counts as stopped then); the listener reads the row's cells
    // and the song's entry through the player.
    virtual void OnPatternRow(DWORD dwOrderRow) = 0;

protected:
    ~IPlayerListener() = default;
};

class CModulePlayer {
public:
    explicit CModulePlayer(IPlayerListener& listener);
    virtual ~CModulePlayer();
    CModulePlayer(const CModulePlayer&) = delete;
    CModulePlayer& operator=(const CModulePlayer&) = delete;

    void InitAudio(HWND hWnd);
    void ShutdownAudio();
    // Any index; wrapped into the playlist. Leaves the new song stopped.
    void LoadSong(int iIndex);
    void Play();
    void Pause();
    void Stop();
    void NextSong();
    void PrevSong();
    // 0..1; BASS's music volume is the value times 100, truncated.
    void SetVolume(float fVolume);

    static void SyncEndProc(HSYNC handle, DWORD channel, DWORD data, void* user);
    static void SyncPosProc(HSYNC handle, DWORD channel, DWORD data, void* user);
    // The note cells of a row (order in the low word, row in the high word) of the
    // loaded song's note data; empty for a row it does not have. Read on the mixing
    // thread while the song plays (the note data keeps the row in a buffer of its own).
    const std::vector<NoteCell>& GetRowCells(DWORD dwOrderRow)
    {
        return m_noteData.GetRow(LOWORD(dwOrderRow), HIWORD(dwOrderRow));
    }

    // The playing (or loaded) song: its index and playlist entry. Read by the mixing
    // thread too, without a lock.
    int GetSong() const { return m_iSong; }
    const PlaylistEntry& CurrentEntry() const { return g_playlist[m_iSong]; }
    bool IsPaused() const { return m_bPaused; }
    bool IsStopped() const { return m_bStopped; }
    HMUSIC GetMusic() const { return m_hMusic; }
    float GetVolume() const { return m_fVolume; }
    // Seconds, as the library measured the song when it started.
    float GetLength() const { return m_fLength; }
    // The frame clock at the song's start (pauses added on) and at the pause.
    DWORD GetSongStart() const { return m_dwSongStart; }
    DWORD GetPauseStart() const { return m_dwPauseStart; }
    // Milliseconds played, as the time display counts them: from the song's start on the
    // frame clock, less the pauses; a paused song stands at the moment it paused. 0 when
    // stopped.
    DWORD GetElapsedMs() const;

    // "tracks\Foo.XM" plays "tracks\foo.mo3": lower case, and every ".xm", then every
    // ".it", then every ".mod" becomes ".mo3".
    static CString PlaybackPath(const char* pszFile);

protected:
    void RemoveSyncs();
    void FreeMusic();

    HMUSIC m_hMusic = 0;
    // Read by the mixing thread while the user-interface thread changes them.
    std::atomic<int> m_iSong{0};
    HSYNC m_endSync = 0;
    HSYNC m_posSync = 0;
    std::atomic<bool> m_bStopped{true};
    bool m_bPaused = true;
    float m_fLength = 0.0f;
    DWORD m_dwSongStart = 0;
    DWORD m_dwPauseStart = 0;
    float m_fVolume = 0.0f;
    CNoteData m_noteData;

private:
    IPlayerListener& m_listener;
};
