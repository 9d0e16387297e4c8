// tkml::CTKMLDocument: a markup file's tag tree, with the registry of tag prototypes.
//
// Tag classes are chosen by type name (ignoring ASCII case) from the registered
// prototypes; other names get a copy of the fallback prototype carrying the name as
// written. The document owns its root tree, never the prototypes.
#pragma once

#include "engine/markup/Parser.h"
#include "engine/markup/Tag.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tkml {

// Events passed to OnTagEvent while a tree is read.
enum TagEvent : std::uint32_t {
    TAG_EVENT_CLOSED = 0,
    TAG_EVENT_OPENED = 1,
    TAG_EVENT_PARAMETERS_DONE = 2,
};

class CTKMLDocument {
public:
    CTKMLDocument();
    virtual ~CTKMLDocument();
    CTKMLDocument(const CTKMLDocument&) = delete;
    CTKMLDocument& operator=(const CTKMLDocument&) = delete;

    // Called around each tag read: parameters done (2), opened (1), closed (0). The
    // extra arguments are always 0; the result is not used.
    virtual std::int32_t OnTagEvent(CTag* tag, std::uint32_t event, std::uint32_t arg1, std::uint32_t arg2) { return 0; }

    void RegisterPrototype(CTag* prototype) { m_prototypes.push_back(prototype); }
    CTag* FindPrototype(const char* typeName) const;
    void SetUnregisteredPrototype(CTag* prototype) { m_pUnregistered = prototype; }
    CTag* GetUnregisteredPrototype() const { return m_pUnregistered; }

    CTag* GetRoot() const { return m_pRoot; }
    void ReleaseRoot();

    // Reads a markup file (text or compiled) by its plain path. Without a parent the
    // file's top-level tag replaces the root; with one it is added under that parent
    // (or becomes the root when there is none yet). False when the file cannot be
    // opened, sized, held in memory or read in full; engine errors propagate.
    bool Load(const char* path, CTag* parent);
    // Load from bytes in memory instead of a file.
    bool LoadFromMemory(const void* data, std::size_t size, CTag* parent);

    // Creates and attaches a tag for a type name read by a parser; null when no
    // prototype (not even a fallback) serves the name.
    CTag* CreateTag(const char* typeName, CTag* parent);

    CTKMLParser& GetParser() { return m_parser; }

private:
    CTKMLParser m_parser;
    CTag* m_pRoot = nullptr;
    CTag* m_pUnregistered = nullptr;
    std::vector<CTag*> m_prototypes;
};

} // namespace tkml
