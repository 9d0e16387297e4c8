// The disk's media controls joined to its application.
#include "mpris/DiskMediaControls.h"

#include "disk/DiskMessages.h"

// Joins both directions: commands are posted from the bus thread into the application's queue, and
// player states reach Publish through a listener.
CDiskMediaControls::CDiskMediaControls(CDiskApp& app, const std::string& address)
    : m_app(app), m_controls([&app](DiskCommand command, double value) {
          app.PostAppMessage(APPMSG_DISKCOMMAND, static_cast<std::uintptr_t>(command),
                             DiskCommandParam(static_cast<float>(value)));
      })
{
    m_app.SetStateListener([this](const DiskPlayerState& state) { m_controls.Publish(state); });
    m_controls.Start(address);
}

CDiskMediaControls::~CDiskMediaControls()
{
    // The listener captures this, so it goes before the controls do.
    m_app.SetStateListener({});
    m_controls.Stop();
}
