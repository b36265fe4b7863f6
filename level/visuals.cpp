/*
 * Parses one visual of a level from its chunk stream. read_visual takes the fixed-size header
 * first, since the type in it decides which other chunks must be there, and then calls a helper
 * for each of them. The helpers report their own faults and return false, and the results are
 * folded into one flag, so a single pass reports faults from several chunks. A visual with a fault
 * is still returned, holding what was read, and usable tells the caller whether to use it.
 */
#include "level/visuals.h"

#include <cmath>

#include "common/byte_cursor.h"
#include "level/chunks.h"
#include "level/geometry_file.h"
#include "level/level_format.h"
#include "ogf/chunk_ids.h"

namespace level {

namespace {

bool all_finite(std::span<const float> values) {
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// A chunk of a fixed size: its payload, or none with the fault said.
std::optional<std::span<const std::uint8_t>> open_exact(const ChunkList& chunks, std::uint32_t id,
                                                        std::uint32_t size, const Reporter& reporter,
                                                        std::uint32_t container = 0) {
  // The size is tested last because a compressed chunk holds packed bytes, whose count says
  // nothing about the layout. A payload that gets through is taken to hold exactly `size` bytes,
  // which is why the callers below do not test their reads. `container` only tells the report
  // which chunk the search was in.
  const Chunk* chunk = chunks.find(id);
  if (chunk == nullptr) {
    reporter.report(Fault::CHUNK_MISSING, {id, container});
    return std::nullopt;
  }
  if ((chunk->id & CHUNK_COMPRESSED) != 0) {
    reporter.report(Fault::CHUNK_COMPRESSED, {id, container});
    return std::nullopt;
  }
  if (chunk->declared_size != size || chunk->cut()) {
    reporter.report(Fault::CHUNK_SIZE, {id, chunk->payload.size(), size, container});
    return std::nullopt;
  }
  return chunk->payload;
}

GeometryContainer read_container(std::span<const std::uint8_t> payload) {
  common::ByteCursor cursor(payload);
  GeometryContainer c;
  cursor.read_u32(&c.vertex_buffer);
  cursor.read_u32(&c.vertex_base);
  cursor.read_u32(&c.vertex_count);
  cursor.read_u32(&c.index_buffer);
  cursor.read_u32(&c.index_base);
  cursor.read_u32(&c.index_count);
  return c;
}

bool read_windows(const ChunkList& chunks, const Reporter& reporter, SlidingWindows* out,
                  std::uint32_t container = 0) {
  // This chunk varies in length, so open_exact does not fit, and read_sliding_windows has to
  // notice by itself that the bytes run out.
  const Chunk* chunk = chunks.find(ogf::OGF_SWIDATA);
  if (chunk == nullptr) {
    reporter.report(Fault::CHUNK_MISSING, {ogf::OGF_SWIDATA, container});
    return false;
  }
  common::ByteCursor cursor(chunk->payload);
  if ((chunk->id & CHUNK_COMPRESSED) != 0) {
    reporter.report(Fault::CHUNK_COMPRESSED, {ogf::OGF_SWIDATA, container});
    return false;
  }
  if (!read_sliding_windows(cursor, out)) {
    reporter.report(Fault::CUT, {ogf::OGF_SWIDATA});
    return false;
  }
  if (out->empty()) {
    reporter.report(Fault::NO_WINDOWS);
    return false;
  }
  return true;
}

bool read_children(std::uint32_t index, const ChunkList& chunks, const Reporter& reporter, Visual& visual) {
  const auto payload = chunks.open(OGF_CHILDREN_L, reporter, true);
  if (!payload) return false;
  common::ByteCursor cursor(*payload);
  std::uint32_t count = 0;
  // Dividing the remaining bytes avoids the overflow of count * 4: 0x40000001 would wrap to 4 and
  // pass. It also keeps the reserve below within the size of the payload.
  if (!cursor.read_u32(&count) || count > cursor.remaining() / 4) {
    reporter.report(Fault::CUT, {OGF_CHILDREN_L});
    return false;
  }
  visual.children.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t child = 0;
    cursor.read_u32(&child);
    // The engine resolves a child while it loads, so it must come first.
    if (child >= index) {
      // Only this child is dropped and the result stays true, so the visual can still be usable.
      reporter.report(Fault::CHILD_NOT_BEFORE, {child});
      continue;
    }
    visual.children.push_back(child);
  }
  return true;
}

bool read_tree(const ChunkList& chunks, const Reporter& reporter, Visual& visual) {
  const auto payload = open_exact(chunks, OGF_TREEDEF2, TREEDEF2_SIZE, reporter);
  if (!payload) return false;
  common::ByteCursor cursor(*payload);
  TreeDefinition tree;
  cursor.read_f32s(tree.xform.data(), tree.xform.size());
  cursor.read_f32s(tree.colour_scale.data(), tree.colour_scale.size());
  cursor.read_f32s(tree.colour_bias.data(), tree.colour_bias.size());
  // Stored before the check, so a visual with a refused matrix still has its tree; callers must
  // look at usable first.
  visual.tree = tree;
  // The engine takes rows i, j, k and c without their fourth numbers.
  for (int row = 0; row < 4; ++row)
    if (!all_finite(std::span<const float>(tree.xform.data() + 4 * row, 3))) {
      reporter.report(Fault::TREE_MATRIX_NOT_FINITE);
      return false;
    }
  return true;
}

bool read_billboards(const ChunkList& chunks, const Reporter& reporter, Visual& visual) {
  const auto payload = open_exact(chunks, OGF_LODDEF2, LODDEF2_SIZE, reporter);
  if (!payload) return false;
  common::ByteCursor cursor(*payload);
  auto billboards = std::make_unique<LodBillboards>();
  // One flag for all corners: the chunk is read to its end and reported at most once, and the
  // billboards reach the visual only when the positions and uvs are all finite.
  bool finite = true;
  for (LodFacet& facet : *billboards)
    for (LodCorner& corner : facet) {
      cursor.read_f32s(corner.position.data(), 3);
      cursor.read_f32s(corner.uv.data(), 2);
      cursor.read_u32(&corner.rgb_hemi);
      cursor.read_u8(&corner.sun);
      // Three unread bytes bring each corner to 28: 12 + 8 + 4 + 1 + 3.
      cursor.skip(3);
      finite = finite && all_finite(corner.position) && all_finite(corner.uv);
    }
  if (!finite) {
    reporter.report(Fault::NOT_FINITE);
    return false;
  }
  visual.billboards = std::move(billboards);
  return true;
}

// An absent chunk gives true and leaves the visual without a texture of its own; one that is there
// but cannot be opened gives false.
bool read_own_texture(const ChunkList& chunks, const Reporter& reporter, Visual& visual) {
  const auto payload = chunks.open(ogf::OGF_TEXTURE, reporter, false);
  if (!payload) return chunks.find(ogf::OGF_TEXTURE) == nullptr;  // a compressed one is refused
  common::ByteCursor cursor(*payload);
  const char* textures = nullptr;
  const char* shader = nullptr;
  if (!cursor.read_stringz(&textures) || !cursor.read_stringz(&shader)) {
    reporter.report(Fault::CUT, {ogf::OGF_TEXTURE});
    return false;
  }
  visual.own_texture = OwnTexture{textures, shader};
  return true;
}

bool read_fast_path(const ChunkList& chunks, const Reporter& reporter, Visual& visual) {
  const auto payload = chunks.open(OGF_FASTPATH, reporter, false);
  if (!payload) return chunks.find(OGF_FASTPATH) == nullptr;
  // The chunk is itself a chunk stream, holding the same kinds of chunk that a progressive visual
  // has at its top level, so the same helpers read it. OGF_FASTPATH goes along to tell the reports
  // apart.
  const ChunkList inner(*payload);
  const auto container = open_exact(inner, OGF_GCONTAINER, GCONTAINER_SIZE, reporter, OGF_FASTPATH);
  if (!container) return false;
  visual.fast_path = read_container(*container);
  if (visual.type == MT_PROGRESSIVE) return read_windows(inner, reporter, &visual.fast_windows, OGF_FASTPATH);
  return true;
}

bool is_level_type(std::uint8_t type) {
  switch (type) {
    case MT_NORMAL:
    case MT_HIERRARHY:
    case MT_PROGRESSIVE:
    case MT_LOD:
    case MT_TREE_ST:
    case MT_TREE_PM:
      return true;
    default:
      return false;
  }
}

}  // namespace

Visual read_visual(std::uint32_t index, std::span<const std::uint8_t> payload, const Reporter& reporter) {
  Visual visual;
  const ChunkList chunks(payload);
  const auto header = open_exact(chunks, ogf::OGF_HEADER, OGF_HEADER_SIZE, reporter);
  if (!header) return visual;
  common::ByteCursor cursor(*header);
  std::uint8_t version = 0;
  cursor.read_u8(&version);
  cursor.read_u8(&visual.type);
  cursor.read_u16(&visual.shader);
  cursor.read_f32s(visual.box.data(), visual.box.size());
  cursor.read_f32s(visual.sphere.data(), visual.sphere.size());
  // Tested only after the whole header is read, so a refused visual still carries its type,
  // shader, box and sphere. Without a known version and type there is no telling which chunks to
  // expect, so both tests return at once.
  if (version != OGF_VERSION) {
    reporter.report(Fault::VISUAL_VERSION, {version});
    return visual;
  }
  if (!is_level_type(visual.type)) {
    reporter.report(Fault::VISUAL_TYPE, {visual.type});
    return visual;
  }

  bool ok = read_own_texture(chunks, reporter, visual);
  // Geometry of a visual's own (as model files hold it) stops the engine
  // (7, 8) or is not used in levels (3, 4).
  for (std::uint32_t id : {ogf::OGF_VCONTAINER, ogf::OGF_ICONTAINER, ogf::OGF_VERTICES, ogf::OGF_INDICES})
    if (chunks.find(id) != nullptr) {
      reporter.report(Fault::VISUAL_OWN_GEOMETRY, {id});
      ok = false;
    }
  if (visual.is_drawable()) {
    if (const auto container = open_exact(chunks, OGF_GCONTAINER, GCONTAINER_SIZE, reporter))
      visual.geometry = read_container(*container);
    else
      ok = false;
    // The call stands left of && so that it runs even when ok is already false, and its faults are
    // reported too.
    ok = read_fast_path(chunks, reporter, visual) && ok;
  }
  if (visual.type == MT_PROGRESSIVE) ok = read_windows(chunks, reporter, &visual.windows) && ok;
  if (visual.is_tree()) ok = read_tree(chunks, reporter, visual) && ok;
  if (visual.type == MT_TREE_PM) {
    if (const auto item = open_exact(chunks, OGF_SWICONTAINER, SWICONTAINER_SIZE, reporter))
      visual.shared_windows = common::load_u32(item->data());
    else
      ok = false;
  }
  if (visual.has_children()) ok = read_children(index, chunks, reporter, visual) && ok;
  if (visual.type == MT_LOD) ok = read_billboards(chunks, reporter, visual) && ok;
  visual.usable = ok;
  return visual;
}

}  // namespace level
