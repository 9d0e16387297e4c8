// tkml::CTag: one node of a markup tree: type name, parameters, children and hooks.
#include "engine/markup/Tag.h"

#include "engine/markup/NameMatch.h"

#include <algorithm>
#include <utility>

namespace tkml {

namespace {

// Links tags into a tree and passes open, close and destroy notices from a tag to its direct
// parent. AddChild makes the links in both directions and the destructor undoes them. Parameters
// set through the base class arrive in OnParameter, which points the name, id and group bindings
// at the stored values.
CVariant IntValue(std::int32_t value)
{
    CVariant variant;
    variant.SetInt(value);
    return variant;
}

} // namespace

CTag::CTag() : m_name(CVariant("", 0)), m_id(CVariant("Undefined", 0)), m_group(IntValue(-1))
{
    SetCompaction(true);
}

CTag::~CTag()
{
    // The parent is told while this tag is still in its child list, but the derived part of the
    // tag is already destroyed.
    if (m_pParent)
        m_pParent->OnChildDestroy(this);
    // Each child unlinks itself from m_children while it is destroyed.
    std::vector<CTag*> children = m_children;
    for (CTag* child : children)
        delete child;
    if (m_pParent) {
        auto& siblings = m_pParent->m_children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    }
}

bool CTag::OnParameter(CParameter* parameter)
{
    const std::string& name = parameter->m_strName;
    CParamBinding* binding = nullptr;
    if (NamesEqual(name, "group"))
        binding = &m_group;
    else if (NamesEqual(name, "id"))
        binding = &m_id;
    else if (NamesEqual(name, "name"))
        binding = &m_name;
    if (!binding)
        return false;
    binding->Bind(&parameter->m_value);
    return true;
}

void CTag::OnClose()
{
    if (m_pParent)
        m_pParent->OnChildClose(this);
}

void CTag::OnOpen()
{
    if (m_pParent)
        m_pParent->OnChildOpen(this);
}

int CTag::ResetGroup()
{
    // Writes to whatever the binding shows: its default at first, the parameter's own value once
    // "group" has arrived.
    m_group.Ensure().SetInt(-1);
    return -1;
}

void CTag::AddChild(CTag* child)
{
    m_children.push_back(child);
    child->m_pParent = this;
}

CTag* CTag::FindChild(const char* typeName) const
{
    const std::string_view wanted = typeName ? typeName : "";
    // An explicit stack keeps the search off the call stack for any depth.
    std::vector<std::pair<const CTag*, std::size_t>> stack;
    stack.emplace_back(this, 0);
    while (!stack.empty()) {
        auto& [tag, next] = stack.back();
        if (next >= tag->m_children.size()) {
            stack.pop_back();
            continue;
        }
        // The position moves on before the push below, which may reallocate the stack and leave
        // tag and next dangling.
        CTag* child = tag->m_children[next++];
        if (NamesEqual(child->m_strTypeName, wanted))
            return child;
        stack.emplace_back(child, 0);
    }
    return nullptr;
}

int CTag::GetDepth() const
{
    int depth = 0;
    for (const CTag* tag = m_pParent; tag; tag = tag->m_pParent)
        ++depth;
    return depth;
}

} // namespace tkml
