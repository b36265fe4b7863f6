// The level reader on arbitrary bytes as a level's three files, and the
// glTF scene of what it reads. The input is split in three: two u32
// lengths (little-endian) lead it, those of `level` and level.geom (each
// cut to what follows), and level.geomx is the rest. Besides not crashing:
// every visual the reader keeps draws triangles inside its buffers with
// indices below its vertex count; the scene writes each piece of its
// buffer at the size its view declares; and every number of a node's
// transform and an accessor's bounds is finite.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/little_endian.h"
#include "level/level_reader.h"
#include "levelgltf/level_scene.h"

namespace {

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "level check failed: %s\n", what);
    std::abort();
  }
}

std::vector<std::uint8_t> take(const std::uint8_t*& data, std::size_t& size, std::uint32_t wanted) {
  const std::size_t n = std::min<std::size_t>(wanted, size);
  std::vector<std::uint8_t> out(data, data + n);
  data += n;
  size -= n;
  return out;
}

void check_drawn(const level::Level& level) {
  for (const level::Visual& v : level.visuals) {
    if (!v.drawn) continue;
    require(v.usable, "a visual with triangles is usable");
    const level::DrawnTriangles& d = *v.drawn;
    require(d.vertex_buffer < level.geometry.vertex_buffers.size(), "its vertex buffer exists");
    const level::VertexBuffer& vb = level.geometry.vertex_buffers[d.vertex_buffer];
    require(vb.format.has_value(), "its vertex buffer is read");
    require(std::uint64_t{d.vertex_base} + d.vertex_count <= vb.vertex_count, "its vertices lie in the buffer");
    require(d.index_buffer < level.geometry.index_buffers.size(), "its index buffer exists");
    const level::IndexBuffer& ib = level.geometry.index_buffers[d.index_buffer];
    require(std::uint64_t{d.first_index} + d.index_count <= ib.index_count, "its indices lie in the buffer");
    require(d.index_count % 3 == 0, "whole triangles");
    for (std::uint32_t i = 0; i < d.index_count; ++i)
      require(ib.index(std::size_t{d.first_index} + i) < d.vertex_count, "each index names one of its vertices");
    require(v.shader < level.shaders.size(), "its shader entry exists");
  }
}

void require_finite_numbers(const nlohmann::json& array, const char* what) {
  for (const nlohmann::json& v : array) require(v.is_number() && std::isfinite(v.get<double>()), what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  const std::uint32_t level_size = common::load_u32(data);
  const std::uint32_t geom_size = common::load_u32(data + 4);
  data += 8;
  size -= 8;
  level::LevelFiles files;
  files.level = take(data, size, level_size);
  files.geom = take(data, size, geom_size);
  files.geomx = take(data, size, UINT32_MAX);
  level::LevelRead read = level::read_level(std::move(files));
  if (!read.level) return 0;
  check_drawn(*read.level);

  levelgltf::SceneOptions options;
  options.lods = true;
  options.textures = [](std::string_view) { return std::optional<std::vector<std::uint8_t>>(); };
  const levelgltf::SceneDocument document =
      levelgltf::build_level_scene(*read.level, options, read.diagnostics, "fuzz");
  // The file, kept while it is small (a forged level can draw one large
  // run of vertices many times over), else counted.
  constexpr std::size_t KEPT = 64 << 20;
  std::vector<std::uint8_t> glb;
  std::uint64_t written = 0;
  const bool ok = document.write_glb([&](const void* bytes, std::size_t n) {
    written += n;
    if (glb.size() + n <= KEPT) glb.insert(glb.end(), static_cast<const std::uint8_t*>(bytes),
                                            static_cast<const std::uint8_t*>(bytes) + n);
    return true;
  });
  require(ok || document.buffer_size() > (std::uint64_t{1} << 31), "the scene writes every piece at its size");
  if (!ok || glb.size() < 20) return 0;
  const std::uint32_t json_size = common::load_u32(glb.data() + 12);
  require(20 + std::size_t{json_size} <= glb.size(), "the JSON chunk is whole");
  const nlohmann::json json = nlohmann::json::parse(glb.begin() + 20, glb.begin() + 20 + json_size);
  for (const nlohmann::json& node : json.value("nodes", nlohmann::json::array()))
    for (const char* key : {"matrix", "translation", "rotation"})
      if (node.contains(key)) require_finite_numbers(node[key], "a node's transform is finite");
  for (const nlohmann::json& accessor : json.value("accessors", nlohmann::json::array()))
    for (const char* key : {"min", "max"})
      if (accessor.contains(key)) require_finite_numbers(accessor[key], "an accessor's bounds are finite");
  return 0;
}
