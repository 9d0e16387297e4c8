// The disk's keys and the commands they run.
#include "disk/player/KeyCommands.h"

#include "win32/User.h"

namespace {

// Turns virtual keys into disk commands through a fixed table, which CommandForKey searches from
// the top. Each row also says whether the key keeps giving its command on auto-repeat.
struct KeyCommand {
    int nKey;
    DiskCommand command;
    bool bRepeats;
};

constexpr KeyCommand kKeys[] = {
    {VK_SPACE, DiskCommand::PlayPause, false},
    {VK_LEFT, DiskCommand::Previous, false},
    {VK_RIGHT, DiskCommand::Next, false},
    {'S', DiskCommand::Stop, false},
    {VK_UP, DiskCommand::VolumeUp, true},
    {VK_DOWN, DiskCommand::VolumeDown, true},
    {'T', DiskCommand::ToggleTime, false},
    {VK_MEDIA_PLAY_PAUSE, DiskCommand::PlayPause, false},
    {VK_MEDIA_NEXT_TRACK, DiskCommand::Next, false},
    {VK_MEDIA_PREV_TRACK, DiskCommand::Previous, false},
    {VK_MEDIA_STOP, DiskCommand::Stop, false},
};

} // namespace

std::optional<DiskCommand> CommandForKey(unsigned nVirtualKey, bool bRepeat)
{
    for (const KeyCommand& key : kKeys) {
        if (static_cast<unsigned>(key.nKey) == nVirtualKey) {
            // A held Space ends here with the same empty answer as an unknown key, while a held Up
            // still returns VolumeUp.
            if (bRepeat && !key.bRepeats)
                return std::nullopt;
            return key.command;
        }
    }
    return std::nullopt;
}
