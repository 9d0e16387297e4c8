// libopenmpt's clean-up of instrument envelopes, applied once by the readers.
#include "tools/mo3/EnvelopeCleanup.h"

#include <algorithm>

namespace mo3 {

// Both functions rewrite an envelope in place, and the repair has to run before SanitizeEnvelope.
// The latter raises a tick that falls behind to its predecessor's value, after which the lost high
// byte could no longer be noticed or restored.
void RepairEnvelopeTicks(Envelope& envelope)
{
    for (std::size_t i = 1; i < envelope.nodes.size(); ++i) {
        EnvelopeNode& node = envelope.nodes[i];
        const std::uint16_t previous = envelope.nodes[i - 1].tick;
        if (node.tick < previous && !(node.tick & 0xFF00)) {
            // With a previous tick of 0x01F0, a tick of 0x0010 first becomes 0x0110, still too
            // early, and then 0x0210. The next node is compared with this repaired value.
            node.tick = static_cast<std::uint16_t>(node.tick | (previous & 0xFF00));
            if (node.tick < previous)
                node.tick = static_cast<std::uint16_t>(node.tick + 0x100);
        }
    }
}

void SanitizeEnvelope(Envelope& envelope)
{
    // Without nodes there is no last index to clamp to, and size() - 1 would wrap around.
    if (envelope.nodes.empty()) {
        envelope.loopStart = envelope.loopEnd = envelope.sustainStart = envelope.sustainEnd = 0;
        return;
    }
    envelope.nodes.front().tick = 0;
    for (std::size_t i = 0; i < envelope.nodes.size(); ++i) {
        EnvelopeNode& node = envelope.nodes[i];
        if (i > 0)
            node.tick = std::max(node.tick, envelope.nodes[i - 1].tick);
        node.value = std::min<std::uint8_t>(node.value, 64);
    }
    const auto last = static_cast<std::uint8_t>(envelope.nodes.size() - 1);
    // Each end is clamped before its start, which gives start <= end <= last. With 5 nodes, a loop
    // from 7 to 9 becomes 4 to 4.
    envelope.loopEnd = std::min(envelope.loopEnd, last);
    envelope.loopStart = std::min(envelope.loopStart, envelope.loopEnd);
    envelope.sustainEnd = std::min(envelope.sustainEnd, last);
    envelope.sustainStart = std::min(envelope.sustainStart, envelope.sustainEnd);
}

} // namespace mo3
