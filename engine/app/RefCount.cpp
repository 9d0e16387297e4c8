// qex::CRefCount: the base of every shared engine object.
#include "engine/app/RefCount.h"

#include "engine/error/Error.h"

namespace qex {

CRefCount::~CRefCount() noexcept(false)
{
    if (m_nRefCount > 0)
        RaiseError("Reference count did not reach 0");
}

int CRefCount::Release()
{
    int count = --m_nRefCount;
    if (count == 0)
        delete this;
    return count;
}

} // namespace qex
