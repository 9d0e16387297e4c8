// tkml::CTKMLDocument: a markup file's tag tree, with the registry of tag prototypes.
#include "engine/markup/Document.h"

#include "engine/error/Error.h"
#include "engine/markup/NameMatch.h"
#include "engine/markup/TagClasses.h"
#include "base/WholeFile.h"
#include "win32/Files.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace tkml {

namespace {

struct CFileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// Points the parser at a buffer for one parse and away from it afterwards, also when
// the parse raises.
class CParserBuffer {
public:
    CParserBuffer(CTKMLParser& parser, const char* begin, const char* end) : m_parser(parser) { m_parser.SetBuffer(begin, end); }
    ~CParserBuffer() { m_parser.SetBuffer(nullptr, nullptr); }
    CParserBuffer(const CParserBuffer&) = delete;
    CParserBuffer& operator=(const CParserBuffer&) = delete;

private:
    CTKMLParser& m_parser;
};

} // namespace

CTKMLDocument::CTKMLDocument() : m_parser(this)
{
    RegisterPrototype(tkml::GetTKMLPrototype());
    // The process-wide prototype, not this document's accessor of the same name.
    m_pUnregistered = tkml::GetUnregisteredPrototype();
}

CTKMLDocument::~CTKMLDocument()
{
    ReleaseRoot();
}

CTag* CTKMLDocument::FindPrototype(const char* typeName) const
{
    const char* wanted = typeName ? typeName : "";
    for (CTag* prototype : m_prototypes) {
        if (NamesEqual(prototype->GetTypeName(), wanted))
            return prototype;
    }
    return nullptr;
}

void CTKMLDocument::ReleaseRoot()
{
    delete m_pRoot;
    m_pRoot = nullptr;
}

CTag* CTKMLDocument::CreateTag(const char* typeName, CTag* parent)
{
    CTag* prototype = FindPrototype(typeName);
    const bool fallback = !prototype;
    if (fallback)
        prototype = m_pUnregistered;
    if (!prototype)
        return nullptr;
    CTag* tag = prototype->Create();
    if (fallback)
        tag->SetTypeName(typeName);
    tag->SetDocument(this);
    if (m_pRoot && parent) {
        parent->AddChild(tag);
    } else {
        // A later top-level tag replaces the root; the document owns the old tree, so
        // it goes now rather than leaking (nothing else refers to it once replaced).
        delete m_pRoot;
        m_pRoot = tag;
    }
    return tag;
}

bool CTKMLDocument::Load(const char* path, CTag* parent)
{
    std::unique_ptr<FILE, CFileCloser> file(Win32Fopen(path, "rb"));
    if (m_pRoot && !parent)
        ReleaseRoot();
    if (!file)
        return false;

    // A directory opens on Linux but not on Windows: treat it as a file that does not
    // open. Sizes beyond 32 bits cannot be read, as with GetFileSize.
    std::vector<std::uint8_t> bytes;
    const base::WholeFileStatus status = base::ReadWholeStream(file.get(), 0xFFFFFFFFu, bytes);
    if (status == base::WholeFileStatus::ReadError)
        qex::RaiseError("VERIFY(ReadFile((HANDLE)hFile, buf, s, &read, NULL)==TRUE) failed.");
    if (status != base::WholeFileStatus::Ok)
        return false;

    static const char kEmpty = 0;
    const char* text = bytes.empty() ? &kEmpty : reinterpret_cast<const char*>(bytes.data());
    CParserBuffer scope(m_parser, text, text + bytes.size());
    return m_parser.Parse(parent);
}

bool CTKMLDocument::LoadFromMemory(const void* data, std::size_t size, CTag* parent)
{
    if (m_pRoot && !parent)
        ReleaseRoot();
    const char* begin = static_cast<const char*>(data);
    CParserBuffer scope(m_parser, begin, begin + (begin ? size : 0));
    return m_parser.Parse(parent);
}

} // namespace tkml
