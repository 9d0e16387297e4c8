// Volume steps and limits shared by the disk's keys and its media controls.
#include "disk/player/DiskCommands.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// The sound library's level of a volume, as the player sets it.
int LevelOf(float fVolume)
{
    return static_cast<int>(fVolume * 100.0f);
}

} // namespace

float SteppedVolume(float fVolume, int iSteps)
{
    const float fFrom = fVolume >= 0.0f ? std::min(fVolume, 1.0f) : 0.0f; // NaN counts as 0
    const int iLevel = std::clamp(LevelOf(fFrom) + std::clamp(iSteps, -20, 20) * 5, 0, 100);
    float fStepped = static_cast<float>(iLevel) / 100.0f;
    while (LevelOf(fStepped) < iLevel)
        fStepped = std::nextafter(fStepped, 2.0f);
    return fStepped;
}

float ClampedVolume(double dRequested, float fCurrent)
{
    if (std::isnan(dRequested))
        return fCurrent;
    return static_cast<float>(std::clamp(dRequested, 0.0, 1.0));
}

std::uintptr_t DiskCommandParam(float fValue)
{
    return std::bit_cast<std::uint32_t>(fValue);
}

float DiskCommandValue(std::uintptr_t param)
{
    return std::bit_cast<float>(static_cast<std::uint32_t>(param));
}
