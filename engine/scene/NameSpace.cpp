// CNameSpace: the name a scene file's path gives.
#include "engine/scene/NameSpace.h"

#include <string_view>

// Trims the path at both ends. The dot is looked for only after the directories are gone, so
// "a.b/tree" gives "/tree" and not "a". A null path gives an empty name.
CString CNameSpace::NameFromPath(const char* path)
{
    std::string_view text = path ? path : "";
    const std::size_t separator = text.find_last_of("/\\");
    if (separator != std::string_view::npos && separator > 0)
        text.remove_prefix(separator);
    const std::size_t dot = text.rfind('.');
    if (dot != std::string_view::npos)
        text = text.substr(0, dot);
    CString name;
    name.Assign(text.data(), static_cast<int>(text.size()));
    return name;
}
