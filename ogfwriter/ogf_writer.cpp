// The model and motion files' bytes, chunk by chunk, in the order the
// engine's own files have them. Layouts are the reader's (ogf/records.h,
// ogf/vertex_records.h, ogf/chunk_ids.h), so that the two cannot disagree.

#include "ogfwriter/ogf_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "common/little_endian.h"
#include "ogf/chunk_ids.h"
#include "ogf/chunk_readers.h"
#include "ogf/vertex_records.h"

namespace ogfwriter {

namespace {

constexpr std::uint8_t OGF_FORMAT_VERSION = 4;
constexpr std::uint8_t MT_SKELETON_GEOMDEF_PM = 4;
constexpr std::uint8_t MT_SKELETON_GEOMDEF_ST = 5;
constexpr std::uint8_t MT_SKELETON_ANIM = 3;
constexpr std::uint8_t MT_SKELETON_RIGID = 10;
constexpr double ROTATION_SCALE = 32767.0;

// Bytes of one file, with chunks that are opened, filled and closed; a
// chunk's size is patched in when it closes.
class Bytes {
 public:
  void u8(std::uint8_t v) { out_.push_back(v); }
  void u16(std::uint16_t v) {
    std::uint8_t b[2];
    common::store_u16(b, v);
    out_.insert(out_.end(), b, b + 2);
  }
  void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
  void u32(std::uint32_t v) {
    std::uint8_t b[4];
    common::store_u32(b, v);
    out_.insert(out_.end(), b, b + 4);
  }
  void f32(float v) {
    std::uint8_t b[4];
    common::store_f32(b, v);
    out_.insert(out_.end(), b, b + 4);
  }
  void f32s(const float* v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) f32(v[i]);
  }
  void stringz(const std::string& s) {
    out_.insert(out_.end(), s.begin(), s.end());
    out_.push_back(0);
  }
  void text(const std::string& s) { out_.insert(out_.end(), s.begin(), s.end()); }
  void raw(const std::uint8_t* data, std::size_t size) { out_.insert(out_.end(), data, data + size); }

  std::size_t open_chunk(std::uint32_t id) {
    u32(id);
    u32(0);
    return out_.size();
  }
  void close_chunk(std::size_t payload_start) {
    common::store_u32(out_.data() + payload_start - 4, static_cast<std::uint32_t>(out_.size() - payload_start));
  }
  // A chunk whose size is known before its payload is made (one streamed
  // to the file).
  void chunk_header(std::uint32_t id, std::uint64_t size) {
    u32(id);
    u32(static_cast<std::uint32_t>(size));
  }

  std::size_t size() const { return out_.size(); }
  void clear() { out_.clear(); }
  // Writes what is held to the file and empties it (its storage kept).
  bool drain_to(std::FILE* file) {
    const bool written = out_.empty() || std::fwrite(out_.data(), 1, out_.size(), file) == out_.size();
    out_.clear();
    return written;
  }

  std::vector<std::uint8_t>& bytes() { return out_; }

