// Readers of XM and IT modules into mo3::Module, the way libopenmpt interprets them.
#pragma once

#include "tools/mo3/Module.h"

#include <cstddef>
#include <cstdint>

namespace mo3 {

// Each reader throws CModuleError for a file it cannot read completely or that holds
// something an MO3 copy could not carry.
Module ReadXm(const std::uint8_t* data, std::size_t size);
Module ReadIt(const std::uint8_t* data, std::size_t size);
// Picks the reader by the file's signature.
Module ReadModule(const std::uint8_t* data, std::size_t size);

} // namespace mo3
