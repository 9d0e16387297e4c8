// CModulePlayer: plays the playlist's songs through BASS, one at a time.
//
// The main window derives from it: the state below is the window's player state, and
// the hooks connect it to the frame clock, the bubble title, the per-song colour fade
// and the note-driven visuals. Every failing BASS call raises an engine error whose
// message is the call as written here; callers let it reach the crash report.
//
// Threads: every operation runs on the user-interface thread, except the two sync
// callbacks. SyncPosProc runs on BASS's mixing thread for every mixed row and only hands
// the row to OnPatternRow; SyncEndProc runs on a BASS thread and only posts
// APPMSG_NEXTSONG to the application queue.
#pragma once

#include "bass/Bass.h"
#include "disk/NoteData.h"
#include "engine/core/String.h"

#include <atomic>

class CModulePlayer {
public:
    CModulePlayer();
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

    // "tracks\Foo.XM" plays "tracks\foo.mo3": lower case, and every ".xm", then every
    // ".it", then every ".mod" becomes ".mo3".
    static CString PlaybackPath(const char* pszFile);

protected:
    // The frame clock: timeGetTime milliseconds of the current frame.
    virtual DWORD GetFrameClock() const = 0;
    // The song's title line, "artist - title".
    virtual void SetTitle(const char* pszTitle) = 0;
    // Makes iSong the current song. The main window does this under its colour lock,
    // restarting the colour fade and turning the spin around; here it only sets m_iSong.
    virtual void BeginSong(int iSong);
    // A row as BASS mixes it: order in the low word, row in the high word. Runs on the
    // mixing thread; reads m_bStopped and m_iSong without a lock.
    virtual void OnPatternRow(DWORD dwOrderRow) = 0;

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
};
