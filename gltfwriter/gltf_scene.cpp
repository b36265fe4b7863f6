/*
 * Turns a model held in memory into a GltfDocument, in stages that share the object's state. The
 * skeleton stage settles each bone's parent and sets the flag that later lets the nodes and skin
 * weights be written, so it has to come first. Motions are then converted and only collected; the
 * last stage lays out skeleton, meshes, animations, scene extras and images, and moves the
 * document out. A bone's number in the model serves throughout as its node number in the channels
 * and its joint number in the skin, so bones must keep their order. Bad input is dropped or
 * replaced, mostly with a note, rather than stopping the export.
 */
#include "gltfwriter/gltf_scene.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "common/ascii_case.h"
#include "gltfwriter/gltf_extras.h"
#include "gltfwriter/gltf_texts.h"
#include "gltfwriter/pose.h"
#include "gltfwriter/tangent_frame.h"

namespace gltfwriter {

namespace {

// The rate handed to the document with each animation's frame count: 30 frames take one second.
constexpr double FRAMES_PER_SECOND = 30.0;
// Stands for a stored bone number that does not fit 16 bits, so the largest number add_mesh takes
// as it is is 65534.
constexpr std::uint16_t NO_JOINT = 0xFFFF;

// Adds one to the count for each value replaced, so a vertex with three bad coordinates counts
// three. glTF allows no NaN or infinity in its vertex data.
float finite_or_zero(float v, std::uint64_t* not_finite) {
  if (std::isfinite(v)) return v;
  ++*not_finite;
  return 0;
}

// A progressive mesh's most detailed level: 3 x tris indices from its
// offset; the whole index list otherwise, or where the level does not fit.
std::pair<std::size_t, std::size_t> detailed_range(const ogf::Mesh& mesh) {
  std::size_t first = 0, count = mesh.indices.size();
  if (!mesh.lods.empty() && mesh.lods.front().offset >= 0) {
    const std::size_t offset = static_cast<std::size_t>(mesh.lods.front().offset);
    const std::size_t level_count = 3 * std::size_t{mesh.lods.front().tris};
    // The offset is tested first so that the subtraction cannot wrap, and no sum is formed that
    // could. With 300 indices and an offset of 60, a level of 50 triangles needs 150 of the 240
    // left and gives {60, 150}; one of 90 needs 270, so the whole list {0, 300} is taken.
    if (offset <= mesh.indices.size() && level_count <= mesh.indices.size() - offset) {
      first = offset;
      count = level_count;
    }
  }
  // The pair is a start and a length, not a start and an end.
  return {first, count};
}

using Json = nlohmann::ordered_json;

// Floats as the document writes them: the double of the same value.
template <std::size_t N>
Json float_values(const std::array<float, N>& values) {
  Json out = Json::array();
  for (float v : values) out.push_back(static_cast<double>(v));
  return out;
}

// Names come from the model's bytes, which need not be UTF-8: a byte that
// is not becomes U+FFFD, as in the document.
std::string json_text(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

// What glTF has no place for in a bone: its IK record.
std::string bone_extras(const ogf::IkRecord& ik) {
  namespace x = extras;
  // The JSON type keeps insertion order, so the keys come out in the order they are set here.
  Json out = Json::object();
  out[x::GAME_MATERIAL] = ik.game_mtl_name;
  out[x::SHAPE_TYPE] = ik.shape_type;
  out[x::SHAPE_FLAGS] = ik.shape_flags;
  out[x::SHAPE_BOX] = float_values(ik.box);
  out[x::SHAPE_SPHERE] = float_values(ik.sphere);
  out[x::SHAPE_CYLINDER] = float_values(ik.cylinder);
  // A record without a joint leaves these keys out instead of writing zeros, so that a reader can
  // tell it from a rigid joint, whose type is 0.
  if (ik.has_joint) {
    out[x::JOINT_TYPE] = ik.joint_type;
    out[x::JOINT_LIMITS] = float_values(ik.limits);
    out[x::JOINT_SPRING] = static_cast<double>(ik.joint_spring);
    out[x::JOINT_DAMPING] = static_cast<double>(ik.joint_damping);
    out[x::JOINT_FLAGS] = ik.joint_flags;
    out[x::BREAK_FORCE] = static_cast<double>(ik.break_force);
    out[x::BREAK_TORQUE] = static_cast<double>(ik.break_torque);
    out[x::FRICTION] = static_cast<double>(ik.friction);
  }
  out[x::MASS] = static_cast<double>(ik.mass);
  out[x::CENTER_OF_MASS] = float_values(ik.mass_center);
  return json_text(out);
}

// ... in an animation: its motion parameters and the file it came from.
std::string motion_extras(const ogf::MotionDef* def, const std::string& motion_file) {
  namespace x = extras;
  Json out = Json::object();
  if (def != nullptr) {
    out[x::MOTION_FLAGS] = def->flags;
    out[x::BONE_OR_PART] = def->bone_or_part;
    out[x::SPEED] = static_cast<double>(def->speed);
    out[x::POWER] = static_cast<double>(def->power);
    out[x::ACCRUE] = static_cast<double>(def->accrue);
    out[x::FALLOFF] = static_cast<double>(def->falloff);
    // A motion with parameters but no marks still gets an empty array; the key is absent only when
    // there is no definition.
    Json marks = Json::array();
    for (const ogf::MotionMark& mark : def->marks) {
      Json intervals = Json::array();
      for (float v : mark.intervals) intervals.push_back(static_cast<double>(v));
      marks.push_back({{x::MARK_NAME, mark.name}, {x::MARK_INTERVALS, std::move(intervals)}});
    }
    out[x::MARKS] = std::move(marks);
  }
  if (!motion_file.empty()) out[x::MOTION_FILE] = motion_file;
  // With nothing to keep, the result is an empty string and not the text of an empty object. That
  // happens for one of the model's own motions that has no definition.
  return out.empty() ? std::string() : json_text(out);
}

// ... in the scene: the model's type, partitions, references, user data,
// level of detail and description.
std::string scene_extras(const ogf::Model& model) {
  namespace x = extras;
  Json out = Json::object();
  if (model.model_type) out[x::MODEL_TYPE] = *model.model_type;
  if (model.motion_params && !model.motion_params->partitions.empty()) {
    Json partitions = Json::array();
    for (const ogf::Partition& partition : model.motion_params->partitions) {
      Json bones = Json::array();
      for (const ogf::PartitionBone& bone : partition.bones) bones.push_back(bone.name);
      partitions.push_back({{x::PARTITION_NAME, partition.name}, {x::PARTITION_BONES, std::move(bones)}});
    }
    out[x::PARTITIONS] = std::move(partitions);
  }
  // A model may hold its references in either of two forms. The list form wins when both are
  // there, and the counted one is then not written.
  const ogf::MotionRefs* refs = model.motion_refs_list      ? &*model.motion_refs_list
                                : model.motion_refs_counted ? &*model.motion_refs_counted
                                                            : nullptr;
  if (refs != nullptr) out[x::MOTION_REFS] = refs->names;
  if (model.user_data) out[x::USER_DATA] = *model.user_data;
  if (model.lod_reference) out[x::LOD] = *model.lod_reference;
  if (model.description) {
    const ogf::Description& d = *model.description;
    out[x::DESCRIPTION] = {{x::DESC_SOURCE, d.source_file}, {x::DESC_BUILD_NAME, d.build_name},
                           {x::DESC_BUILD_TIME, d.build_time}, {x::DESC_CREATOR, d.creator},
                           {x::DESC_CREATE_TIME, d.create_time}, {x::DESC_MODIFIER, d.modifier},
                           {x::DESC_MODIFY_TIME, d.modify_time}};
  }
  return out.empty() ? std::string() : json_text(out);
}

}  // namespace

// ---- the skeleton ----

bool has_skeleton(const ogf::Model& model) { return !model.bones.empty() && model.ik.size() == model.bones.size(); }

// Uses the same range and the same index test as add_mesh, which drops a mesh left without
// triangles. The two must change together, or a mesh announced here would not be the one written
// there.
bool has_triangles(const ogf::Mesh& mesh) {
  const auto [first, index_count] = detailed_range(mesh);
  // Only whole triples are looked at: of 7 indices, the triples at 0 and 3 are read and the last
  // index is left over.
  for (std::size_t t = first; t + 3 <= first + index_count; t += 3)
    if (mesh.indices[t] < mesh.vertex_count && mesh.indices[t + 1] < mesh.vertex_count &&
        mesh.indices[t + 2] < mesh.vertex_count)
      return true;
  return false;
}

// The motion methods do not look at has_skeleton_, and their channels name nodes by bone number,
// so motions may be added only after this has returned true. If it returns false, take_document
// writes neither nodes nor skin weights.
bool GltfScene::build_skeleton(ExportNotes& notes) {
  const std::vector<ogf::SkeletonBone>& bones = model_.bones;
  const std::size_t bone_count = bones.size();
  const bool any_skinned_mesh =
      std::any_of(model_.meshes.begin(), model_.meshes.end(), [](const ogf::Mesh& m) { return m.link_count() > 0; });
  if (!has_skeleton(model_)) {
    if (bone_count > 0 && (any_skinned_mesh || !model_.motions.empty()))
      notes.push_back(SceneNote::of(SceneNote::Kind::NO_IK_DATA));
    return false;
  }
  has_skeleton_ = true;
  // Parents by name: bone 0 is a root; a bone whose parent is not found, or
  // whose chain of parents would lead back to itself, is one too.
  parents_.assign(bone_count, std::nullopt);
  for (std::size_t i = 1; i < bone_count; ++i) {
    std::optional<std::uint32_t> parent;
    // An exact match anywhere beats one that differs in case, hence two full passes. With bones
    // "Root" and "root" at 0 and 1, a parent named "root" gives 1, though 0 comes first. Among
    // equal names the first bone wins, and a bone is never its own parent.
    for (std::size_t j = 0; j < bone_count && !parent; ++j)
      if (j != i && bones[j].name == bones[i].parent_name) parent = static_cast<std::uint32_t>(j);
    for (std::size_t j = 0; j < bone_count && !parent; ++j)
      if (j != i && common::equal_ignoring_case(bones[j].name, bones[i].parent_name)) parent = static_cast<std::uint32_t>(j);
    parents_[i] = parent;
  }
  // add_skeleton climbs these links until it meets a root or a finished bone, and would never stop
  // in a cycle. Links are cut in place, so later bones see the cut: if 1 and 2 name each other,
  // bone 1 becomes a root, and bone 2 then keeps 1 as its parent.
  for (std::size_t i = 0; i < bone_count; ++i) {
    std::size_t steps = 0;
    std::optional<std::uint32_t> at = parents_[i];
    while (at && *at != i && steps++ < bone_count) at = parents_[*at];
    // A chain that runs into a cycle of other bones ends the loop by its
    // count; the bone keeps its parent, and the cycle is broken at its own
    // first bone.
    if (at && *at == i) parents_[i] = std::nullopt;
  }
  return true;
}

// Needs the parents that build_skeleton settled, free of cycles. Nodes stay in bone order, which
// is what lets the channels and the skin refer to them by bone number.
void GltfScene::add_skeleton() {
  const std::size_t bone_count = model_.bones.size();
  std::vector<Mat4> globals(bone_count);
  std::vector<bool> done(bone_count, false);
  std::vector<DocumentNode> nodes(bone_count);
  for (std::size_t b = 0; b < bone_count; ++b) {
    const ogf::IkRecord& ik = model_.ik[b];
    const Quat r = rest_rotation(ik.bind_rot.data());
    const Vec3 t = rest_translation(ik.bind_pos.data());
    nodes[b].name = model_.bones[b].name;
    nodes[b].extras = bone_extras(ik);
    nodes[b].translation = {static_cast<float>(t.x), static_cast<float>(t.y), static_cast<float>(t.z)};
    nodes[b].rotation = {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.z),
                         static_cast<float>(r.w)};
    // A parent may come later than its child in the list; the node is there already because the
    // vector was made at full size.
    if (parents_[b]) nodes[*parents_[b]].children.push_back(static_cast<std::uint32_t>(b));
  }
  // Each bone's place in the model at rest, from the values as written, so
  // that the inverse bind matrices undo exactly what a reader builds.
  const auto local_of = [&](std::size_t b) {
    const DocumentNode& n = nodes[b];
    return compose(Vec3{n.translation[0], n.translation[1], n.translation[2]},
                   Quat{n.rotation[0], n.rotation[1], n.rotation[2], n.rotation[3]});
  };
  for (std::size_t b = 0; b < bone_count; ++b) {
    std::vector<std::size_t> chain;
    // Climbs from the bone to the nearest ancestor already placed, or to a root. The chain is then
    // walked backwards, so that a parent's matrix is ready before its child needs it. If bone 1
    // hangs on 2 and 2 on 0, then b = 1 collects {1, 2}, places 2 from 0 and then 1 from 2, and b
    // = 2 finds nothing left to do.
    for (std::optional<std::size_t> at = b; at && !done[*at]; at = parents_[*at]) chain.push_back(*at);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const std::optional<std::uint32_t> parent = parents_[*it];
      globals[*it] = parent ? multiply(globals[*parent], local_of(*it)) : local_of(*it);
      done[*it] = true;
    }
  }
  // One matrix per bone, in bone order. The rigid inverse is enough because each global matrix is
  // built from rotations and translations alone, without scale.
  std::vector<Mat4> inverse_binds;
  for (const Mat4& global : globals) inverse_binds.push_back(inverse_rigid(global));
  document_.set_skeleton(std::move(nodes), inverse_binds);
}

