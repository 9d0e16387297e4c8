// The engine's own tag classes and their process-wide prototypes.
//
// CTKML ("tkml") is registered in every document; CUnregistered ("unregistered") is the
// default fallback for names nobody registered; CTKMLTag ("tkmltag") is the fallback
// the scene loader installs. The prototypes live from first use to the end of the
// process and are never destroyed by a document.
#pragma once

#include "engine/markup/Tag.h"

namespace tkml {

class CTKML : public CTag {
public:
    CTKML();
    CTag* Create() const override { return new CTKML(); }
};

class CUnregistered : public CTag {
public:
    CUnregistered();
    CTag* Create() const override { return new CUnregistered(); }
};

class CTKMLTag : public CTag {
public:
    CTKMLTag();
    CTag* Create() const override { return new CTKMLTag(); }
};

CTKML* GetTKMLPrototype();
CUnregistered* GetUnregisteredPrototype();
CTKMLTag* GetTKMLTagPrototype();

} // namespace tkml
