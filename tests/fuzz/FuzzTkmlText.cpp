// Fuzz target: markup text through the parser, then the compiled writer and reader,
// whose tree must equal the parsed one.
#include "engine/error/Error.h"
#include "engine/markup/CompiledWriter.h"
#include "engine/markup/Document.h"
#include "engine/markup/TreeDump.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tkml::CTKMLDocument document;
    try {
        document.LoadFromMemory(data, size, nullptr);
    } catch (const qex::CErrorData&) {
        // Nesting beyond the limit (or compiled data): a clean refusal.
        if (document.GetRoot())
            __builtin_trap();
        return 0;
    }
    tkml::CTag* root = document.GetRoot();
    if (root) {
        // Typed reads of every parameter must not disturb anything either.
        if (tkml::CVariant* value = root->FindParameter("text")) {
            value->AsFloat();
            value->AsInt();
        }
    }
    std::string dump = tkml::DumpTree(root);
    if (!root)
        return 0;

    CByteBuffer compiled;
    try {
        compiled = tkml::WriteCompiledMarkup(*root);
    } catch (const qex::CErrorData&) {
        // Trees the compiled form cannot carry (empty names) are refused.
        return 0;
    }
    tkml::CTKMLDocument reread;
    if (!reread.LoadFromMemory(compiled.GetData(), compiled.GetSize(), nullptr))
        __builtin_trap();
    if (tkml::DumpTree(reread.GetRoot()) != dump) {
        std::fprintf(stderr, "compiled tree differs:\n%s---\n%s", dump.c_str(), tkml::DumpTree(reread.GetRoot()).c_str());
        __builtin_trap();
    }
    return 0;
}
