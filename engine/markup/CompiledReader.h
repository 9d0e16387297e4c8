// Reading compiled markup: the zlib-compressed serialised tag tree after "TKMC".
//
// Serialised tag: type name NUL, parameter records, NUL, child tags, NUL. Parameter
// record: name NUL, then a type byte: 's' and a NUL-terminated text, 'v' and six
// little-endian 32-bit words (type, reserved, value low, value high, text word,
// reserved), or any other byte alone for an empty value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tkml {

class CTag;
class CTKMLDocument;

// Decompresses `data` (the file after its magic) and reads the one tag it holds into
// the document under `parent`; `level` is the nesting level of that tag. False when a
// type name has no prototype; malformed data raises an engine error.
bool ReadCompiledMarkup(CTKMLDocument& document, const std::uint8_t* data, std::size_t size, CTag* parent, int level);

} // namespace tkml
