// XM pattern cells in libopenmpt's terms: effects, volume column, notes, whole patterns.
#pragma once

#include "tools/mo3/Module.h"
#include "tools/mo3/ModuleInput.h"

#include <cstdint>

namespace mo3 {

// Reads `count` patterns from the current position into module.patterns (the channel
// count already set); a pattern whose data the file cuts short fails. Files of version
// 1.02 store the row count as one byte less than the rows.
void ReadXmPatterns(CModuleInput& in, Module& module, std::uint16_t count, bool byteRowCount);

} // namespace mo3
