// libopenmpt's clean-up of instrument envelopes, applied once by the readers.
#pragma once

#include "tools/mo3/Module.h"

namespace mo3 {

// Repairs node ticks that lost their high byte (as old editors wrote them).
void RepairEnvelopeTicks(Envelope& envelope);
// Makes ticks non-decreasing from 0, limits values and clamps loop and sustain points.
void SanitizeEnvelope(Envelope& envelope);

} // namespace mo3
