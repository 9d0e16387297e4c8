// Float colour images for the generated textures, written as JPEG or PNG.
#include "tools/scenegen/Image.h"

#include "tools/artgen/Png.h"

#include <cstdio>
#include <cstdint>
#include <stdexcept>

#include <jpeglib.h>

namespace scenegen {

namespace {

// Shrinks, edge-fills and saves images held as float colour with straight alpha. Reduced and
// BleedIntoTransparent work on the float pixels; the two writers convert to bytes only at the end,
// through ToByte, which clamps to 0..1 and rounds to nearest, so 0.5 becomes 128.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(Clamp01(v) * 255.0f + 0.5f); }

} // namespace

// Averages blocks of factor by factor pixels, weighting colour by alpha so that clear pixels do
// not tint the edges. With factor 2, one opaque red pixel and three clear ones give pure red at
// alpha 0.25. The factor must be at least 1; columns and rows left over by the division are
// dropped.
CImage CImage::Reduced(int factor) const
{
    CImage out(m_width / factor, m_height / factor);
    const float n = static_cast<float>(factor * factor);
    for (int y = 0; y < out.m_height; ++y)
        for (int x = 0; x < out.m_width; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < factor; ++j)
                for (int i = 0; i < factor; ++i) {
                    const Rgba& p = At(x * factor + i, y * factor + j);
                    r += p.r * p.a;
                    g += p.g * p.a;
                    b += p.b * p.a;
                    a += p.a;
                }
            Rgba& o = out.At(x, y);
            if (a > 0) {
                o = {r / a, g / a, b / a, a / n};
            } else {
                o = {0, 0, 0, 0};
            }
        }
    return out;
}

void CImage::BleedIntoTransparent(int passes)
{
    for (int pass = 0; pass < passes; ++pass) {
        // Results go to a copy while neighbours are read from the old pixels, so a pass spreads
        // colour by one pixel whatever the scan order.
        std::vector<Rgba> next = m_pixels;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                if (At(x, y).a > 0.02f)
                    continue;
                float r = 0, g = 0, b = 0, w = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= m_width || ny >= m_height)
                            continue;
                        const Rgba& p = At(nx, ny);
                        // A clear neighbour counts once an earlier pass has given it colour, which
                        // lets the fill move outward. Clear black ones are left out, as they would
                        // darken the average.
                        if (p.a > 0.02f || p.r + p.g + p.b > 0) {
                            r += p.r;
                            g += p.g;
                            b += p.b;
                            w += 1;
                        }
                    }
                if (w > 0)
                    next[static_cast<std::size_t>(y) * m_width + x] = {r / w, g / w, b / w, At(x, y).a};
            }
        m_pixels.swap(next);
    }
}

void CImage::WriteJpeg(const std::string& path, int quality) const
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(m_width);
    cinfo.image_height = static_cast<JDIMENSION>(m_height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also choose the sampling
    // factors, so the loop below must follow them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Full-resolution chroma: the sky box's faces must meet without a colour step.
    for (int c = 0; c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(m_width) * 3);
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            const Rgba& p = At(x, y);
            row[x * 3 + 0] = ToByte(p.r);
            row[x * 3 + 1] = ToByte(p.g);
            row[x * 3 + 2] = ToByte(p.b);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The error flag is read while the stream is still open. fclose flushes the last bytes and can
    // fail itself, so its result counts too.
    const bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || failed)
        throw std::runtime_error("cannot write " + path);
}

void CImage::WritePng(const std::string& path) const
{
    artgen::RgbaImage image;
    image.width = m_width;
    image.height = m_height;
    image.pixels.resize(static_cast<std::size_t>(m_width) * m_height * 4);
    for (std::size_t i = 0; i < m_pixels.size(); ++i) {
        image.pixels[i * 4 + 0] = ToByte(m_pixels[i].r);
        image.pixels[i * 4 + 1] = ToByte(m_pixels[i].g);
        image.pixels[i * 4 + 2] = ToByte(m_pixels[i].b);
        image.pixels[i * 4 + 3] = ToByte(m_pixels[i].a);
    }
    artgen::WritePng(path, image);
}

} // namespace scenegen
