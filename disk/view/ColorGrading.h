// The colour grading of the 3D view: two per-song colours that brighten the picture by
// (1 + A) and darken it by (1 - B), faded over 1.5 seconds at every song change.
#pragma once

#include <cstdint>

class CDirect3D;

// The fade's length: t = min((now - start) x FADE_RATE, 1).
constexpr float FADE_RATE = 0.00066666666f;

// One step of the fade: each of red, green and blue becomes from + trunc(t x (target -
// from)); alpha keeps the value of `current`.
std::uint32_t FadeColor(std::uint32_t current, std::uint32_t from, std::uint32_t target, float t);

// Grades the whole w x h view: a quad in colour A blended as pixel + pixel x A, then one in
// colour B blended as pixel - pixel x B, without texture and without depth test. Every
// state goes through the device's stacks and is restored afterwards.
void DrawGrading(CDirect3D& d3d, std::uint32_t colorA, std::uint32_t colorB, int w, int h);
