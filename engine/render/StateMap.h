// CStateMap: a sparse map from a Direct3D state id to its 32-bit value, ids kept in storing order.
#pragma once

#include <cstdint>
#include <vector>

class CStateMap {
public:
    // Direct3D 9's state ids all lie far below this; the entry array never grows past it.
    static constexpr std::uint32_t MAX_STATE_ID = 0x10000;

    // Stores the value; an id not yet present goes to the end of the id list, a present
    // one keeps its place. An id of MAX_STATE_ID or more raises an error.
    void Store(std::uint32_t id, std::uint32_t value);
    // Takes the id out; the last listed id moves into its place in the list.
    void Remove(std::uint32_t id);
    void Clear();

    bool Find(std::uint32_t id, std::uint32_t& value) const;
    bool Has(std::uint32_t id) const { return id < m_entries.size() && m_entries[id].bPresent; }
    // True when the id is present with exactly this value.
    bool HasValue(std::uint32_t id, std::uint32_t value) const
    {
        return Has(id) && m_entries[id].dwValue == value;
    }

    // Present ids in list order.
    const std::vector<std::uint32_t>& GetIds() const { return m_ids; }
    std::size_t GetCount() const { return m_ids.size(); }

private:
    struct Entry {
        std::uint8_t bPresent = 0;
        std::uint32_t dwValue = 0;
    };
    // Indexed by id; grows to id + 1 when a larger id is stored.
    std::vector<Entry> m_entries;
    std::vector<std::uint32_t> m_ids;
};
