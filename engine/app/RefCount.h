// qex::CRefCount: the base of every shared engine object, and the holder of a reference.
//
// The count starts at 1 (the creator's reference). Counting is not atomic: shared
// objects live on one thread. An object must end through its last Release; deleting
// one whose count is still above 0 raises "Reference count did not reach 0".
#pragma once

#include <utility>

namespace qex {

class CRefCount {
public:
    CRefCount() = default;
    CRefCount(const CRefCount&) = delete;
    CRefCount& operator=(const CRefCount&) = delete;

    // Raises when the count is still above 0. Destructors of derived classes run first.
    virtual ~CRefCount() noexcept(false);
    virtual int AddRef() { return ++m_nRefCount; }
    virtual int Release();

    int GetRefCount() const { return m_nRefCount; }

protected:
    int m_nRefCount = 1;
};

// A counted reference: adds one when it takes a pointer, releases it when it drops it.
template <class T>
class CRefPtr {
public:
    CRefPtr() = default;
    CRefPtr(T* object) : m_p(object)
    {
        if (m_p)
            m_p->AddRef();
    }
    CRefPtr(const CRefPtr& other) : CRefPtr(other.m_p) {}
    CRefPtr(CRefPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ~CRefPtr() { Reset(); }

    CRefPtr& operator=(const CRefPtr& other)
    {
        Assign(other.m_p);
        return *this;
    }
    CRefPtr& operator=(CRefPtr&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_p = std::exchange(other.m_p, nullptr);
        }
        return *this;
    }
    CRefPtr& operator=(T* object)
    {
        Assign(object);
        return *this;
    }

    // Takes over the creator's reference of a new object without adding one.
    static CRefPtr Adopt(T* object)
    {
        CRefPtr ref;
        ref.m_p = object;
        return ref;
    }

    void Reset()
    {
        if (T* old = std::exchange(m_p, nullptr))
            old->Release();
    }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    void Assign(T* object)
    {
        if (object)
            object->AddRef();
        T* old = std::exchange(m_p, object);
        if (old)
            old->Release();
    }

    T* m_p = nullptr;
};

} // namespace qex
