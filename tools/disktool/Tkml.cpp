// disktool tkml: prints markup trees and compiles text markup into compiled markup.
#include "tools/disktool/Command.h"

#include "engine/error/Error.h"
#include "engine/markup/CompiledWriter.h"
#include "engine/markup/Document.h"
#include "engine/markup/TreeDump.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// "error: " and the message with its line feeds written as \n, on standard output
// where the tree would have gone.
int PrintLoadError(const char* message)
{
    // A null message becomes an empty one, because building a std::string from null is undefined.
    std::string text = message ? message : "";
    std::string escaped;
    // With line feeds escaped, a message of several lines still takes up one line of output.
    for (char c : text) {
        if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    std::printf("error: %s\n", escaped.c_str());
    return 1;
}

// A load can fail by throwing or by returning false. Both ways end in PrintLoadError, so whoever
// reads standard output finds either a tree or one error line, and the status is 1 on failure.
int Dump(const char* path)
{
    tkml::CTKMLDocument document;
    bool loaded;
    try {
        loaded = document.Load(path, nullptr);
    } catch (const qex::CCommonError& error) {
        return PrintLoadError(error.m_strMessage.c_str());
    }
    if (!loaded) {
        std::string message = std::string("Cannot load ") + path + ".";
        return PrintLoadError(message.c_str());
    }
    std::fputs(tkml::DumpTree(document.GetRoot()).c_str(), stdout);
    return 0;
}

// Unlike Dump, this catches nothing: an engine error thrown while loading or saving passes up to
// main, which reports it on standard error with status 1.
int Compile(const char* in, const char* out)
{
    tkml::CTKMLDocument document;
    if (!document.Load(in, nullptr))
        return disktool::Fail("cannot load %s", in);
    // The root is dereferenced below, so a document without one has to stop here, before the save
    // is called.
    if (!document.GetRoot())
        return disktool::Fail("%s holds no tag to compile", in);
    tkml::SaveCompiledMarkup(*document.GetRoot(), out);
    return 0;
}

int RunTkml(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[0], "dump") == 0)
        return Dump(argv[1]);
    if (argc == 3 && std::strcmp(argv[0], "compile") == 0)
        return Compile(argv[1], argv[2]);
    return disktool::Usage("tkml");
}

const disktool::CommandRegistrar g_tkmlCommand({
    "tkml",
    "  disktool tkml dump FILE          print the tag tree of a markup file (text or compiled)\n"
    "  disktool tkml compile IN OUT     compile text markup IN into compiled markup OUT\n",
    RunTkml,
});

} // namespace