 private:
  std::vector<std::uint8_t> out_;
};

bool has_upper_case(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The record of a mesh's links: the engine's packed layouts, by link count.
const ogf::VertexLayout* layout_for_links(std::uint32_t links) {
  switch (links) {
    case 1: return &ogf::VERTEX60;
    case 2: return &ogf::VERTEX64;
    case 3: return &ogf::VERTEX70;
    case 4: return &ogf::VERTEX76;
    default: return nullptr;
  }
}

// The type id a mesh is written with, as the games' own files hold them
// (engine-facts.md, section 8): 3 and 4 for 3 and 4 links, whatever the
// mesh holds (no file of the games holds 0x481C6600 or 0x5A237F80, so not
// every program that reads the games' files reads them); for 1 and 2
// links the mesh's own where it names the layout (the plain 1 or 2, or the
// constant), else the constant, which both games' engines read.
std::uint32_t type_id_for(const ogf::Mesh& mesh) {
  static constexpr std::uint32_t CONSTANTS[] = {ogf::VERTEX_TYPE_1_LINK, ogf::VERTEX_TYPE_2_LINKS};
  const std::uint32_t links = mesh.link_count();
  if (links == 3 || links == 4) return links;
  if (links < 1 || links > 4) return 0;
  if (mesh.vertex_type_id == links || mesh.vertex_type_id == CONSTANTS[links - 1]) return mesh.vertex_type_id;
  return CONSTANTS[links - 1];
}

struct Box {
  float low[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                  std::numeric_limits<float>::max()};
  float high[3] = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
                   std::numeric_limits<float>::lowest()};
  bool empty = true;
  void add(const float* p) {
    for (int i = 0; i < 3; ++i) {
      low[i] = std::min(low[i], p[i]);
      high[i] = std::max(high[i], p[i]);
    }
    empty = false;
  }
};

// The header: the box of the positions and the sphere around its centre
// that holds them all.
void write_header(Bytes& out, std::uint8_t type, const std::vector<const ogf::Mesh*>& meshes) {
  Box box;
  for (const ogf::Mesh* mesh : meshes)
    for (std::uint32_t k = 0; k < mesh->vertex_count; ++k) box.add(&mesh->positions[3 * std::size_t{k}]);
  float bbox[6] = {0, 0, 0, 0, 0, 0};
  float sphere[4] = {0, 0, 0, 0};
  if (!box.empty) {
    double radius = 0;
    for (int i = 0; i < 3; ++i) {
      bbox[i] = box.low[i];
      bbox[3 + i] = box.high[i];
      sphere[i] = static_cast<float>((static_cast<double>(box.low[i]) + box.high[i]) / 2);
    }
    for (const ogf::Mesh* mesh : meshes)
      for (std::uint32_t k = 0; k < mesh->vertex_count; ++k) {
        const float* p = &mesh->positions[3 * std::size_t{k}];
        double d = 0;
        for (int i = 0; i < 3; ++i) d += (p[i] - static_cast<double>(sphere[i])) * (p[i] - static_cast<double>(sphere[i]));
        radius = std::max(radius, std::sqrt(d));
      }
    // Rounded up, so that the float sphere still holds every vertex.
    sphere[3] = std::nextafter(static_cast<float>(radius), std::numeric_limits<float>::max());
  }
  const std::size_t chunk = out.open_chunk(ogf::OGF_HEADER);
  out.u8(OGF_FORMAT_VERSION);
  out.u8(type);
  out.u16(0);
  out.f32s(bbox, 6);
  out.f32s(sphere, 4);
  out.close_chunk(chunk);
}

void write_vertices(Bytes& out, const ogf::Mesh& mesh) {
  const std::uint32_t links = mesh.link_count();
  const ogf::VertexLayout& layout = *layout_for_links(links);
  const std::size_t chunk = out.open_chunk(ogf::OGF_VERTICES);
  out.u32(type_id_for(mesh));
  out.u32(mesh.vertex_count);
  std::vector<std::uint8_t> record(layout.record_size);
  const bool frame = mesh.tangents.size() == mesh.positions.size() && mesh.binormals.size() == mesh.positions.size();
  for (std::uint32_t k = 0; k < mesh.vertex_count; ++k) {
    std::fill(record.begin(), record.end(), std::uint8_t{0});
    std::uint8_t* r = record.data();
    const std::size_t at3 = 3 * std::size_t{k};
    for (int i = 0; i < 3; ++i) {
      common::store_f32(r + layout.position_offset + 4 * i, mesh.positions[at3 + i]);
      common::store_f32(r + layout.normal_offset + 4 * i, mesh.normals[at3 + i]);
      if (frame) {
        common::store_f32(r + layout.normal_offset + ogf::TANGENT_AFTER_NORMAL + 4 * i, mesh.tangents[at3 + i]);
        common::store_f32(r + layout.normal_offset + ogf::BINORMAL_AFTER_NORMAL + 4 * i, mesh.binormals[at3 + i]);
      }
    }
    common::store_f32(r + layout.uv_offset, mesh.uvs[2 * std::size_t{k}]);
    common::store_f32(r + layout.uv_offset + 4, mesh.uvs[2 * std::size_t{k} + 1]);
    const std::int32_t* bones = &mesh.link_bones[std::size_t{k} * links];
    const float* weights = &mesh.link_weights[std::size_t{k} * links];
    if (links == 1) {
      common::store_u32(r + layout.bone_offset, static_cast<std::uint32_t>(bones[0]));
    } else {
      for (std::uint32_t i = 0; i < links; ++i)
        common::store_u16(r + layout.bone_offset + 2 * i, static_cast<std::uint16_t>(bones[i]));
      // Two links store the second bone's weight; more store all but the
      // last, which gets what they leave of 1.
      if (links == 2) {
        common::store_f32(r + layout.weight_offset, weights[1]);
      } else {
        for (std::uint32_t i = 0; i + 1 < links; ++i) common::store_f32(r + layout.weight_offset + 4 * i, weights[i]);
      }
    }
    out.raw(r, record.size());
  }
  out.close_chunk(chunk);
}

void write_mesh(Bytes& out, const ogf::Mesh& mesh) {
  const bool progressive = !mesh.lods.empty();
  write_header(out, progressive ? MT_SKELETON_GEOMDEF_PM : MT_SKELETON_GEOMDEF_ST, {&mesh});
  std::size_t chunk = out.open_chunk(ogf::OGF_TEXTURE);
  out.stringz(mesh.texture);
  out.stringz(mesh.shader);
  out.close_chunk(chunk);
  write_vertices(out, mesh);
  chunk = out.open_chunk(ogf::OGF_INDICES);
  out.u32(static_cast<std::uint32_t>(mesh.indices.size()));
  for (std::uint16_t index : mesh.indices) out.u16(index);
  out.close_chunk(chunk);
  if (progressive) {
    chunk = out.open_chunk(ogf::OGF_SWIDATA);
    for (int i = 0; i < 4; ++i) out.u32(0);
    out.u32(static_cast<std::uint32_t>(mesh.lods.size()));
    for (const ogf::SwiLod& lod : mesh.lods) {
      out.u32(static_cast<std::uint32_t>(lod.offset));
      out.u16(lod.tris);
      out.u16(lod.verts);
    }
    out.close_chunk(chunk);
  }
}

void write_bone_names(Bytes& out, const ogf::Model& model) {
  const std::size_t chunk = out.open_chunk(ogf::OGF_S_BONE_NAMES);
  out.u32(static_cast<std::uint32_t>(model.bones.size()));
  for (const ogf::SkeletonBone& bone : model.bones) {
    out.stringz(bone.name);
    out.stringz(bone.parent_name);
    out.f32s(bone.box.data(), bone.box.size());
  }
  out.close_chunk(chunk);
}

void write_ik(Bytes& out, const ogf::Model& model) {
  const std::size_t chunk = out.open_chunk(ogf::OGF_S_IKDATA);
  for (const ogf::IkRecord& ik : model.ik) {
    out.u32(IK_VERSION);
    out.stringz(ik.game_mtl_name);
    out.u16(ik.shape_type);
    out.u16(ik.shape_flags);
    out.f32s(ik.box.data(), ik.box.size());
    out.f32s(ik.sphere.data(), ik.sphere.size());
    out.f32s(ik.cylinder.data(), ik.cylinder.size());
    out.u32(ik.joint_type);
    out.f32s(ik.limits.data(), ik.limits.size());
    out.f32(ik.joint_spring);
    out.f32(ik.joint_damping);
    out.u32(ik.joint_flags);
    out.f32(ik.break_force);
    out.f32(ik.break_torque);
    out.f32(ik.friction);
    out.f32s(ik.bind_rot.data(), 3);
    out.f32s(ik.bind_pos.data(), 3);
    out.f32(ik.mass);
    out.f32s(ik.mass_center.data(), 3);
  }
  out.close_chunk(chunk);
}

void write_description(Bytes& out, const ogf::Description& desc) {
  const std::size_t chunk = out.open_chunk(ogf::OGF_S_DESC);
  out.stringz(desc.source_file);
  out.stringz(desc.build_name);
  out.u32(desc.build_time);
  out.stringz(desc.creator);
  out.u32(desc.create_time);
  out.stringz(desc.modifier);
  out.u32(desc.modify_time);
  out.close_chunk(chunk);
}

void write_references(Bytes& out, const ogf::Model& model) {
  if (model.motion_refs_list) {
    std::string list;
    for (const std::string& name : model.motion_refs_list->names) {
      if (!list.empty()) list += ',';
      list += name;
    }
    const std::size_t chunk = out.open_chunk(ogf::OGF_S_MOTION_REFS);
    out.stringz(list);
    out.close_chunk(chunk);
  } else if (model.motion_refs_counted) {
    const std::size_t chunk = out.open_chunk(ogf::OGF_S_MOTION_REFS2);
    out.u32(static_cast<std::uint32_t>(model.motion_refs_counted->names.size()));
    for (const std::string& name : model.motion_refs_counted->names) out.stringz(name);
    out.close_chunk(chunk);
  }
}

void write_params(Bytes& out, const ogf::MotionParams& params) {
  const std::size_t chunk = out.open_chunk(ogf::OGF_S_SMPARAMS);
  out.u16(SMPARAMS_VERSION);
  out.u16(static_cast<std::uint16_t>(params.partitions.size()));
  for (const ogf::Partition& partition : params.partitions) {
    out.stringz(partition.name);
    out.u16(static_cast<std::uint16_t>(partition.bones.size()));
    for (const ogf::PartitionBone& bone : partition.bones) {
      out.stringz(bone.name);
      out.u32(bone.track);
    }
  }
  out.u16(static_cast<std::uint16_t>(params.motions.size()));
  for (const ogf::MotionDef& def : params.motions) {
    out.stringz(def.name);
    out.u32(def.flags);
    out.u16(def.bone_or_part);
    out.u16(def.motion);
    out.f32(def.speed);
    out.f32(def.power);
    out.f32(def.accrue);
    out.f32(def.falloff);
    out.u32(static_cast<std::uint32_t>(def.marks.size()));
    for (const ogf::MotionMark& mark : def.marks) {
      out.text(mark.name);
      out.text("\r\n");
      out.u32(static_cast<std::uint32_t>(mark.intervals.size() / 2));
      out.f32s(mark.intervals.data(), mark.intervals.size());
    }
  }
  out.close_chunk(chunk);
}

// A translation track's keys: the offset and size per axis, and the key
// integers, 8 or 16 bits.
struct TranslationKeys {
  bool held = false;
  bool sixteen = false;
  float init[3] = {0, 0, 0};
  float size[3] = {0, 0, 0};
  std::vector<std::int16_t> keys;  // 3 per frame
};

constexpr int LARGEST_KEY_8 = 127;
constexpr int LARGEST_KEY_16 = 32767;
// A value is on a grid of keys where it lies within this part of a step
// of a key.
constexpr double ON_GRID = 1e-3;

// The largest error of a track's keys, as the engine decodes them (key x
// size + offset in float) and exactly (in double), and the largest step.
struct KeyErrors {
  double engine = 0;
  double exact = 0;
  double step = 0;
};

// 8-bit keys are as exact as 16-bit ones where they err no more than those
// or than a thousandth of their step: float rounding alone can make their
// error a few ulps larger where every value is on their grid.
bool as_exact(double error8, double error16, double step8) { return error8 <= std::max(error16, step8 * ON_GRID); }

// The keys of a track on the grids given (keys.size and keys.init, per
// axis) of keys within +-largest_key, and their errors.
KeyErrors quantise_on_grids(const std::vector<ogf::KeyTranslation>& t, int largest_key, TranslationKeys& keys) {
  KeyErrors errors;
  keys.keys.assign(t.size() * 3, 0);
  for (int axis = 0; axis < 3; ++axis) {
    const float size = keys.size[axis], offset = keys.init[axis];
    errors.step = std::max(errors.step, static_cast<double>(size));
    for (std::size_t f = 0; f < t.size(); ++f) {
      double k = size > 0 ? std::round((t[f][axis] - offset) / size) : 0.0;
      k = std::clamp(k, -static_cast<double>(largest_key), static_cast<double>(largest_key));
      keys.keys[3 * f + axis] = static_cast<std::int16_t>(k);
      const float engine = static_cast<float>(k) * size + offset;
      const double exact = k * static_cast<double>(size) + static_cast<double>(offset);
      errors.engine = std::max(errors.engine, std::abs(static_cast<double>(engine) - t[f][axis]));
      errors.exact = std::max(errors.exact, std::abs(exact - t[f][axis]));
    }
  }
  return errors;
}

// Keys of a grid centred on the track's extent: its midpoint as the
// offset, half the extent over the largest key as the size, so that the
// largest error is half a step.
KeyErrors quantise_centred(const std::vector<ogf::KeyTranslation>& t, int largest_key, TranslationKeys& keys) {
  for (int axis = 0; axis < 3; ++axis) {
    double low = t[0][axis], high = t[0][axis];
    for (const ogf::KeyTranslation& v : t) {
      low = std::min(low, v[axis]);
      high = std::max(high, v[axis]);
    }
    keys.init[axis] = static_cast<float>((low + high) / 2);
    keys.size[axis] = static_cast<float>((high - low) / (2.0 * largest_key));
  }
  return quantise_on_grids(t, largest_key, keys);
}

// The values of one axis, each once, in order; false where there are more
// than `most`.
bool distinct_values(const std::vector<ogf::KeyTranslation>& t, int axis, std::size_t most, std::vector<double>* out) {
  out->clear();
  for (const ogf::KeyTranslation& v : t) {
    const auto at = std::lower_bound(out->begin(), out->end(), v[axis]);
    if (at != out->end() && *at == v[axis]) continue;
    if (out->size() == most) return false;
    out->insert(at, v[axis]);
  }
  return true;
}

// The largest exact error of the values on a grid of 8-bit keys.
double exact_error_on(const std::vector<double>& values, double size, double offset) {
  double worst = 0;
  for (double v : values) {
    const double k = std::clamp(std::round((v - offset) / size), -double{LARGEST_KEY_8}, double{LARGEST_KEY_8});
    worst = std::max(worst, std::abs(k * size + offset - v));
  }
  return worst;
}

// The grid of 8-bit keys that the values of one axis lie on, found from
// the values (sorted, each once): a track of 8-bit keys holds the values
// k x size + offset, whole k within +-127, but not every track uses both
// ends (the engine's own files have tracks of keys from -127 to 126), and
// a grid centred on the extent misses those. The smallest spacing of the
// values is a whole number of steps: of the steps it gives whose grid
// holds every value (within a thousandth of a step) in at most 255 keys,
// the finest; of the offsets that put the lowest value on one of its keys,
// the one that gives the values back most exactly. None where the values
// lie on no such grid.
bool find_grid(const std::vector<double>& values, float* size, float* offset) {
  if (values.size() == 1) {
    *size = 0;
    *offset = static_cast<float>(values[0]);
    return true;
  }
  double spacing = values[1] - values[0];
  for (std::size_t i = 2; i < values.size(); ++i) spacing = std::min(spacing, values[i] - values[i - 1]);
  const double low = values.front(), extent = values.back() - low;
  constexpr double MOST_STEPS = 2 * LARGEST_KEY_8;
  for (double parts = std::floor(MOST_STEPS * spacing / extent + ON_GRID); parts >= 1; --parts) {
    const double steps = std::round(extent / spacing * parts);
    if (steps < 1 || steps > MOST_STEPS) continue;
    const float step = static_cast<float>(extent / steps);
    if (!(step > 0)) continue;
    const bool on_grid = std::all_of(values.begin(), values.end(), [&](double v) {
      const double r = (v - low) / step;
      return std::abs(r - std::round(r)) <= ON_GRID;
    });
    if (!on_grid) continue;
    // The lowest value's key: from -127 to what leaves the highest one at
    // +127 at most; of offsets as exact, the one whose keys are centred.
    double best = std::numeric_limits<double>::infinity(), best_distance = 0;
    for (double k = -LARGEST_KEY_8; k + steps <= LARGEST_KEY_8; ++k) {
      const float candidate = static_cast<float>(low - k * step);
      const double error = exact_error_on(values, step, candidate);
      const double distance = std::abs(2 * k + steps);
      if (error < best || (error == best && distance < best_distance)) {
        best = error;
        best_distance = distance;
        *size = step;
        *offset = candidate;
      }
    }
    return true;
  }
  return false;
}

// Keys of 8 bits on the grid that every axis's values lie on (find_grid).
std::optional<KeyErrors> quantise_on_found_grids(const std::vector<ogf::KeyTranslation>& t, TranslationKeys& keys) {
  std::vector<double> values;
  for (int axis = 0; axis < 3; ++axis)
    if (!distinct_values(t, axis, 2 * LARGEST_KEY_8 + 1, &values) || !find_grid(values, &keys.size[axis], &keys.init[axis]))
      return std::nullopt;
  return quantise_on_grids(t, LARGEST_KEY_8, keys);
}

TranslationKeys translation_keys_of(const ogf::TrackKeys& track) {
  TranslationKeys keys;
  const std::vector<ogf::KeyTranslation>& t = track.translations;
  const bool same = std::all_of(t.begin(), t.end(), [&](const ogf::KeyTranslation& v) {
    return static_cast<float>(v[0]) == static_cast<float>(t[0][0]) &&
           static_cast<float>(v[1]) == static_cast<float>(t[0][1]) &&
           static_cast<float>(v[2]) == static_cast<float>(t[0][2]);
  });
  if (track.translation_held || same) {
    keys.held = true;
    for (int i = 0; i < 3; ++i) keys.init[i] = static_cast<float>(t[0][i]);
    return keys;
  }
  // 16-bit keys err least; 8-bit ones are kept where they are as exact:
  // on the grid centred on the extent, as the engine decodes them, or on
  // the grid that the values lie on, exactly (a track of the engine's own
  // 8-bit keys, whichever keys it uses).
  TranslationKeys centred;
  const KeyErrors error8 = quantise_centred(t, LARGEST_KEY_8, centred);
  const KeyErrors error16 = quantise_centred(t, LARGEST_KEY_16, keys);
  if (as_exact(error8.engine, error16.engine, error8.step)) return centred;
  TranslationKeys found;
  const std::optional<KeyErrors> on_found = quantise_on_found_grids(t, found);
  if (on_found && as_exact(on_found->exact, error16.exact, on_found->step)) return found;
  keys.sixteen = true;
  return keys;
}

// Stores a track: its flags byte, its rotation (one key, or a checksum and
// a key a frame) and its translation (keys with their checksum and size, or
// none), then the offset. Returns the flags.
std::uint8_t write_track(Bytes& out, const ogf::TrackKeys& track, std::uint32_t frames) {
  std::vector<std::array<std::int16_t, 4>> rotations;
  rotations.reserve(track.rotations.size());
  for (const ogf::KeyRotation& q : track.rotations)
    rotations.push_back({quantised_rotation_part(q[0]), quantised_rotation_part(q[1]), quantised_rotation_part(q[2]),
                         quantised_rotation_part(q[3])});
  const bool rotation_held =
      track.rotation_held || std::all_of(rotations.begin(), rotations.end(), [&](const auto& r) { return r == rotations[0]; });
  const TranslationKeys translation = translation_keys_of(track);
  std::uint8_t flags = 0;
  if (rotation_held) flags |= ogf::TRACK_R_ABSENT;
  if (!translation.held) flags |= ogf::TRACK_T_PRESENT;
  if (!translation.held && translation.sixteen) flags |= ogf::TRACK_T_16BIT;
  out.u8(flags);
  if (rotation_held) {
    for (std::int16_t part : rotations[0]) out.i16(part);
  } else {
    Bytes keys;
    for (std::uint32_t f = 0; f < frames; ++f)
      for (std::int16_t part : rotations[f]) keys.i16(part);
    out.u32(key_checksum(keys.bytes().data(), keys.bytes().size()));
    out.raw(keys.bytes().data(), keys.bytes().size());
  }
  if (!translation.held) {
    Bytes keys;
    for (std::int16_t k : translation.keys) {
      if (translation.sixteen)
        keys.i16(k);
      else
        keys.u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(k)));
    }
    out.u32(key_checksum(keys.bytes().data(), keys.bytes().size()));
    out.raw(keys.bytes().data(), keys.bytes().size());
    out.f32s(translation.size, 3);
  }
  out.f32s(translation.init, 3);
  return flags;
}

