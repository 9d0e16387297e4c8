// Reading one parameter of a scene tag with its fixed type.
#include "engine/scene/ImportValues.h"

#include "engine/markup/Tag.h"

namespace sceneimport {

// Looks up one parameter of a tag by name and converts it to the type the caller asks for.
// FindParameter gives null for a missing parameter, and the typed readers test for that before
// converting. A number written as 0 and a missing one therefore read alike; HasParameter tells
// them apart.
float ReadFloat(const tkml::CTag& tag, const char* name)
{
    tkml::CVariant* value = tag.FindParameter(name);
    return value ? value->AsFloat() : 0.0f;
}

std::int32_t ReadInt(const tkml::CTag& tag, const char* name)
{
    tkml::CVariant* value = tag.FindParameter(name);
    return value ? value->AsInt() : 0;
}

std::uint32_t ReadUInt(const tkml::CTag& tag, const char* name)
{
    tkml::CVariant* value = tag.FindParameter(name);
    return value ? value->AsUInt() : 0u;
}

bool ReadBool(const tkml::CTag& tag, const char* name)
{
    tkml::CVariant* value = tag.FindParameter(name);
    return value ? value->AsBool() : false;
}

CString ReadString(const tkml::CTag& tag, const char* name)
{
    tkml::CVariant* value = tag.FindParameter(name);
    return value ? value->AsString() : CString("");
}

bool HasParameter(const tkml::CTag& tag, const char* name)
{
    return tag.FindParameter(name) != nullptr;
}

CString ReadId(const tkml::CTag& tag)
{
    // A null AsText is replaced before the CString is built from it.
    const char* text = tag.GetId()->AsText();
    return CString(text ? text : "");
}

bool IsTag(const tkml::CTag& tag, const char* typeName)
{
    return tag.GetTypeName() == typeName;
}

} // namespace sceneimport