// ---- the motions ----

namespace {

// The engine pairs definitions and motions by position.
const ogf::MotionDef* definition_of(const std::optional<ogf::MotionParams>& params, std::size_t motion) {
  // A motion past the end of the definitions gets null and is exported without parameters: with 3
  // definitions and 5 motions, those at 3 and 4 have none.
  return params && motion < params->motions.size() ? &params->motions[motion] : nullptr;
}

}  // namespace

// The track index of each bone of the model, as motion parameters name the
// bones (without regard to case).
GltfScene::TrackOfBone GltfScene::tracks_by_params(const ogf::MotionParams& params) const {
  // A bone that no partition names keeps an empty entry and gets no channels. If it is named more
  // than once, the first track found stays.
  TrackOfBone track_of_bone(model_.bones.size());
  for (std::size_t b = 0; b < model_.bones.size(); ++b)
    for (const ogf::Partition& partition : params.partitions)
      for (const ogf::PartitionBone& bone : partition.bones)
        if (!track_of_bone[b] && common::equal_ignoring_case(bone.name, model_.bones[b].name))
          track_of_bone[b] = bone.track;
  return track_of_bone;
}

// The result waits in animations_ until take_document adds it to the document. The track map has
// one entry per bone of the model, whatever the number of tracks in the motion.
void GltfScene::add_motion(const ogf::MotionKeys& motion, const std::string& source, const TrackOfBone& track_of_bone,
                           const ogf::MotionDef* def, const std::string& motion_file, ExportNotes& notes) {
  const std::uint32_t frames = motion.frames;
  if (frames == 0) {
    notes.push_back(SceneNote::of_motion(SceneNote::Kind::MOTION_WITHOUT_FRAMES, motion.name, source));
    return;
  }
  Animation animation;
  animation.name = motion.name;
  animation.frames = frames;
  animation.extras = motion_extras(def, motion_file);
  for (std::size_t b = 0; b < track_of_bone.size(); ++b) {
    // The parameters may name a track that this motion does not have. Such a bone is passed over
    // and the others are still exported.
    if (!track_of_bone[b] || *track_of_bone[b] >= motion.tracks.size()) continue;
    const ogf::TrackKeys& track = motion.tracks[*track_of_bone[b]];
    if (!track.usable) continue;
    const auto node = static_cast<std::uint32_t>(b);

    // The second field tells a rotation channel (true) from a translation channel (false). Values
    // are flat, four per rotation key in the order x, y, z, w, and three per translation key.
    DocumentChannel rotation{node, true, track.rotation_held, {}};
    rotation.values.reserve(track.rotations.size() * 4);
    Quat previous{};
    for (std::size_t k = 0; k < track.rotations.size(); ++k) {
      Quat q = key_rotation(track.rotations[k]);
      // q and -q are one rotation; the nearer one keeps the interpolation
      // on the short way.
      if (k > 0 && q.x * previous.x + q.y * previous.y + q.z * previous.z + q.w * previous.w < 0)
        q = Quat{-q.x, -q.y, -q.z, -q.w};
      // Keeps the sign as written, not as stored, because a reader interpolates between written
      // keys. For keys with w of 1, -1, -1 and the rest zero, the second is turned to 1, and the
      // third, compared with that, is turned too; compared with the stored -1 it would stay and
      // jump.
      previous = q;
      for (double v : {q.x, q.y, q.z, q.w}) rotation.values.push_back(static_cast<float>(v));
    }
    animation.channels.push_back(std::move(rotation));

    DocumentChannel translation{node, false, track.translation_held, {}};
    translation.values.reserve(track.translations.size() * 3);
    for (const ogf::KeyTranslation& key : track.translations) {
      const Vec3 t = key_translation(key);
      for (double v : {t.x, t.y, t.z}) translation.values.push_back(static_cast<float>(v));
    }
    animation.channels.push_back(std::move(translation));
  }
  // glTF requires an animation to have at least one channel, so a motion that moves no bone of
  // this model is left out, without a note.
  if (animation.channels.empty()) return;
  notes.push_back(SceneNote::animation_written(motion.name, frames, source));
  animations_.push_back(std::move(animation));
}

