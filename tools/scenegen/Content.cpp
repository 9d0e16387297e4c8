// Writes the disk's whole 3D content into a gfx folder.
#include "tools/scenegen/Content.h"

#include "engine/markup/CompiledWriter.h"
#include "engine/markup/Document.h"
#include "tools/scenegen/Butterfly.h"
#include "tools/scenegen/SkyBox.h"
#include "tools/scenegen/Textures.h"
#include "tools/scenegen/Tree.h"
#include "tools/scenegen/TreeScene.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace scenegen {

namespace {

// Generates the scene markup, textures and sky faces and stores them under one folder.
// WriteContent makes the folders first, then sends the two markup texts through WriteMarkup, which
// writes them as text or parses them and saves the resulting tree. A failure in WriteMarkup
// throws, so files finished earlier stay on disk and the later ones are not written.
void WriteMarkup(const std::string& path, const std::string& text, bool asText)
{
    if (asText) {
        std::ofstream out(path, std::ios::binary);
        out << text;
        if (!out.good())
            throw std::runtime_error("cannot write " + path);
        return;
    }
    // Compiled markup loads without tokenising: the disk starts sooner.
    tkml::CTKMLDocument document;
    // Parsing also checks the generated text: a document without a root is refused here, before
    // the save below dereferences it.
    if (!document.LoadFromMemory(text.data(), text.size(), nullptr) || !document.GetRoot())
        throw std::runtime_error("the markup for " + path + " did not parse");
    tkml::SaveCompiledMarkup(*document.GetRoot(), path.c_str());
}

} // namespace

std::string TreeSceneText() { return TreeMarkup(MakeTree(CCrown::Make())); }

std::string ButterflySceneText() { return ButterflyMarkup(); }

void WriteContent(const std::string& gfxDir, const ContentOptions& options)
{
    // Creates gfxDir too, as the parent of blissish, and accepts folders that already exist.
    std::filesystem::create_directories(gfxDir + "/blissish");
    WriteMarkup(gfxDir + "/tree6.tkml", TreeSceneText(), options.textMarkup);
    WriteMarkup(gfxDir + "/butterfly.tkml", ButterflySceneText(), options.textMarkup);
    PaintBark().WriteJpeg(gfxDir + "/bark.jpg", 92);
    PaintLeafAtlas().WritePng(gfxDir + "/leaves.png");
    PaintGrass().WriteJpeg(gfxDir + "/grass.jpg", 92);
    PaintWing().WritePng(gfxDir + "/wing.png");
    WriteSkyBox(gfxDir + "/blissish", options.skySize);
}

} // namespace scenegen
