// CPulseQueue and CCameraShake.
#include "disk/notes/PulseQueue.h"

#include "crt/Rand.h"

#include <algorithm>

// Holds camera pulses in arrival order until they fall due, and turns the amounts taken out into a
// fading random shake. Push adds at the back, while TakeDue and DropDueBefore look only at the
// front.
bool CPulseQueue::Push(std::uint32_t dwDue, float fAmount, std::uint32_t dwOrderRow)
{
    if (m_pulses.size() >= CAPACITY)
        return false;
    m_pulses.push_back({dwDue, fAmount, dwOrderRow});
    return true;
}

bool CPulseQueue::TakeDue(std::uint32_t dwNow, CameraPulse& pulse)
{
    if (m_pulses.empty())
        return false;
    // Millisecond clocks wrap after 49 days: "not after" is a signed difference.
    if (static_cast<std::int32_t>(dwNow - m_pulses.front().dwDue) < 0)
        return false;
    pulse = m_pulses.front();
    m_pulses.pop_front();
    return true;
}

std::size_t CPulseQueue::DropDueBefore(std::uint32_t dwTime)
{
    std::size_t dropped = 0;
    // Strictly before: a pulse due exactly at dwTime stays for TakeDue. Across the wrap, time 5
    // minus due 0xFFFFFFFB is 10, so that pulse goes.
    while (!m_pulses.empty() && static_cast<std::int32_t>(dwTime - m_pulses.front().dwDue) > 0) {
        m_pulses.pop_front();
        ++dropped;
    }
    return dropped;
}

void CCameraShake::AddPulse(float fAmount)
{
    m_fShake += fAmount;
    m_fShake = std::min(m_fShake, MAX_SHAKE);
}

void CCameraShake::Apply(D3DXVECTOR3& eye, D3DXVECTOR3& target)
{
    if (!(m_fShake > 0.0f))
        return;
    // The expression gives -1 or 1, so a shake of 3 moves each axis by exactly 3.
    const float z = static_cast<float>(crt::rand() % 2 * 2 - 1) * m_fShake;
    const float y = static_cast<float>(crt::rand() % 2 * 2 - 1) * m_fShake;
    const float x = static_cast<float>(crt::rand() % 2 * 2 - 1) * m_fShake;
    eye += D3DXVECTOR3(x, y, z);
    target += D3DXVECTOR3(x, y, z);
    m_fShake = std::max(m_fShake - DECAY, 0.0f);
}
