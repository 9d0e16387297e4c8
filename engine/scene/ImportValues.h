// Reading one parameter of a scene tag with its fixed type; a missing parameter reads as
// zero, false or the empty text.
#pragma once

#include "engine/core/String.h"

#include <cstdint>

namespace tkml {
class CTag;
}

namespace sceneimport {

float ReadFloat(const tkml::CTag& tag, const char* name);
std::int32_t ReadInt(const tkml::CTag& tag, const char* name);
std::uint32_t ReadUInt(const tkml::CTag& tag, const char* name);
bool ReadBool(const tkml::CTag& tag, const char* name);
CString ReadString(const tkml::CTag& tag, const char* name);
bool HasParameter(const tkml::CTag& tag, const char* name);
// The AsText of the tag's id (the markup's default id when the tag has none).
CString ReadId(const tkml::CTag& tag);

// Tag type names compare exactly, letter case included.
bool IsTag(const tkml::CTag& tag, const char* typeName);

} // namespace sceneimport
