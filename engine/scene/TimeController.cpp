// CTimeController: the animation range in ticks and the tick at a time.
#include "engine/scene/TimeController.h"

#include <cmath>

namespace {

// Products of the file's settings may overflow; they wrap as 32-bit values do.
std::int32_t WrappingMul(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

std::int32_t WrappingSub(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

} // namespace

std::uint32_t TruncateLow32(float value)
{
    // 2^63: the first magnitude a signed 64-bit integer cannot hold.
    constexpr float LIMIT = 9223372036854775808.0f;
    if (!(std::fabs(value) < LIMIT))
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
}

std::uint32_t TruncateLow32(double value)
{
    constexpr double LIMIT = 9223372036854775808.0;
    if (!(std::fabs(value) < LIMIT))
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
}

CTimeController::CTimeController()
{
    Recompute();
}

void CTimeController::Recompute()
{
    m_iFirstTick = WrappingMul(m_iTickRate, m_iFirstFrame);
    m_iLastTick = WrappingMul(m_iTickRate, m_iLastFrame);
    m_iLength = WrappingSub(m_iLastTick, m_iFirstTick);
    m_fTicksPerMs = static_cast<float>(m_iTickRate) * m_fFrameRate * 0.001f;
}

std::int32_t CTimeController::GetTick(std::uint32_t ms)
{
    // An empty range has no tick to move to: the animation stands at its first tick.
    if (m_iLength == 0)
        return m_iFirstTick;
    // Wide enough that a tick is exact for every 32-bit count of milliseconds.
    const double x = static_cast<double>(ms) * static_cast<double>(m_fTicksPerMs);
    const std::uint32_t offset = TruncateLow32(x) % static_cast<std::uint32_t>(m_iLength);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_iFirstTick) + offset);
}
