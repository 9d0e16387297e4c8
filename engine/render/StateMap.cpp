// CStateMap: a sparse map from a Direct3D state id to its 32-bit value.
#include "engine/render/StateMap.h"

#include "engine/error/Error.h"

#include <algorithm>

// Pairs an array indexed by id, for direct lookup, with a list of the present ids, so clearing
// touches only what is stored. A flag and its list entry change together.
void CStateMap::Store(std::uint32_t id, std::uint32_t value)
{
    QEX_VERIFY(id < MAX_STATE_ID);
    if (id >= m_entries.size())
        m_entries.resize(static_cast<std::size_t>(id) + 1);
    Entry& entry = m_entries[id];
    if (!entry.bPresent) {
        m_ids.push_back(id);
        entry.bPresent = 1;
    }
    entry.dwValue = value;
}

void CStateMap::Remove(std::uint32_t id)
{
    if (!Has(id))
        return;
    m_entries[id].bPresent = 0;
    auto it = std::find(m_ids.begin(), m_ids.end(), id);
    // Removing 7 from 7, 9, 12 leaves 12, 9, so list order is not kept.
    if (it != m_ids.end()) {
        *it = m_ids.back();
        m_ids.pop_back();
    }
}

void CStateMap::Clear()
{
    // The array keeps its size and old values; a cleared flag alone hides them.
    for (std::uint32_t id : m_ids)
        m_entries[id].bPresent = 0;
    m_ids.clear();
}

bool CStateMap::Find(std::uint32_t id, std::uint32_t& value) const
{
    if (!Has(id))
        return false;
    value = m_entries[id].dwValue;
    return true;
}
