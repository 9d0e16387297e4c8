// tkml::CParamBinding: how a tag exposes a well-known parameter before and after it arrives.
//
// Until the parameter arrives the binding shows its own default value; once it arrives
// the binding shows the parameter's value (which lives as long as the tag) and the
// default is dropped.
#pragma once

#include "engine/markup/Variant.h"

namespace tkml {

class CParamBinding {
public:
    explicit CParamBinding(const CVariant& defaultValue) : m_pDefault(new CVariant(defaultValue)) { m_pValue = m_pDefault; }
    ~CParamBinding() { delete m_pDefault; }
    CParamBinding(const CParamBinding&) = delete;
    CParamBinding& operator=(const CParamBinding&) = delete;

    // The current value; never null.
    CVariant* Get() const { return m_pValue; }
    // Shows `value` from now on and drops the owned default.
    void Bind(CVariant* value)
    {
        if (m_pDefault != value) {
            delete m_pDefault;
            m_pDefault = nullptr;
        }
        m_pValue = value;
    }
    // The current value, creating an owned empty one if there is none.
    CVariant& Ensure()
    {
        if (!m_pValue) {
            m_pDefault = new CVariant();
            m_pValue = m_pDefault;
        }
        return *m_pValue;
    }

private:
    CVariant* m_pValue = nullptr;
    CVariant* m_pDefault = nullptr;
};

} // namespace tkml
