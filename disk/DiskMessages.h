// The disk's own messages on the application's queue (the engine's own ids stay clear of
// them).
#pragma once

#include "engine/app/AppMessage.h"

enum : std::int32_t {
    APPMSG_NEXTSONG = 3, // the end sync asks for the next song; no parameters
    // A listener's command from another thread (the desktop's media controls): param1
    // the DiskCommand, param2 the bits of its float value (DiskCommandValue).
    APPMSG_DISKCOMMAND = 4,
};
