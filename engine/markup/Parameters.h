// tkml::CParameter and tkml::CParameters: an ordered set of named variant values.
//
// Names match without regard to ASCII letter case; a name keeps the spelling and the
// position of its first arrival, and a later value replaces the earlier one.
#pragma once

#include "engine/app/PtrArray.h"
#include "engine/markup/Variant.h"

#include <string>

namespace tkml {

class CParameter {
public:
    CParameter(const char* name) : m_strName(name ? name : "") {}

    std::string m_strName;
    CVariant m_value;
};

class CParameters {
public:
    CParameters() : m_params(CPtrArray<CParameter>::KEEP_ORDER_ON_REMOVE) {}
    virtual ~CParameters() = default;
    CParameters(const CParameters&) = delete;
    CParameters& operator=(const CParameters&) = delete;

    // Called after a parameter was set; true when the object made use of it.
    virtual bool OnParameter(CParameter* parameter) { return false; }

    // Sets (or adds) the parameter and calls OnParameter for it.
    void SetParameter(const char* name, const CVariant& value);
    // The value of the first parameter of that name, or null.
    CVariant* FindParameter(const char* name) const;

    int GetParameterCount() const { return m_params.GetCount(); }
    CParameter* GetParameter(int index) const { return m_params.Get(index); }

    // When set, the list is compacted after every addition.
    void SetCompaction(bool compact);
    bool GetCompaction() const { return m_bCompact; }

private:
    CPtrArray<CParameter> m_params;
    bool m_bCompact = false;
};

} // namespace tkml
