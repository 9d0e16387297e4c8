// CCriticalSection: a thin wrapper of a (recursive) Win32 critical section.
#pragma once

#include "win32/Sync.h"

// Guards a lock with a flag: construction leaves it unset, so the owner calls Init before the
// first Enter, TryEnter or CLock, none of which checks the flag.
class CCriticalSection {
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;
    ~CCriticalSection() { Delete(); }

    void Init()
    {
        if (!m_bInit) {
            InitializeCriticalSection(&m_cs);
            m_bInit = true;
        }
    }
    void Delete()
    {
        // Makes a second call harmless: ~CErrorLog calls Delete itself, then the member's
        // destructor does again.
        if (m_bInit) {
            DeleteCriticalSection(&m_cs);
            m_bInit = false;
        }
    }
    void Enter() { EnterCriticalSection(&m_cs); }
    // Returns at once; each true must be matched by one Leave.
    bool TryEnter() { return TryEnterCriticalSection(&m_cs) != FALSE; }
    void Leave() { LeaveCriticalSection(&m_cs); }

private:
    CRITICAL_SECTION m_cs{};
    bool m_bInit = false;
};

// Holds a critical section for the life of a scope.
class CLock {
public:
    explicit CLock(CCriticalSection& section) : m_section(section) { m_section.Enter(); }
    ~CLock() { m_section.Leave(); }
    // A copy would call Leave twice for one Enter.
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

private:
    CCriticalSection& m_section;
};