// The bytes of a stored track of `frames` frames with these flags.
std::uint64_t stored_track_size(std::uint8_t flags, std::uint32_t frames) {
  std::uint64_t size = 1;
  size += (flags & ogf::TRACK_R_ABSENT) != 0 ? 8 : 4 + 8 * std::uint64_t{frames};
  if ((flags & ogf::TRACK_T_PRESENT) != 0)
    size += 4 + ((flags & ogf::TRACK_T_16BIT) != 0 ? 6 : 3) * std::uint64_t{frames} + 12;
  return size + 12;
}

// A motion's sub-chunk (its payload) from the sizes of its tracks.
std::uint64_t motion_size(const MotionSource& motion, std::uint64_t tracks) {
  return motion.motion_name().size() + 1 + 4 + tracks;
}

// The motions chunk's payload: sub-chunk 0 with the count, then one
// sub-chunk per motion.
std::uint64_t motions_chunk_size(const std::vector<std::uint64_t>& motion_sizes) {
  std::uint64_t size = 8 + 4;
  for (std::uint64_t motion : motion_sizes) size += 8 + motion;
  return size;
}

// The keys go to the file in pieces of about this size: the buffer they
// are stored in is drained once it has grown past it.
constexpr std::size_t STREAM_PIECE = 1u << 20;