void GltfScene::add_model_motions(ExportNotes& notes) {
  // The model's own parameters say which track drives which bone; without
  // them, track b drives bone b.
  TrackOfBone track_of_bone;
  if (model_.motion_params) {
    track_of_bone = tracks_by_params(*model_.motion_params);
  } else {
    // The map may be longer than a motion's track list; add_motion skips the bones beyond it.
    for (std::uint32_t b = 0; b < model_.bones.size(); ++b) track_of_bone.emplace_back(b);
  }
  // The motions below pass an empty file name, which keeps the motion file key out of their
  // extras.
  const std::string source(gltf_text::FROM_THE_MODEL);
  for (std::size_t m = 0; m < model_.motions.size(); ++m)
    add_motion(model_.motions[m], source, track_of_bone, definition_of(model_.motion_params, m), {}, notes);
}

bool GltfScene::add_motion_file(const ogf::Model& motion_file, const std::string& shown_name,
                                const std::string& named_as, ExportNotes& notes) {
  // The parameters are read without a test, so a caller must pass only a motion file that has
  // them.
  const TrackOfBone track_of_bone = tracks_by_params(*motion_file.motion_params);
  if (std::none_of(track_of_bone.begin(), track_of_bone.end(), [](const auto& t) { return t.has_value(); }))
    return false;
  // A return of true means that some bone matched, not that an animation was added: add_motion may
  // still leave out each motion, for want of frames or usable tracks.
  for (std::size_t m = 0; m < motion_file.motions.size(); ++m)
    add_motion(motion_file.motions[m], shown_name, track_of_bone, definition_of(motion_file.motion_params, m),
               named_as, notes);
  return true;
}

