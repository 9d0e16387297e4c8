// CModulePlayer: loading, starting, pausing and stopping the playlist's songs.
#include "disk/player/ModulePlayer.h"

#include "disk/DiskMessages.h"
#include "disk/notes/NoteDataExport.h"
#include "disk/player/Playlist.h"
#include "engine/app/Application.h"
#include "engine/error/Error.h"

// Plays one BASS module at a time, with its state in m_bStopped and m_bPaused: stopped sets both,
// playing clears both, paused sets only the second. InitAudio comes first; LoadSong then puts note
// data and music in place, and Play, Pause and Stop move between the states. The clock marks
// m_dwSongStart and m_dwPauseStart follow these moves and yield the elapsed time.
CModulePlayer::CModulePlayer(IPlayerListener& listener) : m_listener(listener) {}

CModulePlayer::~CModulePlayer() = default;

void CModulePlayer::InitAudio(HWND hWnd)
{
    if (!BASS_Init(1, 48000, 0, hWnd, nullptr))
        qex::RaiseError("BASS_Init(1, 48000, 0, m_hWnd, NULL) failed.");
    m_hMusic = 0;
    m_bStopped = true;
    m_bPaused = true;
    m_endSync = 0;
    m_posSync = 0;
    // The playback buffer in milliseconds: the half second of mixing ahead that Play allows for
    // when it orders its calls.
    BASS_SetConfig(BASS_CONFIG_BUFFER, 500);
}

void CModulePlayer::ShutdownAudio()
{
    // Stop still makes BASS calls on the loaded music, so it has to run before BASS_Free.
    Stop();
    BASS_Free();
}

CString CModulePlayer::PlaybackPath(const char* pszFile)
{
    CString path = CString(pszFile).ToLower();
    path.ReplaceAll(".xm", ".mo3");
    path.ReplaceAll(".it", ".mo3");
    path.ReplaceAll(".mod", ".mo3");
    return path;
}

void CModulePlayer::LoadSong(int iIndex)
{
    // Stop needs the old handle, so it comes before FreeMusic zeroes it. It also removes the row
    // sync before the note data is replaced.
    Stop();
    FreeMusic();

    // The remainder keeps its sign: PrevSong on song 0 passes -1, which stays -1 here, and adding
    // the count of 30 gives 29, the last song.
    int i = iIndex % PLAYLIST_COUNT;
    if (i < 0)
        i += PLAYLIST_COUNT;
    const PlaylistEntry& entry = g_playlist[i];

    // A missing or damaged note-data file is made again from the module.
    const CString noteDataPath = CString::Format(1024, "%s.pd", entry.pszFile);
    if (!m_noteData.Load(noteDataPath.c_str())) {
        ExportNoteData(entry.pszFile, noteDataPath.c_str());
        if (!m_noteData.Load(noteDataPath.c_str()))
            qex::RaiseError("Still can't load notedata even after export!");
    }

    const CString fn = PlaybackPath(entry.pszFile);
    m_hMusic = BASS_MusicLoad(FALSE, fn.c_str(), 0, 0, BASS_MUSIC_CALCLEN, 0);
    if (m_hMusic == 0)
        qex::RaiseError("m_hMusic=BASS_MusicLoad(FALSE, fn, 0, 0, BASS_MUSIC_CALCLEN, 0) failed.");

    m_bStopped = true;
    m_bPaused = true;
    m_iSong = i;
    const CString title = CString::Format(1024, "%s - %s", entry.pszArtist, entry.pszTitle);
    // Told last, so that the listener finds the new handle, index and stopped state already set.
    m_listener.OnSongChanged(i, title.c_str());
}

