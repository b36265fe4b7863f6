#pragma once
// level.details and .dm files (level-facts section 13): the detail models
// (grass, bushes, stones) and the 2 m slot grid that says where the engine
// scatters them at run time; the instances themselves are not stored.
// level.details of version 3 only; another is refused, naming it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "level/diagnostics.h"

namespace level {

struct DetailVertex {
  std::array<float, 3> position{};
  std::array<float, 2> uv{};
};

// Shader first, texture second: the opposite of OGF_TEXTURE.
struct DetailModel {
  std::string engine_shader;  // Windows-1251, as the file holds it
  std::string texture;
  std::uint32_t flags = 0;    // bit 0: no waving
  float min_scale = 0;
  float max_scale = 0;
  std::vector<DetailVertex> vertices;
  std::vector<std::uint16_t> indices;  // whole triangles, each naming a vertex
  bool usable = false;
};

struct DetailSlots {
  std::int32_t offset_x = 0;
  std::int32_t offset_z = 0;
  std::uint32_t size_x = 0;
  std::uint32_t size_z = 0;
  // size_x * size_z records of 16 bytes, record z * size_x + x, as the
  // file holds them (bit fields: DetailFormat's slot).
  std::span<const std::uint8_t> records;
};

struct Details {
  std::vector<DetailModel> models;
  std::optional<DetailSlots> slots;  // none where chunk 2 does not hold the grid
};

// One detail model record from the cursor's position (a .dm file is one).
DetailModel read_detail_model(std::span<const std::uint8_t> bytes, const Reporter& reporter);

// The slots point into `bytes`, which must outlive them.
std::optional<Details> read_details(std::span<const std::uint8_t> bytes, const Reporter& reporter);

}  // namespace level
