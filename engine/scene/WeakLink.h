// qex::CLifeline and qex::CWeakLink: raw back pointers that read null once their object is gone.
//
// The scene graph keeps several uncounted pointers (a node's scene, the scene's camera, a
// mesh's bone nodes). Counting them would make cycles; leaving them bare would let them
// dangle when the object they name dies first. The object owns a lifeline; holders keep
// weak links to it, and the lifeline's destructor cuts every link at once.
#pragma once

#include <memory>

namespace qex {

template <class T>
class CLifeline {
public:
    explicit CLifeline(T* object) : m_spCell(std::make_shared<T*>(object)) {}
    ~CLifeline() { Cut(); }
    CLifeline(const CLifeline&) = delete;
    CLifeline& operator=(const CLifeline&) = delete;

    // Every link made from this lifeline reads null from now on.
    void Cut() { *m_spCell = nullptr; }

    const std::shared_ptr<T*>& GetCell() const { return m_spCell; }

private:
    std::shared_ptr<T*> m_spCell;
};

template <class T>
class CWeakLink {
public:
    CWeakLink() = default;
    CWeakLink(const CLifeline<T>& lifeline) : m_spCell(lifeline.GetCell()) {}

    // The object, or null when there is none or it has died.
    T* Get() const { return m_spCell ? *m_spCell : nullptr; }
    void Reset() { m_spCell.reset(); }

private:
    std::shared_ptr<T*> m_spCell;
};

} // namespace qex
