// CComPtr: a counted reference to a Direct3D or D3DX interface (anything with AddRef/Release).
#pragma once

#include <utility>

namespace qex {

template <class T>
class CComPtr {
public:
    CComPtr() = default;
    CComPtr(T* p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    CComPtr(const CComPtr& other) : CComPtr(other.m_p) {}
    CComPtr(CComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ~CComPtr() { Release(); }

    CComPtr& operator=(const CComPtr& other)
    {
        Assign(other.m_p);
        return *this;
    }
    CComPtr& operator=(CComPtr&& other) noexcept
    {
        if (this != &other) {
            Release();
            m_p = std::exchange(other.m_p, nullptr);
        }
        return *this;
    }
    CComPtr& operator=(T* p)
    {
        Assign(p);
        return *this;
    }

    // Takes over a reference the caller already owns (a Create* result).
    void Attach(T* p)
    {
        Release();
        m_p = p;
    }
    // Hands the reference to the caller.
    T* Detach() { return std::exchange(m_p, nullptr); }
    // Drops the held reference and gives the slot to a call that fills it
    // (CreateDevice(..., sp.Receive())).
    T** Receive()
    {
        Release();
        return &m_p;
    }
    void Release()
    {
        if (T* old = std::exchange(m_p, nullptr))
            old->Release();
    }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    operator T*() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    void Assign(T* p)
    {
        if (p)
            p->AddRef();
        T* old = std::exchange(m_p, p);
        if (old)
            old->Release();
    }

    T* m_p = nullptr;
};

} // namespace qex
