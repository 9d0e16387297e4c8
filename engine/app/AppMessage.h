// AppMessage: a small message for the application's thread-safe queue.
#pragma once

#include <cstdint>

// The heap block a message may carry; the queue deletes it once the message has been
// handled or dropped.
struct AppMessagePayload {
    virtual ~AppMessagePayload() = default;
};

struct AppMessage {
    std::int32_t id;
    std::uintptr_t param1;
    std::uintptr_t param2;
    AppMessagePayload* payload;
};

// Ids 2 to 0x3FF other than these are free for the program's own messages.
enum : std::int32_t {
    APPMSG_QUIT = 0,
    APPMSG_HANDLE = 1,     // param1: index of the extra wait handle, param2: the handle
    APPMSG_SETPUMP = 0x402, // param1: the new CFramePump, or 0
};

// The per-frame callback that the main loop calls while nothing else is pending.
class CFramePump {
public:
    virtual ~CFramePump() = default;
    virtual void RenderFrame() = 0;
};
