#pragma once
// Reads a level folder's files into a Level: `level` (header, shader
// list, visuals, portals, lights, glows, sectors), level.geom (the buffers
// the visuals point into) and level.geomx (read and checked against
// level.geom, then let go: it is a copy of the same surfaces for depth
// passes). Every index, offset, count and declaration is checked before it
// is used; what is wrong is said as a diagnostic naming the file, the
// visual (or buffer, sector, ...) and the fault, and what it names is left
// out. The files come as bytes, however they were found.

#include <cstdint>
#include <optional>
#include <vector>

#include "level/diagnostics.h"
#include "level/level.h"

namespace level {

struct LevelFiles {
  // The bytes of each file; none where the file is not there.
  std::optional<std::vector<std::uint8_t>> level;
  std::optional<std::vector<std::uint8_t>> geom;
  std::optional<std::vector<std::uint8_t>> geomx;
};

struct LevelRead {
  // None when nothing of the level can be written: `level` or level.geom
  // missing, `level`'s header missing or of another version than 14.
  std::optional<Level> level;
  std::vector<Diagnostic> diagnostics;
};

LevelRead read_level(LevelFiles files);

// Its two steps apart, for a caller that reads level.geomx beside other
// work: `level` and level.geom, every visual checked against level.geom
// (files.geomx is not looked at); then level.geomx (none: missing) with
// each fast path against it and its visual's triangles, what is wrong
// added to `out`. The second only reads the level, so it may run beside
// other readers of it.
LevelRead read_level_without_fast_paths(LevelFiles files);
void check_fast_paths(const Level& level, std::optional<std::vector<std::uint8_t>> geomx,
                      std::vector<Diagnostic>& out);

}  // namespace level
