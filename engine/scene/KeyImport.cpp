// Key import: vector, quaternion, scale and float keys.
#include "engine/scene/KeyImport.h"

#include "engine/markup/Tag.h"
#include "engine/scene/Controller.h"
#include "engine/scene/ImportValues.h"

#include <cstring>

using namespace sceneimport;

// Turns one tag into one key: the value parameters and "tick" fill a local key, and AddKey hands
// it to the track. Scale has no key type of its own, so its "type" picks one of two tracks and the
// quaternion or vector import does the rest.
void ImportVectorKey(tkml::CTag& tag, CVectorCtrl& track, const char* nameX, const char* nameY, const char* nameZ)
{
    CVectorKey key;
    // A component missing from the tag reads as 0, and the key is added all the same.
    key.vValue = D3DXVECTOR3(ReadFloat(tag, nameX), ReadFloat(tag, nameY), ReadFloat(tag, nameZ));
    key.dwTick = ReadUInt(tag, "tick");
    track.AddKey(key);
}

void ImportQuaternionKey(tkml::CTag& tag, CQuaternionCtrl& track)
{
    CQuaternionKey key;
    key.qValue = D3DXQUATERNION(ReadFloat(tag, "x"), ReadFloat(tag, "y"), ReadFloat(tag, "z"), ReadFloat(tag, "w"));
    key.dwTick = ReadUInt(tag, "tick");
    track.AddKey(key);
}

void ImportScaleKey(tkml::CTag& tag, CScaleCtrl& track)
{
    const CString type = ReadString(tag, "type");
    if (std::strcmp(type.c_str(), "axis") == 0)
        ImportQuaternionKey(tag, track.m_axis);
    else if (std::strcmp(type.c_str(), "factor") == 0)
        ImportVectorKey(tag, track.m_factors, "x", "y", "z");
}

void ImportFloatKey(tkml::CTag& tag, CFloatCtrl& track, const char* valueName)
{
    CFloatKey key;
    key.fValue = ReadFloat(tag, valueName);
    key.dwTick = ReadUInt(tag, "tick");
    track.AddKey(key);
}