bool write_motions(const MotionSet& set, const KeyLayout& layout, std::FILE* file) {
  Bytes out;
  out.chunk_header(ogf::OGF_S_MOTIONS, layout.chunk_size);
  out.chunk_header(0, 4);
  out.u32(static_cast<std::uint32_t>(set.motions.size()));
  ogf::TrackKeys keys;
  for (std::size_t m = 0; m < set.motions.size(); ++m) {
    const MotionSource& motion = *set.motions[m];
    out.chunk_header(static_cast<std::uint32_t>(m + 1), layout.motion_sizes[m]);
    out.stringz(motion.motion_name());
    out.u32(motion.frame_count());
    for (std::size_t t = 0; t < motion.track_count(); ++t) {
      motion.keys_of_track(t, &keys);
      // The sizes written before are those of the layout: the keys must be
      // stored as they were then.
      if (write_track(out, keys, motion.frame_count()) != layout.track_flags[m][t]) return false;
      if (out.size() >= STREAM_PIECE && !out.drain_to(file)) return false;
    }
  }
  return out.drain_to(file);
}

bool finite_keys(const ogf::TrackKeys& track) {
  for (const ogf::KeyRotation& q : track.rotations)
    if (!std::all_of(q.begin(), q.end(), [](double v) { return std::isfinite(v); })) return false;
  // Translations are stored as floats (the offset, the size): beyond 1e30
  // their extent would not be one.
  for (const ogf::KeyTranslation& t : track.translations)
    if (!std::all_of(t.begin(), t.end(), [](double v) { return std::isfinite(v) && std::abs(v) < 1e30; })) return false;
  return true;
}

