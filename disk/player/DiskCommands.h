// The listener's commands, whichever way they come in: the artwork's buttons, the
// keyboard, the desktop's media controls.
#pragma once

#include <cstdint>

enum class DiskCommand : std::int32_t {
    Previous,   // the previous button
    PlayPause,  // the pause button: pauses, or resumes or starts
    Play,       // the play button
    Pause,      // pauses a playing song; nothing otherwise
    Stop,       // the stop button
    Next,       // the next button
    VolumeUp,   // the volume 5 up (of 100), the knob with it
    VolumeDown, // the volume 5 down
    SetVolume,  // the volume to a value (0..1), the knob with it
    ToggleTime, // a click on the time display: elapsed or remaining time
    Raise,      // the window restored and brought to the front
    Quit,       // the close button
    Minimise,   // the minimise button
};

// The number of commands: values from 0 to this (exclusive) are commands.
constexpr std::int32_t DISK_COMMAND_COUNT = static_cast<std::int32_t>(DiskCommand::Minimise) + 1;

// The volume one step of `iSteps` fives (of 100) away, held within 0..1. The value is
// one whose level the sound library takes as exactly that many hundredths (the level is
// the volume times 100, truncated, and 0.53 x 100 alone would give 52).
float SteppedVolume(float fVolume, int iSteps);
// A command's value as it travels in a message parameter (APPMSG_DISKCOMMAND), and back.
std::uintptr_t DiskCommandParam(float fValue);
float DiskCommandValue(std::uintptr_t param);

// A volume from outside (the media controls): NaN keeps `fCurrent`; below 0 gives 0,
// above 1 gives 1.
float ClampedVolume(double dRequested, float fCurrent);
