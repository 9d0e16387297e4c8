// Node import: what every node reads from its tag of a scene file (name, children, target,
// keyframe tracks, transforms, materials and their textures).
#include "engine/scene/SceneNode.h"

#include "engine/markup/NameMatch.h"
#include "engine/markup/Tag.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/ImportValues.h"
#include "engine/scene/KeyImport.h"
#include "engine/scene/LightNode.h"
#include "engine/scene/MatrixImport.h"
#include "engine/scene/MeshNode.h"
#include "engine/scene/Scene.h"

using namespace sceneimport;

// Builds a node and everything below it from markup. Load walks the tag's children in file order
// and hands each to a helper, which fills this node's tracks, transforms, materials and texture
// slots. LoadChildren and LoadTarget create further nodes and call Load on them in turn, so the
// import runs depth first and CSceneNode::Load files a node only after the nodes below it. The
// scene has to be set before the tags are read, so that GetScene and GetDevice work during the
// import.
void CSceneNode::Load(CScene* pScene, tkml::CTag* pTag)
{
    SetScene(pScene);
    if (pTag) {
        m_strName = ReadId(*pTag);
        for (std::size_t i = 0; i < pTag->GetChildren().size(); ++i) {
            tkml::CTag& tag = *pTag->GetChildren()[i];
            if (IsTag(tag, "children"))
                LoadChildren(pScene, tag);
            else if (IsTag(tag, "target"))
                LoadTarget(pScene, tag);
            else if (IsTag(tag, "animation"))
                LoadAnimation(tag);
            else if (IsTag(tag, "transformation"))
                LoadTransformation(tag);
            else if (IsTag(tag, "material"))
                LoadMaterial(tag);
        }
    }
    // The rest transform is copied before the scale track's value goes into the current transform,
    // so m_nodeTransform keeps the scale that "node-tm" gave.
    m_nodeTransform = m_currentTransform;
    if (m_scaleCtrl.IsAnimated()) {
        m_currentTransform.m_qScaleAxis = m_scaleCtrl.GetValue().qAxis;
        m_currentTransform.m_vScale = m_scaleCtrl.GetValue().vFactors;
    }
    UpdateTransform();
    if (pScene)
        pScene->AddNode(this);
}

void CSceneNode::LoadChildren(CScene* pScene, tkml::CTag& children)
{
    for (tkml::CTag* tag : children.GetChildren()) {
        CSceneNode* child;
        if (IsTag(*tag, "group"))
            child = new CSceneNode;
        else if (IsTag(*tag, "geomobject"))
            child = new CMeshNode;
        else if (IsTag(*tag, "light"))
            child = new CLightNode;
        else
            continue;
        // The holder takes over the one reference the node was created with, so the node is
        // released if Load throws before it reaches m_children.
        auto hold = qex::CRefPtr<CSceneNode>::Adopt(child);
        // Parent, time controller and name space come before Load: the child's own LoadChildren
        // hands them further down, and its UpdateTransform reads the parent.
        Adopt(child);
        child->SetTimeController(GetTimeController());
        if (GetNameSpace())
            child->SetNameSpace(GetNameSpace());
        child->Load(pScene, tag);
        m_children.push_back(std::move(hold));
    }
}

void CSceneNode::LoadTarget(CScene* pScene, tkml::CTag& target)
{
    auto node = qex::CRefPtr<CSceneNode>::Adopt(new CSceneNode);
    // The target gets a parent but does not enter m_children, so Prepare, ForEach and FindByName
    // do not reach it from here.
    Adopt(node.Get());
    node->SetTimeController(GetTimeController());
    node->Load(pScene, &target);
    SetTarget(node.Get());
}

void CSceneNode::LoadAnimation(tkml::CTag& animation)
{
    for (tkml::CTag* tag : animation.GetChildren()) {
        if (IsTag(*tag, "translation"))
            ImportVectorKey(*tag, m_positionCtrl, "x", "y", "z");
        else if (IsTag(*tag, "rotation"))
            ImportQuaternionKey(*tag, m_rotationCtrl);
        else if (IsTag(*tag, "scale"))
            ImportScaleKey(*tag, m_scaleCtrl);
    }
}

void CSceneNode::LoadTransformation(tkml::CTag& transformation)
{
    for (tkml::CTag* tag : transformation.GetChildren()) {
        if (!IsTag(*tag, "matrix"))
            continue;
        const CString id = ReadId(*tag);
        if (tkml::NamesEqual(id.c_str(), "node-tm")) {
            ImportMatrix(*tag, m_currentTransform);
            // The position and rotation tracks take the matrix's values. Scale goes the other way:
            // Load copies an animated scale track's value into the transform.
            m_positionCtrl.SetValue(m_currentTransform.m_vTranslation);
            m_rotationCtrl.SetValue(m_currentTransform.m_qRotation);
        } else if (tkml::NamesEqual(id.c_str(), "object-offset")) {
            ImportMatrix(*tag, m_objectOffset);
        }
    }
}

namespace {

D3DCOLORVALUE ReadColour(const tkml::CTag& tag)
{
    return D3DCOLORVALUE{ReadFloat(tag, "r"), ReadFloat(tag, "g"), ReadFloat(tag, "b"), 1.0f};
}

} // namespace

void CSceneNode::LoadMaterial(tkml::CTag& material)
{
    // The record is filled locally and appended once its tags are read. Textures go into the
    // node's slots instead, which its materials share: for two textures on one channel, the later
    // one stays.
    CMaterialRecord entry;
    D3DMATERIAL9& m = entry.material;
    for (tkml::CTag* tag : material.GetChildren()) {
        if (IsTag(*tag, "ambient")) {
            m.Ambient = ReadColour(*tag);
        } else if (IsTag(*tag, "diffuse")) {
            m.Diffuse = ReadColour(*tag);
        } else if (IsTag(*tag, "specular")) {
            m.Specular = ReadColour(*tag);
        } else if (IsTag(*tag, "self-illumination")) {
            if (HasParameter(*tag, "intensity")) {
                // One intensity makes a grey: 0.5 gives (0.5, 0.5, 0.5) with alpha 1.
                const float i = ReadFloat(*tag, "intensity");
                m.Emissive = D3DCOLORVALUE{i, i, i, 1.0f};
            } else {
                m.Emissive = ReadColour(*tag);
            }
        } else if (IsTag(*tag, "shininess-strength")) {
            // The file's strength is scaled by 100 to give the power, so 0.25 becomes 25.
            m.Power = ReadFloat(*tag, "value") * 100.0f;
        } else if (IsTag(*tag, "two-sided")) {
            if (ReadBool(*tag, "value"))
                entry.bTwoSided = 1;
        } else if (IsTag(*tag, "texture")) {
            LoadTexture(*tag, entry);
        }
    }
    m_materials.push_back(entry);
}

void CSceneNode::LoadTexture(tkml::CTag& texture, CMaterialRecord& entry)
{
    const std::uint32_t channel = ReadUInt(texture, "channel");
    // Channels 0 to 7 exist; a texture for any other is ignored.
    if (channel >= TEXTURE_SLOTS)
        return;
    const CString filename = ReadString(texture, "filename");
    // The holder takes over the reference that the cache returns, without adding one.
    auto loaded = qex::CRefPtr<CTexture>::Adopt(g_textureCache.Load(filename.c_str()));
    m_spTextures[channel] = loaded;
    // The mark belongs to this material's record, although the texture itself sits in a slot of
    // the node.
    if (channel == 6)
        entry.bChannel6 = 1;
}
