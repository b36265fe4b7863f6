#pragma once
// The visuals of a level (level-facts section 5): each an OGF chunk stream
// of chunk 3 of `level`, read into a Visual with every chunk its type
// needs. The references into level.geom are checked apart
// (level_reader.cpp), once both files are read.

#include <cstdint>
#include <span>

#include "level/diagnostics.h"
#include "level/level.h"

namespace level {

// Visual number `index` from its sub-chunk's payload. `usable` is set when
// nothing is wrong with it; a child that does not come before it is
// dropped and said.
Visual read_visual(std::uint32_t index, std::span<const std::uint8_t> payload, const Reporter& reporter);

}  // namespace level
