#pragma once
// level.cform (level-facts section 12): the collision triangles, with the
// game material and sector of each. Version 4 only; another is refused,
// naming it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "level/diagnostics.h"

namespace level {

struct CollisionTriangle {
  std::array<std::uint32_t, 3> corners{};
  std::uint16_t material = 0;  // the game material id of gamemtl.xr (bits 0-13)
  std::uint16_t sector = 0;    // bits 16-31
  std::uint8_t flags = 0;      // bits 14, 15: suppress shadows, suppress wallmarks
};

struct CollisionForm {
  std::array<float, 6> box{};
  std::vector<std::array<float, 3>> vertices;  // world space
  std::vector<CollisionTriangle> triangles;   // those whose corners are vertices
};

// None when the file is of another version or cut before its header;
// triangles that name no vertex are left out and said.
std::optional<CollisionForm> read_collision_form(std::span<const std::uint8_t> bytes, const Reporter& reporter);

}  // namespace level
