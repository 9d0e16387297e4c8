// Writing compiled markup: "TKMC" and the tag tree serialised and zlib-compressed.
//
// Text values are written as 's' records, every other value as a typed 'v' record
// (its six words with 0 in the text word), so a tree read back from the result equals
// the tree written, typed values included. Trees the compiled form cannot carry
// raise an engine error: an empty type name or parameter name, a binary value, more
// than MAX_NESTING levels or a serialisation beyond MAX_COMPILED_SIZE.
#pragma once

#include "engine/core/ByteBuffer.h"

namespace tkml {

class CTag;

// The whole compiled file for the tree below and including `root`.
CByteBuffer WriteCompiledMarkup(CTag& root);
// Writes that file to a plain path; raises when it cannot be written.
void SaveCompiledMarkup(CTag& root, const char* path);

} // namespace tkml
