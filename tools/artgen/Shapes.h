// Hand-drawn looking shapes: wobbly outlines, anti-aliased polygon fills, inked strokes
// of varying width, hatching.
#pragma once

#include "tools/artgen/Canvas.h"

#include <cstdint>
#include <vector>

namespace artgen {

struct Pt {
    float x = 0, y = 0;
};
using Path = std::vector<Pt>;

Path Ellipse(float cx, float cy, float rx, float ry);
// |x/rx|^e + |y/ry|^e = 1: a rounded box for e around 4, an ellipse for e = 2.
Path SuperEllipse(float cx, float cy, float rx, float ry, float exponent);
Path RoundRect(float left, float top, float right, float bottom, float radius);
// Catmull-Rom curve through control points, closed or open.
Path Smooth(const Path& controls, bool closed, int stepsPerSegment = 8);
// Points every `step` pixels along the path.
Path Resample(const Path& path, float step, bool closed);
// Moves every point along the path's normal by smooth noise of the given amplitude:
// the slight unsteadiness of a hand-drawn outline.
Path Wobble(const Path& path, float amplitude, float wavelength, std::uint32_t seed, bool closed);
Path Translate(const Path& path, float dx, float dy);

// Fills a closed polygon (non-zero winding) with exact horizontal and 5x vertical
// anti-aliasing, merged into the coverage by maximum.
void FillPolygon(CCoverage& coverage, const Path& polygon);

struct StrokeStyle {
    float width = 1.5f;
    float widthJitter = 0.3f; // relative variation of the width along the stroke
    float jitter = 0.4f;      // sideways wander of the pen, pixels
    float taper = 0.5f;       // 0: blunt ends, 1: ends taper to a point
    std::uint32_t seed = 1;
};

// An inked line along the path: a chain of capsules whose radius varies smoothly.
void StrokePath(CCoverage& coverage, const Path& path, const StrokeStyle& style, bool closed);
void StrokeLine(CCoverage& coverage, Pt a, Pt b, const StrokeStyle& style);

// Parallel broken pen lines at an angle (degrees) over the region's bounding box,
// clipped by the region: shading by hatching.
void Hatch(CCoverage& out, const CCoverage& region, float angleDegrees, float spacing, float width, std::uint32_t seed);

} // namespace artgen
