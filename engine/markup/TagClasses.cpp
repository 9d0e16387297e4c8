// The engine's own tag classes and their process-wide prototypes.
#include "engine/markup/TagClasses.h"

namespace tkml {

CTKML::CTKML()
{
    SetTypeName("tkml");
    ResetGroup();
}

CUnregistered::CUnregistered()
{
    SetTypeName("unregistered");
    ResetGroup();
}

CTKMLTag::CTKMLTag()
{
    SetTypeName("tkmltag");
    ResetGroup();
}

CTKML* GetTKMLPrototype()
{
    static CTKML prototype;
    return &prototype;
}

CUnregistered* GetUnregisteredPrototype()
{
    static CUnregistered prototype;
    return &prototype;
}

CTKMLTag* GetTKMLTagPrototype()
{
    static CTKMLTag prototype;
    return &prototype;
}

namespace {

// Creates the prototypes during start-up, as every other process-wide object is.
struct CPrototypeStartup {
    CPrototypeStartup()
    {
        GetTKMLPrototype();
        GetUnregisteredPrototype();
        GetTKMLTagPrototype();
    }
} g_prototypeStartup;

} // namespace

} // namespace tkml
