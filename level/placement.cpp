#include "level/placement.h"

#include <algorithm>
#include <utility>

namespace level {

namespace {

constexpr std::uint64_t FROM_SECTOR = 0;
constexpr std::uint64_t FROM_VISUAL = 1;

class Walk {
 public:
  Walk(const Level& level, const Reporter& reporter, Placement& placement)
      : level_(level), reporter_(reporter), placement_(placement) {}

  // Places `root` and everything it reaches that stands nowhere yet; false
  // when the root itself stands elsewhere already or cannot stand.
  bool place(std::uint32_t root, std::uint64_t from_kind, std::uint64_t from) {
    if (!level_.visuals[root].usable) return false;
    if (placement_.placed[root]) {
      reporter_.about(Subject::VISUAL, root).report(Fault::REACHED_AGAIN, {from_kind, from});
      return false;
    }
    placement_.placed[root] = true;
    // Depth first, as a recursion would go, without the recursion's
    // stack: a forged level can chain every visual below the next.
    std::vector<std::pair<std::uint32_t, std::size_t>> stack{{root, 0}};
    while (!stack.empty()) {
      auto& [visual, next] = stack.back();
      const std::vector<std::uint32_t>& children = level_.visuals[visual].children;
      if (next == children.size()) {
        stack.pop_back();
        continue;
      }
      const std::uint32_t parent = visual;
      const std::uint32_t child = children[next++];
      if (!level_.visuals[child].usable) continue;
      if (placement_.placed[child]) {
        reporter_.about(Subject::VISUAL, child).report(Fault::REACHED_AGAIN, {FROM_VISUAL, parent});
        continue;
      }
      placement_.placed[child] = true;
      placement_.children[parent].push_back(child);
      stack.emplace_back(child, 0);
    }
    return true;
  }

 private:
  const Level& level_;
  const Reporter& reporter_;
  Placement& placement_;
};

}  // namespace

Placement place_visuals(const Level& level, const Reporter& reporter) {
  Placement placement;
  const std::size_t count = level.visuals.size();
  placement.children.resize(count);
  placement.placed.assign(count, false);
  placement.sector_roots.resize(level.sectors.size());
  Walk walk(level, reporter, placement);
  for (std::uint32_t s = 0; s < level.sectors.size(); ++s) {
    const std::optional<std::uint32_t> root = level.sectors[s].root;
    if (root && walk.place(*root, FROM_SECTOR, s)) placement.sector_roots[s] = root;
  }
  // A parent comes after its children, so from the last visual back each
  // visual left over is reached from its own parent first, where it has one.
  for (std::size_t v = count; v-- > 0;) {
    const auto visual = static_cast<std::uint32_t>(v);
    if (!placement.placed[visual] && walk.place(visual, FROM_SECTOR, 0)) placement.unsectored.push_back(visual);
  }
  std::reverse(placement.unsectored.begin(), placement.unsectored.end());
  return placement;
}

}  // namespace level