bool finite(const float* v, std::size_t n) {
  return std::all_of(v, v + n, [](float x) { return std::isfinite(x); });
}

}  // namespace

std::uint32_t key_checksum(const std::uint8_t* bytes, std::size_t size) {
  static const std::array<std::uint32_t, 256> TABLE = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return table;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) crc = TABLE[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  crc ^= 0xFFFFFFFFu;
  return crc == 0 ? 1 : crc;
}

std::int16_t quantised_rotation_part(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<std::int16_t>(std::clamp(std::round(v * ROTATION_SCALE), -ROTATION_SCALE, ROTATION_SCALE));
}

std::optional<Refusal> check_motions(const MotionSet& motions, const std::vector<ogf::SkeletonBone>& bones) {
  if (motions.motions.empty()) return std::nullopt;
  if (motions.params == nullptr) return Refusal{Problem::MOTIONS_WITHOUT_PARAMS, ""};
  const ogf::MotionParams& params = *motions.params;
  if (params.partitions.size() > MAX_PARTITIONS)
    return Refusal{Problem::TOO_MANY_PARTITIONS, std::to_string(params.partitions.size())};
  // Every bone once, under its own name, driven by the track of its index.
  std::vector<bool> named(bones.size(), false);
  std::size_t entries = 0;
  for (const ogf::Partition& partition : params.partitions) {
    if (has_upper_case(partition.name)) return Refusal{Problem::NAME_NOT_LOWER_CASE, partition.name};
    if (partition.name.size() > MAX_MOTION_NAME) return Refusal{Problem::NAME_TOO_LONG, partition.name};
    for (const ogf::PartitionBone& bone : partition.bones) {
      ++entries;
      if (bone.track >= bones.size() || named[bone.track] || bones[bone.track].name != bone.name)
        return Refusal{Problem::PARTITION_BONES, bone.name};
      named[bone.track] = true;
    }
  }
  if (entries != bones.size()) return Refusal{Problem::PARTITION_BONES, ""};
  if (motions.motions.size() > MAX_MOTIONS) return Refusal{Problem::TOO_MANY_MOTIONS, ""};
  if (params.motions.size() != motions.motions.size()) return Refusal{Problem::PARAMS_DO_NOT_MATCH, ""};
  // The largest size of the keys: a key a frame for every track that can
  // change, translations in 16 bits. A chunk of that size is what the keys
  // take at most, so a set within the bound always fits; one beyond it is
  // one whose tracks move for millions of frames.
  std::vector<std::uint64_t> largest(motions.motions.size());
  std::size_t largest_motion = 0;
  for (std::size_t m = 0; m < motions.motions.size(); ++m) {
    const MotionSource& motion = *motions.motions[m];
    const ogf::MotionDef& def = params.motions[m];
    const std::string& name = motion.motion_name();
    if (def.name != name) return Refusal{Problem::PARAMS_DO_NOT_MATCH, name};
    if (has_upper_case(name)) return Refusal{Problem::NAME_NOT_LOWER_CASE, name};
    if (name.size() > MAX_MOTION_NAME) return Refusal{Problem::NAME_TOO_LONG, name};
    if (motion.frame_count() == 0) return Refusal{Problem::NO_FRAMES, name};
    if (motion.frame_count() > MAX_FRAMES) return Refusal{Problem::TOO_MANY_FRAMES, name};
    if (motion.track_count() != bones.size()) return Refusal{Problem::TRACKS_DO_NOT_MATCH, name};
    std::uint64_t tracks = 0;
    for (std::size_t t = 0; t < motion.track_count(); ++t) {
      const TrackChanges changes = motion.changes_of_track(t);
      std::uint8_t flags = changes.rotation ? 0 : ogf::TRACK_R_ABSENT;
      if (changes.translation) flags |= ogf::TRACK_T_PRESENT | ogf::TRACK_T_16BIT;
      tracks += stored_track_size(flags, motion.frame_count());
    }
    largest[m] = motion_size(motion, tracks);
    if (largest[m] > largest[largest_motion]) largest_motion = m;
    for (const ogf::MotionMark& mark : def.marks) {
      const std::size_t count = mark.intervals.size() / 2;
      if (mark.name.find_first_of("\r\n") != std::string::npos || (count & 0xFF) == 10 || (count & 0xFF) == 13 ||
          mark.intervals.size() % 2 != 0)
        return Refusal{Problem::BAD_MARK, name};
    }
  }
  const std::uint64_t chunk = motions_chunk_size(largest);
  if (chunk > MAX_CHUNK_SIZE) {
    const MotionSource& longest = *motions.motions[largest_motion];
    return Refusal{Problem::MOTIONS_TOO_LARGE, longest.motion_name(), chunk, longest.frame_count()};
  }
  return std::nullopt;
}

