// tkml::CParameter and tkml::CParameters: an ordered set of named variant values.
#include "engine/markup/Parameters.h"

#include "engine/markup/NameMatch.h"

namespace tkml {

// Holds the parameters in one list that both lookups scan from the front, so the first match wins.
// SetParameter stores the value before it calls the virtual OnParameter, so an override such as
// CTag's can bind to the finished entry.
void CParameters::SetCompaction(bool compact)
{
    m_bCompact = compact;
    std::uint32_t flags = m_params.GetFlags() & ~CPtrArray<CParameter>::COMPACT_AFTER_CHANGE;
    if (compact)
        flags |= CPtrArray<CParameter>::COMPACT_AFTER_CHANGE;
    m_params.SetFlags(flags);
}

CVariant* CParameters::FindParameter(const char* name) const
{
    const char* wanted = name ? name : "";
    for (int i = 0; i < m_params.GetCount(); ++i) {
        CParameter* parameter = m_params.Get(i);
        if (parameter && NamesEqual(parameter->m_strName, wanted))
            return &parameter->m_value;
    }
    return nullptr;
}

void CParameters::SetParameter(const char* name, const CVariant& value)
{
    const char* wanted = name ? name : "";
    CParameter* found = nullptr;
    for (int i = 0; i < m_params.GetCount() && !found; ++i) {
        CParameter* parameter = m_params.Get(i);
        if (parameter && NamesEqual(parameter->m_strName, wanted))
            found = parameter;
    }
    if (!found) {
        found = new CParameter(wanted);
        m_params.Add(found);
    }
    // Assigned in place: a binding that already holds the address of this value then shows the new
    // one too.
    found->m_value = value;
    OnParameter(found);
}

} // namespace tkml