// ---- the meshes ----

void GltfScene::add_mesh(std::uint32_t mesh_number, const ogf::Mesh& mesh, const assets::TextureImages& textures,
                         ExportNotes& notes) {
  // The mesh's arrays are read by this count without further checks: positions and normals must
  // hold three floats per vertex, and uvs two.
  const std::uint32_t count = mesh.vertex_count;
  std::uint64_t not_finite = 0;
  DocumentMesh out;
  out.vertex_count = count;
  out.positions.resize(std::size_t{count} * 3);
  out.normals.resize(std::size_t{count} * 3);
  out.uvs.resize(std::size_t{count} * 2);
  for (std::uint32_t k = 0; k < count; ++k) {
    const float* p = &mesh.positions[3 * std::size_t{k}];
    const float* n = &mesh.normals[3 * std::size_t{k}];
    float* position = &out.positions[3 * std::size_t{k}];
    const Vec3 at = mirrored_x(finite_or_zero(p[0], &not_finite), finite_or_zero(p[1], &not_finite),
                               finite_or_zero(p[2], &not_finite));
    position[0] = static_cast<float>(at.x);
    position[1] = static_cast<float>(at.y);
    position[2] = static_cast<float>(at.z);
    const Vec3 mirrored = mirrored_x(finite_or_zero(n[0], &not_finite), finite_or_zero(n[1], &not_finite),
                                     finite_or_zero(n[2], &not_finite));
    // glTF wants normals of unit length, so a stored (0, 3, 4) of length 5 is written as (0, 0.6,
    // 0.8). Bad components are already zero here, and a normal made only of them has length 0 and
    // takes the fallback below.
    const double length = std::sqrt(mirrored.x * mirrored.x + mirrored.y * mirrored.y + mirrored.z * mirrored.z);
    float* normal = &out.normals[3 * std::size_t{k}];
    if (length > 0 && std::isfinite(length)) {
      normal[0] = static_cast<float>(mirrored.x / length);
      normal[1] = static_cast<float>(mirrored.y / length);
      normal[2] = static_cast<float>(mirrored.z / length);
    } else {
      // A vertex without a direction faces up.
      normal[0] = 0, normal[1] = 1, normal[2] = 0;
    }
    out.uvs[2 * std::size_t{k}] = finite_or_zero(mesh.uvs[2 * std::size_t{k}], &not_finite);
    out.uvs[2 * std::size_t{k} + 1] = finite_or_zero(mesh.uvs[2 * std::size_t{k} + 1], &not_finite);
  }
  if (not_finite > 0) notes.push_back(SceneNote::of_mesh(SceneNote::Kind::NOT_FINITE, mesh_number, not_finite));

  const auto [first, index_count] = detailed_range(mesh);
  VertexArray<std::uint16_t> triangles;
  triangles.reserve(index_count);
  std::uint64_t out_of_range = 0;
  for (std::size_t t = first; t + 3 <= first + index_count; t += 3) {
    const std::uint16_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
    // One bad index drops the whole triangle, since glTF indices must stay below the vertex count.
    // The vertices themselves are kept, so the numbering of the other triangles does not shift.
    if (a >= count || b >= count || c >= count) {
      ++out_of_range;
      continue;
    }
    // The mirror turns every triangle over: the order is reversed.
    triangles.insert(triangles.end(), {a, c, b});
  }
  if (out_of_range > 0)
    notes.push_back(SceneNote::of_mesh(SceneNote::Kind::TRIANGLES_OUT_OF_RANGE, mesh_number, out_of_range));
  // The mesh is not written, but the notes made so far stay. Its texture is not marked as used
  // either, so the next mesh that is written with it still reports what was found.
  if (triangles.empty()) return;

  // link_count() must be at most 4: a vertex can fill as many slots as it has links, and there are
  // four, as in one glTF joint set.
  const std::uint32_t links = mesh.link_count();
  // Without a skeleton the joints and weights stay empty and the mesh is written unskinned.
  if (has_skeleton_ && links > 0) {
    out.joints.resize(std::size_t{count} * 4);
    out.weights.resize(std::size_t{count} * 4);
    const std::size_t bone_count = model_.bones.size();
    std::uint64_t vertices_fixed = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
      // A bone named twice counts once, with the weights it was given;
      // negative weights count as none.
      std::uint16_t bones[4] = {0, 0, 0, 0};
      double sums[4] = {0, 0, 0, 0};
      std::uint32_t used = 0;
      for (std::uint32_t i = 0; i < links; ++i) {
        // A vertex's links lie side by side: with 2 links per vertex, vertex 5 has entries 10 and
        // 11.
        const std::int32_t bone = mesh.link_bones[std::size_t{k} * links + i];
        const float stored = mesh.link_weights[std::size_t{k} * links + i];
        // The range is tested before the cast because a cast would wrap: 65536 would turn into
        // bone 0 and pass for a real one.
        const std::uint16_t joint = bone >= 0 && bone < NO_JOINT ? static_cast<std::uint16_t>(bone) : NO_JOINT;
        const double weight = std::isfinite(stored) && stored > 0 ? stored : 0.0;
        std::uint32_t at = 0;
        while (at < used && bones[at] != joint) ++at;
        // Links (3, 0.5), (3, 0.2), (7, 0.3) end as two slots, bone 3 with 0.7 and bone 7 with
        // 0.3. glTF does not allow one joint to have several non-zero weights on a vertex.
        if (at == used) bones[used++] = joint;
        sums[at] += weight;
      }
      std::uint16_t* joint = &out.joints[4 * std::size_t{k}];
      float* weight = &out.weights[4 * std::size_t{k}];
      for (std::uint32_t i = 0; i < 4; ++i) {
        joint[i] = i < used ? bones[i] : 0;
        weight[i] = static_cast<float>(sums[i]);
      }
      // Bones the model does not have are left out of a vertex's links; a
      // vertex left with none follows bone 0.
      bool fixed = false;
      double sum = 0;
      for (int i = 0; i < 4; ++i) {
        // Slots that were not filled hold 0 and pass this test, as a skeleton has at least one
        // bone.
        if (joint[i] >= bone_count) {
          if (weight[i] > 0 || joint[i] != 0) fixed = true;
          joint[i] = 0;
          weight[i] = 0;
        }
        // Summed after the unknown bones are cleared, so that the weights left are scaled up to
        // make 1. With 40 bones, links (2, 0.5), (99, 0.25), (3, 0.25) lose bone 99, sum to 0.75
        // and become about 0.667 and 0.333.
        sum += weight[i];
      }
      // Also catches a vertex whose stored weights were all zero or unusable. That alone does not
      // count it as fixed, since the note is about bones out of range.
      if (!(sum > 0)) {
        joint[0] = 0, joint[1] = 0, joint[2] = 0, joint[3] = 0;
        weight[0] = 1, weight[1] = 0, weight[2] = 0, weight[3] = 0;
      } else {
        for (int i = 0; i < 4; ++i) weight[i] = static_cast<float>(weight[i] / sum);
      }
      // An unused slot names bone 0, with no weight.
      for (int i = 0; i < 4; ++i)
        if (weight[i] == 0) joint[i] = 0;
      // Counts vertices, not links: two unknown bones on one vertex add one.
      if (fixed) ++vertices_fixed;
    }
    if (vertices_fixed > 0)
      notes.push_back(SceneNote::of_mesh(SceneNote::Kind::BONES_OUT_OF_RANGE, mesh_number, vertices_fixed));
  }

  // What was found of the texture is said at the first mesh that uses it.
  const auto texture = textures.textures.find(mesh.texture);
  // Null when nothing is recorded for the texture's name. The mesh is still written then, with its
  // material names but no images.
  const assets::TextureAssets* found = texture != textures.textures.end() ? &texture->second : nullptr;
  if (found != nullptr && textures_used_.insert(mesh.texture).second)
    notes.insert(notes.end(), found->notes.begin(), found->notes.end());
  if (found != nullptr) out.image = found->image;
  // A texture with a bump pair gives the material its normal map, and the
  // mesh the tangents that the map is read along.
  if (const std::optional<assets::BumpImages> bump = found != nullptr ? found->bump : std::nullopt) {
    // Works on the mirrored positions, the unit normals and the reversed triangles, so that the
    // tangents fit what is written. It must therefore come after those are complete and before
    // triangles is moved into the mesh.
    MeshTangents frame = tangents_for(mesh, count, out.positions.data(), out.normals.data(), out.uvs.data(), triangles);
    if (frame.replaced > 0)
      notes.push_back(SceneNote::of_mesh(SceneNote::Kind::TANGENTS_REPLACED, mesh_number, frame.replaced));
    out.tangents = std::move(frame.tangents);
    out.normal_image = bump->normal;
    out.specular_image = bump->specular;
  }

  out.indices = std::move(triangles);
  // Texture "wood" with shader "default" gives "wood (default)"; without a shader the name is just
  // "wood".
  out.material_name = mesh.shader.empty() ? mesh.texture : mesh.texture + " (" + mesh.shader + ")";
  out.texture_name = mesh.texture;
  out.shader_name = mesh.shader;
  document_.add_mesh(std::move(out));
}