void CModulePlayer::Play()
{
    if (m_bStopped) {
        const PlaylistEntry& entry = CurrentEntry();
        if (!BASS_MusicSetAmplify(m_hMusic, entry.dwAmp))
            qex::RaiseError("BASS_MusicSetAmplify(m_hMusic, g_playlist[m_iSong].dwAmp) failed.");
        // The syncs go on before the song starts: the library mixes half a second ahead
        // the moment it starts, and rows mixed before the row sync exists would never
        // reach the visuals.
        RemoveSyncs();
        // A looping song never ends, so it never advances by itself.
        if (!(entry.iFlags & static_cast<int>(BASS_MUSIC_LOOP))) {
            m_endSync = BASS_ChannelSetSync(m_hMusic, BASS_SYNC_END, 0, &SyncEndProc, this);
            if (m_endSync == 0)
                qex::RaiseError("m_endSync=BASS_ChannelSetSync(m_hMusic, BASS_SYNC_END, 0, SyncEndProc, (DWORD)this) failed.");
        }
        // Both words of 0xFFFFFFFF are -1, which BASS takes as every order and every row.
        // BASS_SYNC_MIXTIME calls back when a row is mixed, ahead of its being heard.
        m_posSync = BASS_ChannelSetSync(m_hMusic, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 0xFFFFFFFF, &SyncPosProc, this);
        if (m_posSync == 0)
            qex::RaiseError("m_posSync=BASS_ChannelSetSync(m_hMusic, BASS_SYNC_POS|BASS_SYNC_MIXTIME, MAKELONG(-1, -1), "
                            "SyncPosProc, (DWORD)this) failed.");
        if (!BASS_MusicPlayEx(m_hMusic, 0, entry.iFlags | static_cast<int>(BASS_MUSIC_RAMP), TRUE))
            qex::RaiseError("BASS_MusicPlayEx(m_hMusic, 0, g_playlist[m_iSong].iFlags|BASS_MUSIC_RAMP, TRUE) failed.");
        // The byte length goes on as 32 bits, as the library's call takes it.
        const QWORD bytes = BASS_MusicGetLength(m_hMusic, TRUE);
        m_fLength = BASS_ChannelBytes2Seconds(m_hMusic, static_cast<DWORD>(bytes));
        m_dwSongStart = m_listener.GetFrameClock();
    } else if (m_bPaused) {
        if (!BASS_ChannelResume(m_hMusic))
            qex::RaiseError("BASS_ChannelResume(m_hMusic) failed.");
        // The pause does not count as played time.
        m_dwSongStart += m_listener.GetFrameClock() - m_dwPauseStart;
    }
    // On a song already playing, Play skips both branches and changes nothing.
    m_bPaused = false;
    m_bStopped = false;
}

void CModulePlayer::Pause()
{
    // Stop and LoadSong set m_bPaused too, so only a playing song takes this branch.
    if (!m_bPaused) {
        if (!BASS_ChannelPause(m_hMusic))
            qex::RaiseError("BASS_ChannelPause(m_hMusic) failed.");
        m_bPaused = true;
        m_dwPauseStart = m_listener.GetFrameClock();
    } else {
        // A paused song resumes; a stopped one starts from the beginning.
        Play();
    }
}

void CModulePlayer::Stop()
{
    // Before the first load the handle is 0 and the player counts as stopped, so LoadSong can call
    // Stop without reaching BASS.
    if (m_bStopped)
        return;
    RemoveSyncs();
    if (!BASS_ChannelStop(m_hMusic))
        qex::RaiseError("BASS_ChannelStop(m_hMusic) failed.");
    if (!BASS_ChannelSetPosition(m_hMusic, 0))
        qex::RaiseError("BASS_ChannelSetPosition(m_hMusic, 0) failed.");
    m_bStopped = true;
    m_bPaused = true;
    m_dwPauseStart = 0;
    m_dwSongStart = 0;
}

void CModulePlayer::NextSong()
{
    LoadSong(m_iSong + 1);
    Play();
}

void CModulePlayer::PrevSong()
{
    LoadSong(m_iSong - 1);
    Play();
}

void CModulePlayer::SetVolume(float fVolume)
{
    m_fVolume = fVolume;
    // Truncation turns a plain 0.53 into 52; SteppedVolume picks its values so that they survive
    // it.
    BASS_SetConfig(BASS_CONFIG_GVOL_MUSIC, static_cast<DWORD>(fVolume * 100.0f));
}

void CModulePlayer::RemoveSyncs()
{
    // An id of 0 means no sync, as for the end sync of a looping song, so repeated calls do
    // nothing more.
    if (m_endSync != 0) {
        if (!BASS_ChannelRemoveSync(m_hMusic, m_endSync))
            qex::RaiseError("BASS_ChannelRemoveSync(m_hMusic, m_endSync) failed.");
        m_endSync = 0;
    }
    if (m_posSync != 0) {
        if (!BASS_ChannelRemoveSync(m_hMusic, m_posSync))
            qex::RaiseError("BASS_ChannelRemoveSync(m_hMusic, m_posSync) failed.");
        m_posSync = 0;
    }
}

void CModulePlayer::FreeMusic()
{
    if (m_hMusic != 0) {
        BASS_MusicFree(m_hMusic);
        m_hMusic = 0;
    }
}

void CModulePlayer::SyncEndProc(HSYNC, DWORD, DWORD, void*)
{
    // Only the hand-over: the user-interface thread loads and plays the next song.
    if (g_pApp)
        g_pApp->PostAppMessage(APPMSG_NEXTSONG, 0, 0, nullptr);
}

void CModulePlayer::SyncPosProc(HSYNC, DWORD, DWORD data, void* user)
{
    // The user pointer is the player that Play passed when it set the sync.
    static_cast<CModulePlayer*>(user)->m_listener.OnPatternRow(data);
}

DWORD CModulePlayer::GetElapsedMs() const
{
    if (m_bStopped)
        return 0;
    // Started at 1000, paused at 5000 and resumed at 8000, the song has its start moved to 4000,
    // so clock 9000 gives 5000. The unsigned difference also holds across the clock's wrap.
    return (m_bPaused ? m_dwPauseStart : m_listener.GetFrameClock()) - m_dwSongStart;
}
