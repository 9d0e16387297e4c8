// CPtrArray: an array of owned object pointers with two compaction flags.
//
// Setting an index beyond the count grows the array (new slots empty); setting an
// occupied slot deletes its object; destroying the array deletes every object.
// - compact-after-change: after every change, empty slots are squeezed out (objects
//   keep their order) and the count shrinks to one past the last occupied slot.
// - keep-order-on-remove: a removed slot is closed by shifting the later objects down;
//   without it, the last object moves into the removed slot.
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

template <class T>
class CPtrArray {
public:
    enum : std::uint32_t {
        COMPACT_AFTER_CHANGE = 0x1,
        KEEP_ORDER_ON_REMOVE = 0x2,
    };

    explicit CPtrArray(std::uint32_t flags = 0) : m_flags(flags) {}
    CPtrArray(const CPtrArray&) = delete;
    CPtrArray& operator=(const CPtrArray&) = delete;
    ~CPtrArray() { RemoveAll(); }

    std::uint32_t GetFlags() const { return m_flags; }
    void SetFlags(std::uint32_t flags) { m_flags = flags; }
    int GetCount() const { return static_cast<int>(m_items.size()); }

    // The object at index, or null for an empty slot or an index out of range.
    T* Get(int index) const
    {
        return (index >= 0 && index < GetCount()) ? m_items[static_cast<std::size_t>(index)] : nullptr;
    }
    T* operator[](int index) const { return Get(index); }

    // Takes ownership of `object` at `index`, deleting what was there.
    void Set(int index, T* object)
    {
        assert(index >= 0);
        if (index >= GetCount())
            m_items.resize(static_cast<std::size_t>(index) + 1, nullptr);
        T*& slot = m_items[static_cast<std::size_t>(index)];
        if (slot != object) {
            delete slot;
            slot = object;
        }
        AfterChange();
    }

    // Takes ownership of `object` at the end; returns its index.
    int Add(T* object)
    {
        m_items.push_back(object);
        AfterChange();
        return GetCount() - 1;
    }

    // Grows or shrinks the array to `count` slots; objects beyond it are deleted.
    void SetCount(int count)
    {
        if (count < 0)
            count = 0;
        for (std::size_t i = static_cast<std::size_t>(count); i < m_items.size(); ++i)
            delete m_items[i];
        m_items.resize(static_cast<std::size_t>(count), nullptr);
        AfterChange();
    }

    // Deletes the object at index and closes its slot as the flags say.
    void RemoveAt(int index)
    {
        if (index < 0 || index >= GetCount())
            return;
        delete m_items[static_cast<std::size_t>(index)];
        if (m_flags & KEEP_ORDER_ON_REMOVE) {
            m_items.erase(m_items.begin() + index);
        } else {
            m_items[static_cast<std::size_t>(index)] = m_items.back();
            m_items.pop_back();
        }
        AfterChange();
    }

    void RemoveAll()
    {
        for (T* item : m_items)
            delete item;
        m_items.clear();
    }

private:
    void AfterChange()
    {
        if (!(m_flags & COMPACT_AFTER_CHANGE))
            return;
        std::size_t kept = 0;
        for (T* item : m_items) {
            if (item)
                m_items[kept++] = item;
        }
        m_items.resize(kept);
    }

    std::vector<T*> m_items;
    std::uint32_t m_flags;
};
