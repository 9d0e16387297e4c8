// The disk's media controls joined to its application: commands go to the application's
// queue, the player's state comes back after each message that changed it.
#pragma once

#include "disk/DiskApp.h"
#include "mpris/MediaControls.h"

#include <string>

class CDiskMediaControls {
public:
    // Starts the controls for `app` on the bus at `address` (empty: the session bus).
    explicit CDiskMediaControls(CDiskApp& app, const std::string& address = {});
    // Detaches from the application, then leaves the bus.
    ~CDiskMediaControls();
    CDiskMediaControls(const CDiskMediaControls&) = delete;
    CDiskMediaControls& operator=(const CDiskMediaControls&) = delete;

    CMediaControls& Controls() { return m_controls; }

private:
    CDiskApp& m_app;
    CMediaControls m_controls;
};
