#pragma once
// Where each visual of a level stands (level-facts sections 5.4 and 9):
// under the sector whose root reaches it, as a child of the visual that
// reaches it, or, reached from no sector, under `unsectored`. A visual
// reached a second time stands where it was reached first, and that is
// said. Visuals that could not be read stand nowhere (their own faults
// are said); their children, reached from nowhere else, are unsectored.

#include <cstdint>
#include <optional>
#include <vector>

#include "level/diagnostics.h"
#include "level/level.h"

namespace level {

struct Placement {
  // Per sector, its root, where that can stand.
  std::vector<std::optional<std::uint32_t>> sector_roots;
  // Per visual, the children that stand under it, in the file's order.
  std::vector<std::vector<std::uint32_t>> children;
  // The visuals that stand first under `unsectored`, in index order.
  std::vector<std::uint32_t> unsectored;
  std::vector<bool> placed;
};

// Walks the sectors in order, each depth first. `reporter` is the level
// file's.
Placement place_visuals(const Level& level, const Reporter& reporter);

}  // namespace level
