// The disk's keys: which command a key of the disk's window runs.
#pragma once

#include "disk/player/DiskCommands.h"

#include <optional>

// The command of a virtual key pressed on the disk's window, or none. `bRepeat` marks the
// keyboard's auto-repeat of a key held down: only the volume keys repeat, so that a held
// Space or Right does not toggle or skip on and on.
std::optional<DiskCommand> CommandForKey(unsigned nVirtualKey, bool bRepeat);
