// CNameSpace: the counted name of one loaded scene file, shared by every node loaded from it.
#pragma once

#include "engine/app/RefCount.h"
#include "engine/core/String.h"

class CNameSpace : public qex::CRefCount {
public:
    explicit CNameSpace(const char* name) : m_strName(name) {}

    // The name a scene file's path gives: from the later of the last '/' and the last
    // '\' (keeping that separator) when one comes after the first character, else the
    // whole path; then everything from the last '.' on is cut off. "gfx/tree6.tkml"
    // gives "/tree6".
    static CString NameFromPath(const char* path);

    CString m_strName;
};