std::optional<Refusal> lay_out_keys(const MotionSet& motions, KeyLayout* layout) {
  *layout = KeyLayout{};
  layout->track_flags.resize(motions.motions.size());
  ogf::TrackKeys keys;
  Bytes stored;
  for (std::size_t m = 0; m < motions.motions.size(); ++m) {
    const MotionSource& motion = *motions.motions[m];
    const std::uint32_t frames = motion.frame_count();
    std::uint64_t tracks = 0;
    for (std::size_t t = 0; t < motion.track_count(); ++t) {
      motion.keys_of_track(t, &keys);
      const bool rotations = keys.rotation_held ? keys.rotations.size() == 1 : keys.rotations.size() == frames;
      const bool translations =
          keys.translation_held ? keys.translations.size() == 1 : keys.translations.size() == frames;
      if (!keys.usable || !rotations || !translations)
        return Refusal{Problem::TRACKS_DO_NOT_MATCH, motion.motion_name()};
      if (!finite_keys(keys)) return Refusal{Problem::NOT_FINITE, motion.motion_name()};
      stored.clear();
      const std::uint8_t flags = write_track(stored, keys, frames);
      layout->track_flags[m].push_back(flags);
      tracks += stored_track_size(flags, frames);
    }
    layout->motion_sizes.push_back(motion_size(motion, tracks));
  }
  layout->chunk_size = motions_chunk_size(layout->motion_sizes);
  // Within check_motions' bound this cannot be; a source whose tracks
  // change where it said they could not is still refused, not cut.
  if (layout->chunk_size > MAX_CHUNK_SIZE) {
    const std::size_t m = static_cast<std::size_t>(
        std::max_element(layout->motion_sizes.begin(), layout->motion_sizes.end()) - layout->motion_sizes.begin());
    return Refusal{Problem::MOTIONS_TOO_LARGE, motions.motions[m]->motion_name(), layout->chunk_size,
                   motions.motions[m]->frame_count()};
  }
  return std::nullopt;
}

