#pragma once
// level.geom and level.geomx (level-facts section 4): the vertex buffers
// with their declarations, the index buffers and the sliding-window items.
// Each file has buffer lists of its own; a visual's container index counts
// in the file it belongs to.

#include <cstdint>
#include <span>
#include <vector>

#include "common/byte_cursor.h"
#include "level/diagnostics.h"
#include "level/level.h"

namespace level {

// Takes the file's bytes and reads its buffers, which point into them.
// What is wrong is said; the buffers that could be read are kept.
GeometryFile read_geometry_file(std::vector<std::uint8_t> bytes, const Reporter& reporter);

// 4 reserved u32, a window count, the windows: one sliding-window item,
// as chunk 11 and OGF_SWIDATA hold it. False when the bytes run out
// (nothing said: the caller names the chunk).
bool read_sliding_windows(common::ByteCursor& cursor, SlidingWindows* out);

}  // namespace level
