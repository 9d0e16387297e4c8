// CMainWindow: the disk's skinned main window, the frame of its parts.
//
// A captionless, always-on-top window cut by a mask bitmap and painted from a back
// buffer. It owns its parts and keeps what joins them: creation, the listener's input
// turned into commands, and the order of the frame. The parts: the artwork (CArtwork)
// with its animation (CSkinAnimation: bubble, scroller, time, eyes, meter), the player
// (CModulePlayer, which the window listens to), the 3D view set into the artwork
// (CDiskView: scene, camera, shake, grading, iris) and the notes' particles
// (CNoteParticles). The window is the frame pump of the application.
#pragma once

#include "disk/player/DiskCommands.h"
#include "disk/player/ModulePlayer.h"
#include "disk/player/PlayerState.h"
#include "disk/skin/Artwork.h"
#include "disk/skin/SkinAnimation.h"
#include "disk/view/DiskView.h"
#include "disk/view/NoteParticles.h"
#include "engine/app/AppMessage.h"
#include "engine/app/Window.h"

class CMainWindow : public CWindow, public CFramePump, private IPlayerListener {
public:
    CMainWindow();
    ~CMainWindow() override;

    // The whole start-up: artwork, window, back buffer, lettering, the 3D view, the
    // mount of the working folder, volume, audio, the first song and the frame pump.
    void CreateMain();

    // The frame: the artwork's animation around the 3D view's scene.
    void RenderFrame() override;
    // The bubble's text, "artist - title"; starts the bubble's animation.
    void SetTitle(const char* pszTitle);

    LRESULT OnDestroy() override;
    LRESULT OnPaint(WPARAM wParam) override;
    LRESULT OnWindowPosChanged(WINDOWPOS* pPos) override;
    LRESULT OnMouseMove(int x, int y, UINT nKeys) override;
    LRESULT OnMouseButton(int nKind, int x, int y, UINT nKeys) override;
    LRESULT OnNcHitTest(int x, int y) override;
    // The disk's keys: each runs a command (KeyCommands.h).
    LRESULT OnKeyDown(UINT nKey, LPARAM lParam) override;

    // A command, from the artwork's controls, the keyboard or the desktop's media
    // controls, run against the player and the window; `fValue` is the volume of
    // DiskCommand::SetVolume. Nothing once the window is gone.
    void RunDiskCommand(DiskCommand command, float fValue = 0.0f);
    // The player as the desktop's media controls show it.
    DiskPlayerState GetPlayerState() const;

    // Created and not yet destroyed.
    bool IsAlive() const { return m_hWnd != nullptr && !m_bDestroyed; }

    // After the loop has taken a pause of the frames: when the view is in sight again by
    // then (a restore that came before the pause was handled, its paint already done),
    // the frames resume, since no later paint would resume them.
    void ResumeFramesIfInSight();

    // The parts.
    CModulePlayer& Player() { return m_player; }
    const CModulePlayer& Player() const { return m_player; }
    CSkinAnimation& Skin() { return m_skin; }
    CDiskView& View() { return m_view; }
    CNoteParticles& Notes() { return m_notes; }
    const CArtwork& GetArtwork() const { return m_art; }
    CDC& GetBackBuffer() { return m_art.BackBuffer(); }
    // The button under the pointer, or -1.
    int GetHotButton() const { return m_iHotButton; }

private:
    // What the player asks of the window and tells it.
    DWORD GetFrameClock() const override;
    void OnSongChanged(int iSong, const char* pszTitle) override;
    // A mixed row (mixing thread): unless the song is stopped, its cells read for the
    // song's chosen instruments.
    void OnPatternRow(DWORD dwOrderRow) override;

    // The volume set, and the slider's knob drawn at it.
    void MoveKnob(float fVolume);

    // The artwork and the back buffer it is drawn into, and what animates it.
    CArtwork m_art;
    CSkinAnimation m_skin{m_art};
    CModulePlayer m_player{*this};
    CDiskView m_view;
    CNoteParticles m_notes;

    int m_iHotButton = -1;
    // Set by OnDestroy: a frame the loop still runs afterwards draws nothing, since the
    // window and its back buffer are gone.
    bool m_bDestroyed = false;
};
