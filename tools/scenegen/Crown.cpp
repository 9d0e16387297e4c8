// The tree's crown as rounded clumps of leaves, and their shadow.
#include "tools/scenegen/Crown.h"

#include "tools/artgen/Noise.h"
#include "tools/scenegen/Lighting.h"

#include <cmath>

namespace scenegen {

CCrown CCrown::Make()
{
    CCrown crown;
    artgen::CRng rng(0xC70A11ull);
    crown.m_limbs = 3;
    auto limbOf = [](float azimuth) {
        float a = std::fmod(azimuth + 2 * kPi, 2 * kPi);
        return static_cast<int>(a / (2 * kPi / 3)) % 3;
    };
    // A crowning clump, a high ring and a wider low ring, and two to fill the middle:
    // a broad, lumpy dome like the trees of a picture book.
    crown.m_clumps.push_back({{4, -2, 242}, 50, 0});
    for (int i = 0; i < 5; ++i) {
        const float a = 2 * kPi * i / 5 + rng.Range(-0.2f, 0.2f) + 0.3f;
        const float r = rng.Range(56, 68);
        crown.m_clumps.push_back({{std::cos(a) * r, std::sin(a) * r, rng.Range(198, 214)}, rng.Range(42, 48), limbOf(a)});
    }
    for (int i = 0; i < 6; ++i) {
        const float a = 2 * kPi * i / 6 + rng.Range(-0.18f, 0.18f);
        const float r = rng.Range(78, 90);
        crown.m_clumps.push_back({{std::cos(a) * r, std::sin(a) * r, rng.Range(150, 166)}, rng.Range(36, 42), limbOf(a)});
    }
    for (int i = 0; i < 2; ++i) {
        const float a = kPi * i + 1.0f;
        crown.m_clumps.push_back({{std::cos(a) * 28, std::sin(a) * 28, 176}, 40, limbOf(a)});
    }
    return crown;
}

float CCrown::SunTransmittance(Vec3 p) const
{
    const Vec3 sun = SunDirection();
    float depth = 0;
    for (const Clump& c : m_clumps) {
        // Chord of the ray p + t * sun (t > 0) through a slightly shrunken clump, so
        // that leaves on a clump's own sunny face are not shaded by it.
        const float r = c.radius * 0.88f;
        const Vec3 oc = p - c.centre;
        const float b = Dot(oc, sun);
        const float cc = Dot(oc, oc) - r * r;
        const float disc = b * b - cc;
        if (disc <= 0)
            continue;
        const float root = std::sqrt(disc);
        const float t0 = std::fmax(-b - root, 0.0f), t1 = -b + root;
        if (t1 > t0)
            depth += t1 - t0;
    }
    return std::exp(-depth * 0.028f);
}

float CCrown::Interior(Vec3 p) const
{
    float best = 0;
    for (const Clump& c : m_clumps) {
        const float d = Length(p - c.centre) / c.radius;
        best = std::fmax(best, Clamp01(1.0f - d));
    }
    return best;
}

} // namespace scenegen