std::optional<Refusal> check_model(const ogf::Model& model, Game game, const MotionSet& own_motions) {
  const std::size_t bone_count = model.bones.size();
  if (bone_count == 0) return Refusal{Problem::NO_BONES, ""};
  if (bone_count > MAX_BONES) return Refusal{Problem::TOO_MANY_BONES, std::to_string(bone_count)};
  if (model.ik.size() != bone_count) return Refusal{Problem::IK_MISSING, ""};
  for (std::size_t b = 0; b < bone_count; ++b) {
    const ogf::SkeletonBone& bone = model.bones[b];
    if (has_upper_case(bone.name) || has_upper_case(bone.parent_name))
      return Refusal{Problem::NAME_NOT_LOWER_CASE, bone.name};
    if (bone.name.empty() || bone.name.size() > MAX_BONE_NAME) return Refusal{Problem::NAME_TOO_LONG, bone.name};
    for (std::size_t c = 0; c < b; ++c)
      if (model.bones[c].name == bone.name) return Refusal{Problem::DUPLICATE_BONE_NAME, bone.name};
    if ((b == 0) != bone.parent_name.empty()) return Refusal{Problem::ROOT_NOT_FIRST, bone.name};
    if (b > 0 && std::none_of(model.bones.begin(), model.bones.end(),
                              [&](const ogf::SkeletonBone& other) { return other.name == bone.parent_name; }))
      return Refusal{Problem::UNKNOWN_PARENT, bone.name};
    const ogf::IkRecord& ik = model.ik[b];
    if (!finite(bone.box.data(), bone.box.size()) || !finite(ik.bind_rot.data(), 3) || !finite(ik.bind_pos.data(), 3))
      return Refusal{Problem::NOT_FINITE, bone.name};
  }
  if (model.meshes.empty()) return Refusal{Problem::NO_MESHES, ""};
  for (std::size_t m = 0; m < model.meshes.size(); ++m) {
    const ogf::Mesh& mesh = model.meshes[m];
    const std::string number = std::to_string(m);
    const std::uint32_t links = mesh.link_count();
    if (layout_for_links(links) == nullptr) return Refusal{Problem::LAYOUT_NOT_FOR_GAME, number};
    if (game == Game::SOC && (links > 2 || type_id_for(mesh) != (links == 1 ? ogf::VERTEX_TYPE_1_LINK
                                                                            : ogf::VERTEX_TYPE_2_LINKS)))
      return Refusal{Problem::LAYOUT_NOT_FOR_GAME, number};
    if (mesh.vertex_count > MAX_MESH_VERTICES || mesh.indices.size() / 3 > MAX_MESH_TRIANGLES)
      return Refusal{Problem::MESH_TOO_LARGE, number};
    if (mesh.shader.empty()) return Refusal{Problem::EMPTY_SHADER, number};
    if (mesh.texture.size() > MAX_TEXTURE_NAME || mesh.shader.size() > MAX_TEXTURE_NAME)
      return Refusal{Problem::NAME_TOO_LONG, mesh.texture};
    if (mesh.indices.empty() || mesh.indices.size() % 3 != 0) return Refusal{Problem::BAD_INDICES, number};
    for (std::uint16_t index : mesh.indices)
      if (index >= mesh.vertex_count) return Refusal{Problem::BAD_INDICES, number};
    const std::size_t n = std::size_t{mesh.vertex_count};
    if (mesh.positions.size() != 3 * n || mesh.normals.size() != 3 * n || mesh.uvs.size() != 2 * n ||
        mesh.link_bones.size() != links * n || mesh.link_weights.size() != links * n)
      return Refusal{Problem::LAYOUT_NOT_FOR_GAME, number};
    for (std::int32_t bone : mesh.link_bones)
      if (bone < 0 || static_cast<std::size_t>(bone) >= bone_count) return Refusal{Problem::BAD_BONE_INDEX, number};
    if (!finite(mesh.positions.data(), mesh.positions.size()) || !finite(mesh.normals.data(), mesh.normals.size()) ||
        !finite(mesh.uvs.data(), mesh.uvs.size()) || !finite(mesh.link_weights.data(), mesh.link_weights.size()) ||
        !finite(mesh.tangents.data(), mesh.tangents.size()) || !finite(mesh.binormals.data(), mesh.binormals.size()))
      return Refusal{Problem::NOT_FINITE, number};
  }
  if (model.motion_refs_list) {
    if (model.motion_refs_list->names.size() > MAX_LIST_REFERENCES)
      return Refusal{Problem::TOO_MANY_REFERENCES, std::to_string(model.motion_refs_list->names.size())};
    for (const std::string& name : model.motion_refs_list->names)
      if (name.find(',') != std::string::npos) return Refusal{Problem::REFERENCE_WITH_COMMA, name};
  }
  return check_motions(own_motions, model.bones);
}

