// tkml::DumpTree: a markup tree as text, one line per tag, for tools and tests.
#include "engine/markup/TreeDump.h"

#include "engine/markup/Tag.h"

#include <utility>
#include <vector>

namespace tkml {

// Writes a tag tree as indented text, looping over a stack of tags paired with their depths.
// DumpTree sends each parameter value through EscapeDumpText, so that line feeds and quotes in a
// value cannot break the one-line form. A null text escapes to an empty string.
std::string EscapeDumpText(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        switch (*p) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += *p; break;
        }
    }
    return out;
}

std::string DumpTree(CTag* root)
{
    if (!root)
        return "(empty)\n";
    std::string out;
    // An explicit stack, so that any depth dumps without deep recursion.
    std::vector<std::pair<CTag*, int>> stack;
    stack.emplace_back(root, 0);
    while (!stack.empty()) {
        // Copied rather than bound by reference, because pop_back destroys the entry.
        auto [tag, depth] = stack.back();
        stack.pop_back();
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
        out += tag->GetTypeName();
        for (int i = 0; i < tag->GetParameterCount(); ++i) {
            CParameter* parameter = tag->GetParameter(i);
            if (!parameter)
                continue;
            out += ' ';
            out += parameter->m_strName;
            out += "=\"";
            out += EscapeDumpText(parameter->m_value.AsText());
            out += '"';
        }
        out += '\n';
        const auto& children = tag->GetChildren();
        // Pushed last to first, so the first child is popped next and its whole subtree is printed
        // before its siblings.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.emplace_back(*it, depth + 1);
    }
    return out;
}

} // namespace tkml
