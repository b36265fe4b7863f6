/*
 * Turns the records of a walk into an owned Model, and decodes packed motion keys to doubles on
 * the way. The ModelBuilder callbacks depend on their order: a texture record leaves names
 * pending, the next vertex record makes a mesh with them, and index and LOD records then fill that
 * mesh. The start and end of a nested model clear this state, so nothing carries over between
 * models. Motion files are read without a walk: their parameters chunk comes first, because its
 * bone count is needed to read the motions, which then pass through the same on_motions.
 */
#include "ogf/model.h"

#include <algorithm>

#include "common/little_endian.h"
#include "ogf/chunk_readers.h"

namespace ogf {

namespace {

// A double, so the integer parts are promoted before the division: 32767 gives exactly 1.0 and
// 16384 gives about 0.500015.
constexpr double QUAT_PART_SCALE = 32767.0;

// N is deduced from the record's field, so a field whose size differs from the model's array fails
// to compile instead of losing values.
template <std::size_t N>
std::array<float, N> to_array(const float (&values)[N]) {
  std::array<float, N> out{};
  std::copy(std::begin(values), std::end(values), out.begin());
  return out;
}

KeyRotation rotation_of(const QuatKey& key) {
  return {key.q[0] / QUAT_PART_SCALE, key.q[1] / QUAT_PART_SCALE, key.q[2] / QUAT_PART_SCALE,
          key.q[3] / QUAT_PART_SCALE};
}

}  // namespace

MotionKeys decode_motion_keys(const Motion& motion) {
  MotionKeys keys;
  keys.name.assign(motion.name);
  keys.frames = motion.frames;
  keys.tracks.reserve(motion.tracks.size());
  for (const BoneTrack& track : motion.tracks) {
    // The entry is added before the track is checked, so an unusable track still takes its place
    // and positions in keys.tracks stay equal to track indices.
    TrackKeys& out = keys.tracks.emplace_back();
    if (!track.complete || !track.has_layout()) continue;
    out.usable = true;
    // A held rotation is one key whatever the frame count; a key per frame
    // stands in the file, so the count is bounded by its size.
    out.rotation_held = (track.flags & TRACK_R_ABSENT) != 0;
    const std::uint32_t rotation_keys = track.rotation_key_count();
    out.rotations.reserve(rotation_keys);
    for (std::uint32_t k = 0; k < rotation_keys; ++k) out.rotations.push_back(rotation_of(track.rotation_key(k)));
    out.translation_held = (track.flags & TRACK_T_PRESENT) == 0;
    // Without translation keys p alone is the position, so one value is stored and p2 is not used.
    if (out.translation_held) {
      out.translations.push_back({track.p[0], track.p[1], track.p[2]});
      continue;
    }
    const std::uint32_t translation_keys = track.translation_key_count();
    out.translations.reserve(translation_keys);
    for (std::uint32_t k = 0; k < translation_keys; ++k) {
      std::int32_t key[3];
      track.translation_key(k, key);
      KeyTranslation t;
      // Both floats are widened before the arithmetic, so no step rounds to single precision. A
      // key of 100 with p2 0.5 and p 2 gives 52.
      for (int i = 0; i < 3; ++i) t[i] = key[i] * static_cast<double>(track.p2[i]) + static_cast<double>(track.p[i]);
      out.translations.push_back(t);
    }
  }
  return keys;
}

void ModelBuilder::on_nested_model_begin() {
  current_mesh_.reset();
  pending_texture_.clear();
  pending_shader_.clear();
  // The first nested model gets 0, the next 1. The counter is not reset when a nested model ends,
  // so the numbers stay unique within one builder.
  nested_model_ = nested_models_seen_++;
}

void ModelBuilder::on_nested_model_end() {
  current_mesh_.reset();
  pending_texture_.clear();
  pending_shader_.clear();
  nested_model_.reset();
}

// The names stay pending until another texture record or a nested model boundary, so several
// vertex chunks after one texture all get it.
void ModelBuilder::on_texture(const TextureName& texture) {
  pending_texture_.assign(texture.name);
  pending_shader_.assign(texture.shader);
}

void ModelBuilder::on_vertices(const VertexChunk& chunk) {
  const VertexBlock& block = chunk.block;
  if (!chunk.head_present || chunk.read_failed || block.layout == nullptr) return;
  // Taken before the append, so it is the new mesh's index. An index stays valid when the vector
  // grows and moves its meshes; a pointer or reference kept across callbacks would not.
  current_mesh_ = model_.meshes.size();
  Mesh& mesh = model_.meshes.emplace_back();
  mesh.nested_model = nested_model_;
  mesh.texture = pending_texture_;
  mesh.shader = pending_shader_;
  mesh.vertex_type_id = block.vertex_type_id;
  mesh.layout = block.layout;
  // Counts the records that are there, not the declared number, so the arrays below have no
  // unfilled tail when the chunk is cut short.
  const std::uint32_t count = block.records_present();
  mesh.vertex_count = count;
  const bool tangent_frame = block.layout->has_tangent_frame;
  const std::uint32_t links = block.layout->link_count;
  // The count is widened before it is multiplied, so with a 64-bit size_t a large 32-bit count
  // cannot wrap and leave the array too small.
  mesh.positions.resize(std::size_t{count} * 3);
  mesh.normals.resize(std::size_t{count} * 3);
  if (tangent_frame) {
    mesh.tangents.resize(std::size_t{count} * 3);
    mesh.binormals.resize(std::size_t{count} * 3);
  }
  mesh.uvs.resize(std::size_t{count} * 2);
  mesh.link_bones.resize(std::size_t{count} * links);
  mesh.link_weights.resize(std::size_t{count} * links);
  for (std::uint32_t k = 0; k < count; ++k) {
    const VertexView v = block.vertex(k);
    // Vertex 2 starts at 6 and fills elements 6 to 8 of each three-part array; its u and v go to 4
    // and 5.
    const std::size_t at3 = 3 * std::size_t{k};
    for (int i = 0; i < 3; ++i) {
      mesh.positions[at3 + i] = v.position(i);
      mesh.normals[at3 + i] = v.normal(i);
      if (tangent_frame) {
        mesh.tangents[at3 + i] = v.tangent(i);
        mesh.binormals[at3 + i] = v.binormal(i);
      }
    }
    mesh.uvs[2 * std::size_t{k}] = v.u();
    mesh.uvs[2 * std::size_t{k} + 1] = v.v();
    if (links == 0) continue;
    const VertexLinks vertex_links = v.links();
    for (std::uint32_t i = 0; i < links; ++i) {
      // Links are stored vertex by vertex: with 2 links each, link 1 of vertex 3 is element 7.
      mesh.link_bones[std::size_t{k} * links + i] = vertex_links.bones[i];
      mesh.link_weights[std::size_t{k} * links + i] = vertex_links.weights[i];
    }
  }
}

void ModelBuilder::on_indices(const IndexChunk& chunk) {
  if (!chunk.head_present || chunk.read_failed || !current_mesh_) return;
  // Replaces the list, so the last index chunk read for a mesh is the one that counts.
  model_.meshes[*current_mesh_].indices.assign(chunk.block.indices.begin(), chunk.block.indices.end());
}

void ModelBuilder::on_lods(const LodChunk& chunk) {
  if (!chunk.head_present || !current_mesh_ || chunk.table.lods.empty()) return;
  model_.meshes[*current_mesh_].lods = chunk.table.lods;
}

void ModelBuilder::on_bone_names(const BoneNamesChunk& chunk) {
  if (chunk.read_failed || !chunk.head_present) return;
  // A later chunk replaces the whole skeleton; one that could not be read leaves the earlier bones
  // in place.
  model_.bones.clear();
  for (const Bone& bone : chunk.names.bones)
    model_.bones.push_back(SkeletonBone{std::string(bone.name), std::string(bone.parent_name), to_array(bone.box)});
}

void ModelBuilder::on_ik_data(const IkData& ik) {
  if (ik.read_failed) return;
  // Set even when the chunk holds no records, which tells an empty IK chunk from none at all.
  model_.has_ik = true;
  model_.ik.clear();
  for (const IkBone& bone : ik.bones) {
    IkRecord& record = model_.ik.emplace_back();
    record.lead_in = bone.lead_in;
    record.game_mtl_name.assign(bone.game_mtl_name);
    record.shape_type = bone.shape_type;
    record.shape_flags = bone.shape_flags;
    record.box = to_array(bone.box);
    record.sphere = to_array(bone.sphere);
    record.cylinder = to_array(bone.cylinder);
    record.has_joint = bone.has_joint;
    record.joint_type = bone.joint_type;
    record.limits = to_array(bone.limits);
    record.joint_spring = bone.joint_spring;
    record.joint_damping = bone.joint_damping;
    record.joint_flags = bone.joint_flags;
    record.break_force = bone.break_force;
    record.break_torque = bone.break_torque;
    record.friction = bone.friction;
    record.bind_rot = to_array(bone.bind_rot);
    record.bind_pos = to_array(bone.bind_pos);
    record.mass = bone.mass;
    record.mass_center = to_array(bone.mass_center);
  }
}

void ModelBuilder::on_motions(const Motions& motions) {
  if (motions.read_failed) return;
  // Appends, unlike the bone and IK callbacks, so the motions of several chunks add up.
  for (const Motion& motion : motions.motions) model_.motions.push_back(decode_motion_keys(motion));
}

void ModelBuilder::on_motion_params(const MotionParams& params) {
  if (!params.read_failed) model_.motion_params = params;
}

void ModelBuilder::on_motion_refs(const MotionRefs& refs) {
  if (refs.read_failed) return;
  if (refs.chunk_id == OGF_S_MOTION_REFS)
    model_.motion_refs_list = refs;
  else
    model_.motion_refs_counted = refs;
}

void ModelBuilder::on_description(const Description& desc) {
  if (!desc.read_failed) model_.description = desc;
}

void ModelBuilder::on_header_v4(const HeaderV4& header) {
  // A nested model's header is its own; the model's type is the first one
  // outside them.
  if (!nested_model_ && !model_.model_type && header.bytes_present >= 2) model_.model_type = header.model_type;
}

void ModelBuilder::on_user_data(const UserData& user_data) {
  if (!user_data.read_failed) model_.user_data = user_data.text;
}

void ModelBuilder::on_lod_reference(const LodReference& lod) {
  if (!lod.read_failed) model_.lod_reference = lod.name;
}

// ---- motion files ----

bool starts_like_motion_file(const ByteSource& source, bool* read_failed) {
  std::uint8_t first_id[4];
  const std::optional<std::size_t> got = source.read(0, first_id);
  *read_failed = !got;
  // A source shorter than four bytes is not an I/O error: the answer is false with *read_failed
  // also false.
  if (!got || *got < sizeof first_id) return false;
  const std::uint32_t id = common::load_u32(first_id);
  return id == OGF_S_MOTIONS || id == OGF_S_SMPARAMS;
}

std::optional<MotionFileParams> read_motion_file_params(const ByteSource& source, bool* read_failed) {
  *read_failed = false;
  std::optional<ChunkSource> chunk = find_top_level_chunk(source, OGF_S_SMPARAMS);
  if (!chunk) return std::nullopt;
  MotionFileParams read{read_motion_params(*chunk), chunk->payload_offset()};
  // The reader reports failure through the chunk, so this check must follow the parsing; what was
  // parsed before the failure is dropped.
  if (chunk->read_failed()) {
    *read_failed = true;
    return std::nullopt;
  }
  return read;
}

MotionFileRead read_motion_file(const ByteSource& source, Model* model, bool* has_motions) {
  *has_motions = false;
  bool read_failed = false;
  std::optional<MotionFileParams> params = read_motion_file_params(source, &read_failed);
  if (read_failed) return MotionFileRead::READ_FAILED;
  // Taken before the next line moves the parameters into the model. Without a parameters chunk the
  // motions are read for 0 bones.
  const std::uint32_t bone_count = params ? params->params.bone_count() : 0;
  if (params) model->motion_params = std::move(params->params);
  if (std::optional<ChunkSource> chunk = find_top_level_chunk(source, OGF_S_MOTIONS)) {
    const Motions motions = read_motions(*chunk, bone_count);
    if (chunk->read_failed()) return MotionFileRead::READ_FAILED;
    *has_motions = true;
    // A temporary builder is enough, since on_motions uses no state of the walk but the model
    // itself.
    ModelBuilder(*model).on_motions(motions);
  }
  return MotionFileRead::OK;
}

}  // namespace ogf