bool write_model_file(const ogf::Model& model, const MotionSet& own_motions, const KeyLayout& layout,
                      std::FILE* file) {
  Bytes out;
  std::vector<const ogf::Mesh*> meshes;
  for (const ogf::Mesh& mesh : model.meshes) meshes.push_back(&mesh);
  const bool animated = !own_motions.motions.empty() || model.motion_refs_list || model.motion_refs_counted;
  write_header(out, animated ? MT_SKELETON_ANIM : MT_SKELETON_RIGID, meshes);
  if (model.description) write_description(out, *model.description);
  const std::size_t children = out.open_chunk(ogf::OGF_CHILDREN);
  for (std::size_t m = 0; m < model.meshes.size(); ++m) {
    const std::size_t child = out.open_chunk(static_cast<std::uint32_t>(m));
    write_mesh(out, model.meshes[m]);
    out.close_chunk(child);
  }
  out.close_chunk(children);
  write_bone_names(out, model);
  write_ik(out, model);
  if (model.user_data) {
    const std::size_t chunk = out.open_chunk(ogf::OGF_S_USERDATA);
    out.stringz(*model.user_data);
    out.close_chunk(chunk);
  }
  if (model.lod_reference) {
    const std::size_t chunk = out.open_chunk(ogf::OGF_S_LODS);
    out.text(*model.lod_reference);
    out.text("\r\n");
    out.close_chunk(chunk);
  }
  write_references(out, model);
  if (own_motions.motions.empty()) return out.drain_to(file);
  write_params(out, *own_motions.params);
  return out.drain_to(file) && write_motions(own_motions, layout, file);
}

bool write_motion_file(const MotionSet& motions, const KeyLayout& layout, std::FILE* file) {
  // The motions first, then their parameters, as the engine's own files.
  if (!write_motions(motions, layout, file)) return false;
  Bytes out;
  write_params(out, *motions.params);
  return out.drain_to(file);
}

}  // namespace ogfwriter
