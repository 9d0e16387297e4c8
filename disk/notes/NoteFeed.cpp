// CNoteFeed: the hand-over between the note handler and the frame.
#include "disk/notes/NoteFeed.h"

bool CNoteFeed::RequestParticle(int iNote, std::uint32_t dwTime, std::uint32_t dwOrderRow)
{
    CLock lock(m_cs);
    // Waiting spawns count too: 28 live and 2 waiting refuse the next. This also keeps m_iSpawns
    // inside its array.
    if (m_iLive + m_iSpawns >= MAX_PARTICLES)
        return false;
    m_spawns[m_iSpawns++] = {iNote, dwTime, dwOrderRow};
    return true;
}

bool CNoteFeed::QueuePulse(std::uint32_t dwDue, float fAmount, std::uint32_t dwOrderRow)
{
    CLock lock(m_cs);
    return m_pulses.Push(dwDue, fAmount, dwOrderRow);
}

int CNoteFeed::TakeSpawns(SpawnRequest* out)
{
    CLock lock(m_cs);
    const int count = m_iSpawns;
    for (int i = 0; i < count; ++i)
        out[i] = m_spawns[i];
    // Moved from waiting to live under one lock, so the sum that RequestParticle tests does not
    // dip: 5 live and 3 waiting become 8 and 0.
    m_iLive += count;
    m_iSpawns = 0;
    return count;
}

bool CNoteFeed::TakeDuePulse(std::uint32_t dwNow, CameraPulse& pulse)
{
    CLock lock(m_cs);
    return m_pulses.TakeDue(dwNow, pulse);
}

std::size_t CNoteFeed::DropPulsesDueBefore(std::uint32_t dwTime)
{
    CLock lock(m_cs);
    return m_pulses.DropDueBefore(dwTime);
}

void CNoteFeed::SetLiveCount(int iLive)
{
    CLock lock(m_cs);
    // Replaces the count, including what TakeSpawns added, so the frame must report it after the
    // taken spawns have become particles.
    m_iLive = iLive;
}

int CNoteFeed::GetLiveCount()
{
    CLock lock(m_cs);
    return m_iLive;
}

int CNoteFeed::GetSpawnCount()
{
    CLock lock(m_cs);
    return m_iSpawns;
}

std::size_t CNoteFeed::GetPulseCount()
{
    CLock lock(m_cs);
    return m_pulses.GetCount();
}
