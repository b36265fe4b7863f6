// The readers of level.cform, level.details and .dm files, each on the
// whole input, and the scene of a small level with what they read (the
// collision mesh, the detail models and the slot grid). Besides not
// crashing: a collision triangle names vertices that exist, a detail
// model that reads has whole triangles naming its vertices, the slot grid
// has its size, and the scene writes each piece at its declared size.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "level/cform.h"
#include "level/details.h"
#include "level/level_reader.h"
#include "levelgltf/level_scene.h"
#include "tests/support/level_builder.h"

namespace {

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "level files check failed: %s\n", what);
    std::abort();
  }
}

const level::Level& small_level() {
  static const level::LevelRead read = [] {
    level_fixture::LevelBuilder b;
    b.sector(std::nullopt);
    return level::read_level(b.files());
  }();
  return *read.level;
}

void check_model(const level::DetailModel& model) {
  if (!model.usable) return;
  require(model.indices.size() % 3 == 0, "a detail model's triangles are whole");
  for (std::uint16_t i : model.indices) require(i < model.vertices.size(), "a detail model's index names a vertex");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  std::vector<level::Diagnostic> said;
  const std::optional<level::CollisionForm> form =
      level::read_collision_form(bytes, level::Reporter(said, level::CFORM_FILE));
  if (form)
    for (const level::CollisionTriangle& t : form->triangles)
      for (std::uint32_t corner : t.corners) require(corner < form->vertices.size(), "a corner names a vertex");
  const std::optional<level::Details> details = level::read_details(bytes, level::Reporter(said, level::DETAILS_FILE));
  if (details) {
    for (const level::DetailModel& model : details->models) check_model(model);
    if (details->slots)
      require(details->slots->records.size() ==
                  std::uint64_t{details->slots->size_x} * details->slots->size_z * level::DETAIL_SLOT_SIZE,
              "the slot grid has its size");
  }
  check_model(level::read_detail_model(bytes, level::Reporter(said, "fuzz.dm")));

  levelgltf::SceneOptions options;
  options.collision = form ? &*form : nullptr;
  options.details = details ? &*details : nullptr;
  const levelgltf::SceneDocument document = levelgltf::build_level_scene(small_level(), options, said, "fuzz");
  require(document.write_glb([](const void*, std::size_t) { return true; }), "the scene writes every piece at its size");
  return 0;
}
