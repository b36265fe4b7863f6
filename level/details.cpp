/*
 * Reads detail models and the slot grid over them. read_details checks the header chunk first and
 * returns nothing without a good one. It then walks the models chunk, itself a container, passing
 * each payload to read_detail_model, and last measures the slots chunk against the header's grid.
 * Past the header, a bad model or grid is reported and the rest is still returned.
 */
#include "level/details.h"

#include <cmath>
#include <cstdint>

#include "common/byte_cursor.h"
#include "level/chunks.h"
#include "level/level_format.h"

namespace level {

// A model comes back on failure too, perhaps with its strings and vertices filled in, so callers
// must test usable, which is set only after every check has passed.
DetailModel read_detail_model(std::span<const std::uint8_t> bytes, const Reporter& reporter) {
  DetailModel model;
  common::ByteCursor cursor(bytes);
  const char* shader = nullptr;
  const char* texture = nullptr;
  std::uint32_t vertex_count = 0, index_count = 0;
  // The order of the tests matters: the vertex count is bounded before its size is subtracted from
  // the bytes left, so the subtraction cannot wrap below zero.
  if (!cursor.read_stringz(&shader) || !cursor.read_stringz(&texture) || !cursor.read_u32(&model.flags) ||
      !cursor.read_f32(&model.min_scale) || !cursor.read_f32(&model.max_scale) || !cursor.read_u32(&vertex_count) ||
      !cursor.read_u32(&index_count) || vertex_count > cursor.remaining() / DETAIL_VERTEX_SIZE ||
      index_count > (cursor.remaining() - std::size_t{vertex_count} * DETAIL_VERTEX_SIZE) / 2) {
    reporter.report(Fault::CUT, {0});
    return model;
  }
  model.engine_shader = shader;
  model.texture = texture;
  model.vertices.resize(vertex_count);
  // One flag gathers the scales and all vertices, so a model reports NOT_FINITE at most once.
  bool finite = std::isfinite(model.min_scale) && std::isfinite(model.max_scale);
  for (DetailVertex& v : model.vertices) {
    cursor.read_f32s(v.position.data(), 3);
    cursor.read_f32s(v.uv.data(), 2);
    for (float f : v.position) finite = finite && std::isfinite(f);
    for (float f : v.uv) finite = finite && std::isfinite(f);
  }
  if (!finite) {
    reporter.report(Fault::NOT_FINITE);
    return model;
  }
  if (index_count % 3 != 0) {
    reporter.report(Fault::INDICES_NOT_TRIANGLES, {index_count});
    return model;
  }
  model.indices.resize(index_count);
  for (std::uint32_t i = 0; i < index_count; ++i) {
    cursor.read_u16(&model.indices[i]);
    // With 4 vertices, indices 0 to 3 pass and a 4 empties the list, so no partly checked indices
    // are left behind.
    if (model.indices[i] >= vertex_count) {
      reporter.report(Fault::CORNER_BEYOND_VERTICES, {model.indices[i], vertex_count});
      model.indices.clear();
      return model;
    }
  }
  model.usable = true;
  return model;
}

std::optional<Details> read_details(std::span<const std::uint8_t> bytes, const Reporter& reporter) {
  const ChunkList chunks(bytes);
  const auto header = chunks.open(DETAILS_HEADER, reporter, true);
  if (!header) return std::nullopt;
  if (header->size() != DETAILS_HEADER_SIZE) {
    // The version first, where it is there: another version may have
    // another header.
    if (header->size() >= 4 && common::load_u32(header->data()) != DETAILS_VERSION) {
      reporter.report(Fault::VERSION, {common::load_u32(header->data()), DETAILS_VERSION});
      return std::nullopt;
    }
    reporter.report(Fault::CHUNK_SIZE, {DETAILS_HEADER, header->size(), DETAILS_HEADER_SIZE});
    return std::nullopt;
  }
  common::ByteCursor cursor(*header);
  std::uint32_t version = 0, model_count = 0;
  DetailSlots slots;
  cursor.read_u32(&version);
  cursor.read_u32(&model_count);
  cursor.read_i32(&slots.offset_x);
  cursor.read_i32(&slots.offset_z);
  cursor.read_u32(&slots.size_x);
  cursor.read_u32(&slots.size_z);
  // The version test above runs only for a header of unexpected size; this one covers a header of
  // the right size.
  if (version != DETAILS_VERSION) {
    reporter.report(Fault::VERSION, {version, DETAILS_VERSION});
    return std::nullopt;
  }
  Details details;
  if (const auto models = chunks.open(DETAILS_MODELS, reporter, true)) {
    const ChunkList list(*models);
    const std::vector<const Chunk*> numbered = list.numbered();
    if (numbered.size() != model_count) reporter.report(Fault::MODEL_COUNT, {model_count, numbered.size()});
    // The smaller count wins: if the header says 5 and the chunk holds 3, three models are read
    // after the mismatch is reported.
    for (std::uint32_t m = 0; m < numbered.size() && m < model_count; ++m) {
      const Reporter model_reporter = reporter.about(Subject::DETAIL_MODEL, m);
      if ((numbered[m]->id & CHUNK_COMPRESSED) != 0) {
        model_reporter.report(Fault::SUBJECT_COMPRESSED);
        // An empty model, not usable, holds the place so that details.models[m] stays model m.
        details.models.emplace_back();
        continue;
      }
      if (numbered[m]->cut())
        model_reporter.report(Fault::SUBJECT_CUT, {numbered[m]->declared_size, numbered[m]->payload.size()});
      details.models.push_back(read_detail_model(numbered[m]->payload, model_reporter));
    }
  }
  // Two 32-bit sides multiply within 64 bits, but the record size can push the product over, so
  // the limit is divided instead. The zero test comes first to avoid dividing by zero. A grid of
  // 10 by 20 needs 3200 bytes; one that overflows gets UINT64_MAX, which no payload size matches.
  const bool fits = slots.size_x == 0 || slots.size_z <= UINT64_MAX / DETAIL_SLOT_SIZE / slots.size_x;
  const std::uint64_t needed = fits ? std::uint64_t{slots.size_x} * slots.size_z * DETAIL_SLOT_SIZE : UINT64_MAX;
  // A grid with a zero side needs no bytes, so a missing chunk is then not reported and
  // details.slots stays empty.
  if (const auto records = chunks.open(DETAILS_SLOTS, reporter, needed > 0)) {
    if (needed != records->size()) {
      reporter.report(Fault::SLOTS_SIZE, {slots.size_x, slots.size_z, needed, records->size()});
    } else {
      slots.records = *records;
      details.slots = slots;
    }
  }
  return details;
}

}  // namespace level
