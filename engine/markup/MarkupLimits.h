// Limits that keep every markup reader's memory and stack use bounded.
#pragma once

#include <cstdint>

namespace tkml {

// Levels of tags a parser builds, counting the parent a load attaches to and its
// ancestors: the root is level 1. Both readers (text and compiled) recurse once per
// level, and so do tag destruction and the compiled writer, so this bounds their
// stack use. Input nested deeper raises "Markup nesting exceeds 256 levels." and the
// partly built tree is removed.
constexpr int MAX_NESTING = 256;

// Largest decompressed size of compiled markup (and so the largest serialised tree the
// writer produces). Larger streams raise "Compiled markup expands beyond 67108864
// bytes." before anything is allocated for them.
constexpr std::uint32_t MAX_COMPILED_SIZE = 64u << 20;

} // namespace tkml
