// The tree's crown as a few rounded clumps of leaves, and the soft shadow they cast.
//
// The clumps decide where the limbs go, where the leaf cards sit and how much sun
// reaches any point of the scene (baked into vertex colours, which the lighting uses
// as the diffuse colour, so shade only removes the sun's share).
#pragma once

#include "tools/scenegen/Vec.h"

#include <vector>

namespace scenegen {

struct Clump {
    Vec3 centre;
    float radius;
    int limb; // which limb from the trunk carries it
};

class CCrown {
public:
    // The crown of the disk's tree (fixed seed).
    static CCrown Make();

    const std::vector<Clump>& Clumps() const { return m_clumps; }
    int LimbCount() const { return m_limbs; }
    // Share of direct sunlight reaching p (0..1) through the clumps' leaves.
    float SunTransmittance(Vec3 p) const;
    // How deep p lies inside the crown's leaves, 0 outside .. 1 at the heart.
    float Interior(Vec3 p) const;

private:
    std::vector<Clump> m_clumps;
    int m_limbs = 0;
};

} // namespace scenegen
