// tkml::CTag: one node of a markup tree: type name, parameters, children and hooks.
//
// Tags are owned by their parent (the root by its document). Destroying a tag destroys
// its subtree and unlinks it from its parent. The name, id and group parameters are
// exposed through bindings with the defaults "", "Undefined" and -1.
#pragma once

#include "engine/markup/ParamBinding.h"
#include "engine/markup/Parameters.h"

#include <string>
#include <vector>

namespace tkml {

class CTKMLDocument;

class CTag : public CParameters {
public:
    CTag();
    CTag(const CTag&) = delete;
    CTag& operator=(const CTag&) = delete;

    // Binds "name", "id" and "group" (any letter case) to their parameter values.
    bool OnParameter(CParameter* parameter) override;
    // Tells the parent that this tag is complete.
    virtual void OnClose();
    virtual void OnChildOpen(CTag* child) {}
    virtual void OnChildClose(CTag* child) {}
    virtual void OnChildDestroy(CTag* child) {}
    // Tells the parent that this tag's parameters are complete.
    virtual void OnOpen();
    // Sets the group value to -1 (creating it if needed) and returns -1.
    virtual int ResetGroup();
    ~CTag() override;
    // A new, empty tag of the same class.
    virtual CTag* Create() const = 0;
    // Appends `child` (taking ownership) and makes this tag its parent.
    virtual void AddChild(CTag* child);

    CVariant* GetName() const { return m_name.Get(); }
    CVariant* GetId() const { return m_id.Get(); }
    CVariant* GetGroup() const { return m_group.Get(); }

    const std::string& GetTypeName() const { return m_strTypeName; }
    void SetTypeName(const char* typeName) { m_strTypeName = typeName ? typeName : ""; }
    CTKMLDocument* GetDocument() const { return m_pDocument; }
    void SetDocument(CTKMLDocument* document) { m_pDocument = document; }
    const std::vector<CTag*>& GetChildren() const { return m_children; }
    CTag* GetParent() const { return m_pParent; }

    // Depth-first, pre-order search below this tag (not the tag itself) for a type name,
    // ignoring ASCII case; null when there is none.
    CTag* FindChild(const char* typeName) const;
    // Number of ancestors: 0 for a tag without a parent.
    int GetDepth() const;

private:
    CParamBinding m_name;
    CParamBinding m_id;
    CParamBinding m_group;
    std::string m_strTypeName;
    CTKMLDocument* m_pDocument = nullptr;
    std::vector<CTag*> m_children;
    CTag* m_pParent = nullptr;
};

} // namespace tkml