// Moves the channels out of animations_ and then the document itself, so a second call would have
// nothing sound to work from. Motions must be added before it, as later ones would not reach the
// document.
GltfDocument GltfScene::take_document(const assets::TextureImages& textures, ExportNotes& notes) {
  if (has_skeleton_) add_skeleton();
  for (std::size_t m = 0; m < model_.meshes.size(); ++m)
    add_mesh(static_cast<std::uint32_t>(m), model_.meshes[m], textures, notes);
  for (Animation& animation : animations_)
    document_.add_animation(animation.name, animation.frames, FRAMES_PER_SECOND, std::move(animation.channels),
                            std::move(animation.extras));
  document_.set_scene_extras(scene_extras(model_));
  // Keeps the order and number of textures.images, so that a position in that list means the same
  // image in the document.
  std::vector<DocumentImage> images;
  for (const assets::FoundImage& image : textures.images) {
    // The suffix tells apart images that come from one texture name; an image in any other role
    // keeps its name unchanged.
    const std::string_view suffix = image.role == assets::ImageRole::BUMP_NORMAL   ? gltf_text::NORMAL_MAP_SUFFIX
                                    : image.role == assets::ImageRole::BUMP_SPECULAR ? gltf_text::GLOSS_SUFFIX
                                                                                     : std::string_view();
    images.push_back({image.name + std::string(suffix), *image.png});
  }
  document_.set_images(std::move(images));
  // A member is not moved on return by itself; without the explicit move the whole document would
  // be copied.
  return std::move(document_);
}

}  // namespace gltfwriter
