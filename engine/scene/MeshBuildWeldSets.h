// CWeldSets: which vertex each split vertex has become while smooth edges are welded.
//
// Welding replaces every use of one vertex by another ("all uses of x become y"). Kept
// as lists of uses, a vertex shared by many faces would have its whole list moved again
// at every weld around it; here the uses are sets of split vertices (union by size, path
// halving) and each set carries the vertex it currently is. A vertex whose uses have all
// moved away is no longer current, and a later move may make it current again for
// other uses: exactly what moving the lists one by one would do.
#pragma once

#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace qex {

class CWeldSets {
public:
    explicit CWeldSets(std::uint32_t count)
        : m_parent(count), m_size(count, 1), m_label(count), m_owner(count)
    {
        std::iota(m_parent.begin(), m_parent.end(), 0u);
        std::iota(m_label.begin(), m_label.end(), 0u);
        std::iota(m_owner.begin(), m_owner.end(), 0u);
    }

    // The vertex that split vertex `slot` is now.
    std::uint32_t Current(std::uint32_t slot) { return m_label[Find(slot)]; }

    // Every use of vertex `from` becomes a use of vertex `to`. Nothing happens when
    // `from` has no uses (it was moved away before) or equals `to`.
    void Move(std::uint32_t from, std::uint32_t to)
    {
        if (from == to || m_owner[from] == kNone)
            return;
        std::uint32_t set = m_owner[from];
        m_owner[from] = kNone;
        if (m_owner[to] != kNone)
            set = Unite(set, m_owner[to]);
        m_label[set] = to;
        m_owner[to] = set;
    }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    std::uint32_t Find(std::uint32_t slot)
    {
        while (m_parent[slot] != slot) {
            m_parent[slot] = m_parent[m_parent[slot]];
            slot = m_parent[slot];
        }
        return slot;
    }

    std::uint32_t Unite(std::uint32_t a, std::uint32_t b)
    {
        if (m_size[a] < m_size[b])
            std::swap(a, b);
        m_parent[b] = a;
        m_size[a] += m_size[b];
        return a;
    }

    std::vector<std::uint32_t> m_parent;
    std::vector<std::uint32_t> m_size;
    std::vector<std::uint32_t> m_label;  // by set root: the vertex the set's uses are
    std::vector<std::uint32_t> m_owner;  // by vertex: the root of its uses, or kNone
};

} // namespace qex
