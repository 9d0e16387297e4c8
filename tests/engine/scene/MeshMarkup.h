// Mesh markup for tests and benchmarks: arrays encoded as mesh text, and "mesh" tags
// written from plain vertex, face, texture, colour, material and skin lists.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace meshtest {

// The shortest text that decodes to `bytes` (values 0 to 63 only).
inline std::string EncodeMeshText(const std::vector<std::uint8_t>& bytes)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%";
    std::string text;
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (std::uint8_t byte : bytes) {
        accumulator |= static_cast<std::uint32_t>(byte) << bits;
        bits += 8;
        while (bits >= 6) {
            text += alphabet[accumulator & 63u];
            accumulator >>= 6;
            bits -= 6;
        }
    }
    if (bits > 0)
        text += alphabet[accumulator & 63u];
    return text;
}

// Little-endian values appended to a byte array.
class CBytes {
public:
    CBytes& U32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    CBytes& U16(std::uint16_t v)
    {
        m_bytes.push_back(static_cast<std::uint8_t>(v));
        m_bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
    CBytes& F32(float f)
    {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    const std::vector<std::uint8_t>& Get() const { return m_bytes; }
    std::string Text() const { return EncodeMeshText(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

struct CVec3 {
    float x, y, z;
};

// A face as the file writes it: corners a, b, c and the smoothing-group bits.
struct CFace {
    std::uint32_t a, b, c, groups;
};

struct CInfluence {
    std::string bone;
    float weight;
};

// The arrays of one "mesh" tag; empty lists write no tag.
struct CMeshSource {
    std::vector<CVec3> vertices;
    std::vector<CFace> faces;
    std::map<unsigned, std::vector<CVec3>> uvVertices;             // by channel
    std::map<unsigned, std::vector<std::vector<std::uint32_t>>> uvFaces;  // by channel: t0 t1 t2
    std::vector<std::vector<float>> colors;                         // r g b a
    std::vector<std::uint16_t> materials;
    std::map<unsigned, std::vector<CInfluence>> skin;               // by vertex index
    bool bSkin = false;

    static std::string Data(const std::string& name, const std::string& text, const std::string& attributes = "")
    {
        return "<" + name + attributes + ">" + text + "</" + name + ">";
    }

    // The "mesh" tag's inner tags, in the order files use.
    std::string Body() const
    {
        std::string out;
        if (!vertices.empty()) {
            CBytes b;
            for (const CVec3& v : vertices)
                b.F32(v.x).F32(v.y).F32(v.z);
            out += Data("vertices", b.Text());
        }
        for (const auto& [channel, list] : uvVertices) {
            CBytes b;
            for (const CVec3& v : list)
                b.F32(v.x).F32(v.y).F32(v.z);
            out += Data("uv-vertices", b.Text(), " channel=" + std::to_string(channel));
        }
        for (const auto& [channel, list] : uvFaces) {
            CBytes b;
            for (const auto& t : list)
                b.U32(t.at(0)).U32(t.at(1)).U32(t.at(2));
            out += Data("uv-faces", b.Text(), " channel=" + std::to_string(channel));
        }
        if (!colors.empty()) {
            CBytes b;
            for (const auto& c : colors) {
                for (float f : c)
                    b.F32(f);
            }
            out += Data("vertex-colors", b.Text());
        }
        if (!faces.empty()) {
            CBytes b;
            for (const CFace& f : faces)
                b.U32(f.a).U32(f.b).U32(f.c).U32(f.groups);
            out += Data("faces", b.Text());
        }
        if (!materials.empty()) {
            CBytes b;
            for (std::uint16_t m : materials)
                b.U16(m);
            out += Data("mat-ids", b.Text());
        }
        if (bSkin || !skin.empty()) {
            out += "<skin>";
            for (const auto& [vertex, influences] : skin) {
                out += "<vertex id=" + std::to_string(vertex) + ">";
                for (const CInfluence& i : influences)
                    out += "<bone id=" + i.bone + " weight=" + std::to_string(i.weight) + "/>";
                out += "</vertex>";
            }
            out += "</skin>";
        }
        return out;
    }

    std::string MeshTag(const std::string& id) const { return "<mesh id=" + id + ">" + Body() + "</mesh>"; }
};

// A whole scene file around mesh tags (and any node tags) in the scene's "children".
inline std::string SceneFile(const std::string& children)
{
    return "<tkml><scene id=Scene><children>" + children + "</children></scene></tkml>";
}

} // namespace meshtest
