/*
 * Collects the parts of a model as a walk over it reports them and writes them as one .glb file,
 * or as a .gltf with its buffer and images beside it. The on_ callbacks keep what they are handed;
 * the real work happens in finish(), which builds the skeleton, adds the motions, computes the
 * inverse bind matrices, cleans up the meshes and then writes. That order matters, as motions are
 * matched to bones by name and skinning depends on whether there is a skeleton. finish() moves
 * vertex data and animation channels out of the members, so it can run once per exporter. Damage
 * in the input is reported on the console and worked around, while a failure to write discards the
 * output.
 */
#include "gltfwriter/gltf_exporter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "common/file_open.h"
#include "common/little_endian.h"
#include "common/output_file.h"
#include "gltfwriter/asset_lookup.h"
#include "gltfwriter/gltf_document.h"
#include "gltfwriter/gltf_texts.h"
#include "gltfwriter/pose.h"
#include "gltfwriter/texture_images.h"
#include "ogf/motion_file.h"

namespace gltfwriter {

namespace {

// One rate for all motions: frame 30 falls at one second, so a motion of 31 frames lasts exactly
// that long.
constexpr double FRAMES_PER_SECOND = 30.0;

// ---- what the walk hands on, kept ----

// One mesh of the model, already in glTF's space: x mirrored, normals of
// unit length, weights merged per bone and normalised.
struct Mesh {
  std::string texture;
  std::string shader;
  std::uint32_t vertex_count = 0;
  bool skinned = false;  // its records carry bones and weights
  VertexArray<float> positions;   // 3 per vertex
  VertexArray<float> normals;     // 3 per vertex
  VertexArray<float> uvs;         // 2 per vertex
  VertexArray<std::uint16_t> joints;  // 4 per vertex; NO_JOINT for a bone index no u16 holds
  VertexArray<float> weights;         // 4 per vertex
  VertexArray<std::uint16_t> indices;  // as read
  std::optional<ogf::SwiLod> most_detailed;
  std::uint64_t not_finite = 0;
};
// As long as the model has no more than 65535 bones this number lies outside the skeleton, so
// finish() drops it together with other bones that do not exist.
constexpr std::uint16_t NO_JOINT = 0xFFFF;

// A track of a motion with its keys, owned.
struct Track {
  ogf::BoneTrack view;
  std::vector<std::uint8_t> rotation_bytes;
  std::vector<std::uint8_t> translation_bytes;

  // The keys are copied because finish() reads them long after the callback that brought them has
  // returned. The view is then pointed at the copies.
  explicit Track(const ogf::BoneTrack& track)
      : view(track),
        rotation_bytes(track.rotation_keys.begin(), track.rotation_keys.end()),
        translation_bytes(track.translation_keys.begin(), track.translation_keys.end()) {
    view.rotation_keys = rotation_bytes;
    view.translation_keys = translation_bytes;
  }
  // A moved vector keeps its storage, so the view still points at the right keys afterwards. A
  // copied Track would have a view of the keys of the original, hence no copying.
  Track(Track&&) = default;
  Track(const Track&) = delete;
};
struct OwnedMotion {
  std::string name;
  std::uint32_t frames = 0;
  std::vector<Track> tracks;
};

// Replaces infinities and values that are not a number, which glTF does not allow, and counts them
// for the message about the mesh.
float finite_or_zero(float v, std::uint64_t* not_finite) {
  if (std::isfinite(v)) return v;
  ++*not_finite;
  return 0;
}

// ---- what is written ----

struct Animation {
  std::string name;
  std::uint32_t frames = 0;
  std::vector<DocumentChannel> channels;
};

// Between callbacks the state is the pending texture and shader names and the current mesh, to
// which indices and levels of detail are attached. Everything else piles up until finish().
class GltfExporter : public ogf::ModelExporter {
 public:
  GltfExporter(const ogf::ExportRequest& request, std::string_view generator, bool binary)
      : dest_path_(request.dest_path), generator_(generator), binary_(binary) {
    std::error_code error;
    const std::filesystem::path source = request.source_path != nullptr ? request.source_path : "";
    // A bare file name such as model.ogf has no parent path, so the current folder stands in. The
    // folder is where the search for motion files and textures starts.
    model_folder_ = source.has_parent_path() ? source.parent_path() : std::filesystem::current_path(error);
    for (const char* motion_file : request.motion_files) command_line_motions_.emplace_back(motion_file);
  }
  // An export given up midway thus lets go of its files even if nobody calls discard().
  ~GltfExporter() override { discard(); }

  bool open_destination() override;
  bool finish(common::BufferedWriter& console) override;
  void discard() override { files_.discard_all(); }

  // Ending the mesh on both sides of a nested model keeps texture names and indices from passing
  // from one model to its neighbour.
  void begin_nested_model() override { end_mesh(); }
  void end_nested_model() override { end_mesh(); }
  void on_texture(const ogf::TextureName& texture) override;
  void on_vertices(const ogf::VertexBlock& block) override;
  void on_indices(const ogf::IndexBlock& block) override;
  void on_lods(const ogf::LodTable& table) override;
  void on_bone_names(const ogf::BoneNames& names) override;
  void on_motions(const ogf::Motions& motions) override;
  void on_ik_data(const ogf::IkData& ik) override;
  void on_motion_params(const ogf::MotionParams& params) override;
  void on_motion_refs(const ogf::MotionRefs& refs) override;

 private:
  // With no current mesh, on_indices() and on_lods() ignore what they get until the next vertex
  // block.
  void end_mesh() {
    current_mesh_ = nullptr;
    pending_texture_.clear();
    pending_shader_.clear();
  }

  // finish(), step by step
  void build_skeleton(common::BufferedWriter& console);
  void add_motion(const std::string& name, std::uint32_t frames, const std::string& source,
                  const std::vector<std::optional<std::uint32_t>>& track_of_bone,
                  const std::vector<const ogf::BoneTrack*>& tracks, common::BufferedWriter& console);
  std::vector<std::optional<std::uint32_t>> tracks_by_params(const ogf::MotionParams& params) const;
  void add_model_motions(common::BufferedWriter& console);
  void add_motion_file(const std::filesystem::path& path, const std::string& shown_name,
                       common::BufferedWriter& console);
  void add_referenced_motions(common::BufferedWriter& console);
  bool write(const GltfDocument& document, common::BufferedWriter& console);

  std::string dest_path_;
  std::string generator_;
  bool binary_;
  std::filesystem::path model_folder_;
  std::vector<std::string> command_line_motions_;
  common::OutputFileSet files_;
  // Stays null when the destination existed beforehand; write() opens it in that case.
  std::FILE* dest_file_ = nullptr;  // held by files_ once created

  std::vector<Mesh> meshes_;
  // Points into meshes_, whose elements can move when it grows, so on_vertices() sets it anew
  // right after adding one.
  Mesh* current_mesh_ = nullptr;
  std::string pending_texture_, pending_shader_;
  std::vector<std::string> bone_names_;
  std::vector<std::string> parent_names_;
  // Entry b belongs to bone b: three numbers of rotation, then three of translation.
  std::vector<std::array<float, 6>> bind_poses_;  // bind_rot, bind_pos
  std::vector<OwnedMotion> model_motions_;
  std::optional<ogf::MotionParams> model_params_;
  // The two kinds of reference are kept apart because a model can have both, and the choice is
  // made only when the walk is over.
  std::optional<ogf::MotionRefs> refs_list_;     // chunk 0x13
  std::optional<ogf::MotionRefs> refs_counted_;  // chunk 0x18

  // The skeleton, once built: a parent per bone (none for a root).
  bool has_skeleton_ = false;
  // Following the parents from any bone ends at a root once build_skeleton() is through, and
  // finish() relies on that.
  std::vector<std::optional<std::uint32_t>> parents_;
  std::vector<Animation> animations_;
  // Holds resolved paths, so that a file reached by two references or also named on the command
  // line is read once.
  std::set<std::string> motion_files_read_;
};

// ---- gathering ----

void GltfExporter::on_texture(const ogf::TextureName& texture) {
  // The names wait here for the vertex blocks that follow and stay in force until end_mesh()
  // clears them.
  pending_texture_.assign(texture.name);
  pending_shader_.assign(texture.shader);
}

// Copies the vertices into glTF's space in one pass. Weights are merged per bone but not yet
// scaled to a sum of 1, because only finish() knows which bones exist.
void GltfExporter::on_vertices(const ogf::VertexBlock& block) {
  if (block.layout == nullptr) return;
  Mesh& mesh = meshes_.emplace_back();
  current_mesh_ = &mesh;
  mesh.texture = pending_texture_;
  mesh.shader = pending_shader_;
  const std::uint32_t count = block.records_present();
  mesh.vertex_count = count;
  mesh.skinned = block.layout->link_count > 0;
  // Resizing these arrays leaves their new elements unset, so the loop below has to write each one
  // of them for each vertex, whichever branch it takes.
  mesh.positions.resize(std::size_t{count} * 3);
  mesh.normals.resize(std::size_t{count} * 3);
  mesh.uvs.resize(std::size_t{count} * 2);
  if (mesh.skinned) {
    mesh.joints.resize(std::size_t{count} * 4);
    mesh.weights.resize(std::size_t{count} * 4);
  }
  for (std::uint32_t k = 0; k < count; ++k) {
    const ogf::VertexView v = block.vertex(k);
    float* position = &mesh.positions[3 * std::size_t{k}];
    // Negating x is the mirror between the two coordinate systems. The normal gets the same
    // treatment, and finish() turns the triangles round to match.
    position[0] = -finite_or_zero(v.position(0), &mesh.not_finite);
    position[1] = finite_or_zero(v.position(1), &mesh.not_finite);
    position[2] = finite_or_zero(v.position(2), &mesh.not_finite);
    double n[3] = {-static_cast<double>(finite_or_zero(v.normal(0), &mesh.not_finite)),
                   finite_or_zero(v.normal(1), &mesh.not_finite), finite_or_zero(v.normal(2), &mesh.not_finite)};
    // Worked out in double, where the square of even the largest float does not overflow.
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    float* normal = &mesh.normals[3 * std::size_t{k}];
    // A normal of (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). A zero length would divide by
    // zero.
    if (length > 0 && std::isfinite(length)) {
      for (int i = 0; i < 3; ++i) normal[i] = static_cast<float>(n[i] / length);
    } else {
      // A vertex without a direction faces up.
      normal[0] = 0, normal[1] = 1, normal[2] = 0;
    }
    mesh.uvs[2 * std::size_t{k}] = finite_or_zero(v.u(), &mesh.not_finite);
    mesh.uvs[2 * std::size_t{k} + 1] = finite_or_zero(v.v(), &mesh.not_finite);
    if (!mesh.skinned) continue;
    // A bone named twice counts once, with the weights it was given;
    // negative weights count as none.
    const ogf::VertexLinks links = v.links();
    std::uint16_t bones[4] = {0, 0, 0, 0};
    double weights[4] = {0, 0, 0, 0};
    std::uint32_t used = 0;
    // Bones 5, 5 and 7 with weights 0.25, 0.25 and 0.5 become two slots, bone 5 with 0.5 and bone
    // 7 with 0.5. The four slots are enough only while a vertex has at most four links.
    for (std::uint32_t i = 0; i < links.count; ++i) {
      const std::int32_t bone = links.bones[i];
      // Negative bone numbers and those of 65535 or more all turn into the marker and so share one
      // slot.
      const std::uint16_t joint = bone >= 0 && bone < NO_JOINT ? static_cast<std::uint16_t>(bone) : NO_JOINT;
      // A weight that is infinite or not a number counts as none too, but is not added to the
      // mesh's count of such values.
      const double weight = std::isfinite(links.weights[i]) && links.weights[i] > 0 ? links.weights[i] : 0.0;
      // Looks for the slot that already holds this bone; ending at used means there is none yet.
      std::uint32_t at = 0;
      while (at < used && bones[at] != joint) ++at;
      if (at == used) bones[used++] = joint;
      weights[at] += weight;
    }
    std::uint16_t* joint_out = &mesh.joints[4 * std::size_t{k}];
    float* weight_out = &mesh.weights[4 * std::size_t{k}];
    for (std::uint32_t i = 0; i < 4; ++i) {
      // Slots left over name joint 0, and their weight is still the 0 they started with.
      joint_out[i] = i < used ? bones[i] : 0;
      weight_out[i] = static_cast<float>(weights[i]);
    }
  }
}

void GltfExporter::on_indices(const ogf::IndexBlock& block) {
  // Indices with no vertex block before them in the same model have nothing to refer to and are
  // dropped.
  if (current_mesh_ == nullptr) return;
  current_mesh_->indices.assign(block.indices.begin(), block.indices.end());
}

void GltfExporter::on_lods(const ogf::LodTable& table) {
  // The first level in the table is taken as the most detailed. It is only noted here, and
  // finish() checks that it fits the indices.
  if (current_mesh_ != nullptr && !table.lods.empty()) current_mesh_->most_detailed = table.lods.front();
}

// Replaces earlier names. Both lists run in step, entry b of each belonging to bone b.
void GltfExporter::on_bone_names(const ogf::BoneNames& names) {
  bone_names_.clear();
  parent_names_.clear();
  for (const ogf::Bone& bone : names.bones) {
    bone_names_.emplace_back(bone.name);
    parent_names_.emplace_back(bone.parent_name);
  }
}

void GltfExporter::on_ik_data(const ogf::IkData& ik) {
  // The poses carry no names and are matched to the bones by position alone, which is why
  // build_skeleton() insists on equal counts.
  bind_poses_.clear();
  for (const ogf::IkBone& bone : ik.bones)
    bind_poses_.push_back({bone.bind_rot[0], bone.bind_rot[1], bone.bind_rot[2], bone.bind_pos[0], bone.bind_pos[1],
                           bone.bind_pos[2]});
}

void GltfExporter::on_motions(const ogf::Motions& motions) {
  // Motions add up over several calls, while bone names, poses and parameters are replaced by the
  // latest.
  for (const ogf::Motion& motion : motions.motions) {
    OwnedMotion& owned = model_motions_.emplace_back();
    owned.name.assign(motion.name);
    owned.frames = motion.frames;
    owned.tracks.reserve(motion.tracks.size());
    for (const ogf::BoneTrack& track : motion.tracks) owned.tracks.emplace_back(track);
  }
}

void GltfExporter::on_motion_params(const ogf::MotionParams& params) { model_params_ = params; }

void GltfExporter::on_motion_refs(const ogf::MotionRefs& refs) {
  if (refs.chunk_id == ogf::OGF_S_MOTION_REFS)
    refs_list_ = refs;
  else
    refs_counted_ = refs;
}

// ---- the destination ----

bool GltfExporter::open_destination() {
  // A file that is there already is only tried, and left as it is until
  // the export has everything it writes; one that is not is created now.
  struct stat st;
  // Opening for appending shows whether the file can be written without cutting it to nothing.
  // dest_file_ stays null, which tells write() to open the file for real.
  if (stat(dest_path_.c_str(), &st) == 0) {
    std::FILE* file = common::open_file(dest_path_.c_str(), "ab");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
  }
  dest_file_ = files_.open(dest_path_.c_str());
  return dest_file_ != nullptr;
}

// ---- the skeleton ----

void GltfExporter::build_skeleton(common::BufferedWriter& console) {
  // Each early return leaves has_skeleton_ false, and the model is then written without bones,
  // skinning or animations.
  const std::size_t bone_count = bone_names_.size();
  const bool any_skinned_mesh = std::any_of(meshes_.begin(), meshes_.end(), [](const Mesh& m) { return m.skinned; });
  if (bone_count == 0) return;
  // A partial set of poses is not used, as it would be unclear which bone each belongs to. The
  // message appears only where something in the model would have used the skeleton.
  if (bind_poses_.size() != bone_count) {
    if (any_skinned_mesh || !model_motions_.empty()) console.put(gltf_text::NO_IK_DATA);
    return;
  }
  has_skeleton_ = true;
  // Parents by name: bone 0 is a root; a bone whose parent is not found, or
  // whose chain of parents would lead back to itself, is one too.
  parents_.assign(bone_count, std::nullopt);
  // An exact match is sought among all the bones before one that ignores case, so of two names
  // that differ only in case the right one wins. Among equals the lowest index is taken.
  for (std::size_t i = 1; i < bone_count; ++i) {
    std::optional<std::uint32_t> parent;
    for (std::size_t j = 0; j < bone_count && !parent; ++j)
      if (j != i && bone_names_[j] == parent_names_[i]) parent = static_cast<std::uint32_t>(j);
    for (std::size_t j = 0; j < bone_count && !parent; ++j)
      if (j != i && equal_ignoring_case(bone_names_[j], parent_names_[i])) parent = static_cast<std::uint32_t>(j);
    parents_[i] = parent;
  }
  // Walks up from bone i until a root, bone i itself or the step limit is reached. If bones 1 and
  // 2 name each other as parent, the walk from 1 comes back to 1, which becomes a root; the walk
  // from 2 then ends at 1, and 2 keeps its parent.
  for (std::size_t i = 0; i < bone_count; ++i) {
    std::size_t steps = 0;
    std::optional<std::uint32_t> at = parents_[i];
    while (at && *at != i && steps++ < bone_count) at = parents_[*at];
    // Still having a bone here means that the walk came back to i or got caught in a loop further
    // up, which the step limit ends. Either way bone i is cut loose.
    if (at) parents_[i] = std::nullopt;
  }
}

// ---- the motions ----

// The track index of each bone of the model, as motion parameters name the
// bones (without regard to case).
std::vector<std::optional<std::uint32_t>> GltfExporter::tracks_by_params(const ogf::MotionParams& params) const {
  // A bone that no partition names stays without a track. Where several entries name the same
  // bone, the first one counts.
  std::vector<std::optional<std::uint32_t>> track_of_bone(bone_names_.size());
  for (std::size_t b = 0; b < bone_names_.size(); ++b)
    for (const ogf::Partition& partition : params.partitions)
      for (const ogf::PartitionBone& bone : partition.bones)
        if (!track_of_bone[b] && equal_ignoring_case(bone.name, bone_names_[b])) track_of_bone[b] = bone.track;
  return track_of_bone;
}

// Turns one motion into a rotation and a translation channel for each bone that has a usable
// track. The keys are converted to floats here, so the tracks need not outlive the call.
void GltfExporter::add_motion(const std::string& name, std::uint32_t frames, const std::string& source,
                              const std::vector<std::optional<std::uint32_t>>& track_of_bone,
                              const std::vector<const ogf::BoneTrack*>& tracks, common::BufferedWriter& console) {
  if (frames == 0) {
    gltf_text::motion_without_frames(console, name, source);
    return;
  }
  Animation animation;
  animation.name = name;
  animation.frames = frames;
  for (std::size_t b = 0; b < track_of_bone.size(); ++b) {
    // The track numbers come from a file and may point past the tracks of this motion. A bone
    // skipped here gets no channel and keeps its rest pose during the animation.
    if (!track_of_bone[b] || *track_of_bone[b] >= tracks.size()) continue;
    const ogf::BoneTrack* track = tracks[*track_of_bone[b]];
    if (track == nullptr || !track->complete || !track->has_layout()) continue;
    const auto node = static_cast<std::uint32_t>(b);

    // Without rotation keys per frame the track still has one key, which holds for the whole
    // motion. GltfDocument repeats it at the last frame.
    DocumentChannel rotation{node, true, (track->flags & ogf::TRACK_R_ABSENT) != 0, {}};
    const std::uint32_t rotation_keys = rotation.held ? 1 : frames;
    rotation.values.reserve(std::size_t{rotation_keys} * 4);
    Quat previous{};
    for (std::uint32_t k = 0; k < rotation_keys; ++k) {
      Quat q = key_rotation(track->rotation_key(k));
      // q and -q are one rotation; the nearer one keeps the interpolation
      // on the short way.
      if (k > 0 && q.x * previous.x + q.y * previous.y + q.z * previous.z + q.w * previous.w < 0)
        q = Quat{-q.x, -q.y, -q.z, -q.w};
      // Keeps the key as written, after any change of sign, so that the next one is compared with
      // its real neighbour. After (0, 0, 0, 1), a key of (0, 0, 0.1, -0.99) gives a product of
      // -0.99 and is written as (0, 0, -0.1, 0.99).
      previous = q;
      for (double v : {q.x, q.y, q.z, q.w}) rotation.values.push_back(static_cast<float>(v));
    }
    animation.channels.push_back(std::move(rotation));

    // Where the flag is not set there are no translation keys to read, and the constant p is the
    // position for the whole motion.
    DocumentChannel translation{node, false, (track->flags & ogf::TRACK_T_PRESENT) == 0, {}};
    if (translation.held) {
      const Vec3 t = constant_translation(track->p);
      translation.values = {static_cast<float>(t.x), static_cast<float>(t.y), static_cast<float>(t.z)};
    } else {
      translation.values.reserve(std::size_t{frames} * 3);
      for (std::uint32_t k = 0; k < frames; ++k) {
        std::int32_t key[3];
        // A translation key is three integers, which key_translation() turns into a position with
        // the help of the track's p2 and p.
        track->translation_key(k, key);
        const Vec3 t = key_translation(key, track->p2, track->p);
        for (double v : {t.x, t.y, t.z}) translation.values.push_back(static_cast<float>(v));
      }
    }
    animation.channels.push_back(std::move(translation));
  }
  // A motion that moves none of the model's bones is left out without a message.
  if (animation.channels.empty()) return;
  gltf_text::animation_written(console, name, frames, source);
  animations_.push_back(std::move(animation));
}

void GltfExporter::add_model_motions(common::BufferedWriter& console) {
  // The model's own parameters say which track drives which bone; without
  // them, track b drives bone b.
  std::vector<std::optional<std::uint32_t>> track_of_bone;
  if (model_params_) {
    track_of_bone = tracks_by_params(*model_params_);
  } else {
    // There may be more bones than tracks; add_motion() skips the numbers past the end.
    for (std::uint32_t b = 0; b < bone_names_.size(); ++b) track_of_bone.emplace_back(b);
  }
  for (const OwnedMotion& motion : model_motions_) {
    std::vector<const ogf::BoneTrack*> tracks;
    // The pointers reach into model_motions_, which must not change until add_motion() has
    // returned.
    for (const Track& track : motion.tracks) tracks.push_back(&track.view);
    add_motion(motion.name, motion.frames, std::string(gltf_text::FROM_THE_MODEL), track_of_bone, tracks, console);
  }
}

// Reads one motion file and adds its motions. A file that is missing, damaged or made for other
// bones is reported and passed over, and the export goes on.
void GltfExporter::add_motion_file(const std::filesystem::path& path, const std::string& shown_name,
                                   common::BufferedWriter& console) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  // The path is entered before the file is opened, so a bad file is also reported just once.
  // Resolving it makes a/../b.omf and b.omf the same entry; where that fails, the path counts as
  // it was given.
  if (!motion_files_read_.insert((error ? path : canonical).string()).second) return;
  std::FILE* file = common::open_file(path.string().c_str(), "rb");
  if (file == nullptr) {
    gltf_text::motion_file_not_found(console, shown_name);
    return;
  }
  struct stat st;
  ogf::MotionFile motion_file;
  // A folder or a pipe may open as well but has no size to go by, so only regular files are read.
  bool read = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
  if (read) {
    bool read_failed = false;
    // The test of the file's start comes first, and the reading is tried only if it passes. Both
    // motions and parameters are needed, since without the latter no track can be tied to a bone.
    read = ogf::starts_like_motion_file(file, &read_failed) &&
           ogf::read_motion_file(file, static_cast<std::uint64_t>(st.st_size), &motion_file) ==
               ogf::MotionFileRead::OK &&
           motion_file.motions.has_value() && motion_file.params.has_value();
  }
  std::fclose(file);
  if (!read) {
    gltf_text::motion_file_unreadable(console, shown_name);
    return;
  }
  // The file's own parameters number its tracks, so those of the model are of no use here.
  const std::vector<std::optional<std::uint32_t>> track_of_bone = tracks_by_params(*motion_file.params);
  // One matching bone is enough to go on. Bones that the file does not name keep their rest pose.
  if (std::none_of(track_of_bone.begin(), track_of_bone.end(), [](const auto& t) { return t.has_value(); })) {
    gltf_text::motion_file_unmatched(console, shown_name);
    return;
  }
  for (const ogf::Motion& motion : motion_file.motions->motions) {
    std::vector<const ogf::BoneTrack*> tracks;
    for (const ogf::BoneTrack& track : motion.tracks) tracks.push_back(&track);
    add_motion(std::string(motion.name), motion.frames, shown_name, track_of_bone, tracks, console);
  }
}

void GltfExporter::add_referenced_motions(common::BufferedWriter& console) {
  // The list (0x13) is used where both kinds of reference are present.
  const ogf::MotionRefs* refs = refs_list_ ? &*refs_list_ : refs_counted_ ? &*refs_counted_ : nullptr;
  if (refs == nullptr) return;
  for (const std::string& name : refs->names) {
    std::string_view relative = name;
    // A reference ending in a separator and a star means all motion files of a folder. From
    // anims\human\* the last two characters are cut, and the folder looked for is anims\human.
    if (relative.size() >= 2 && relative.back() == '*' && (relative[relative.size() - 2] == '\\' ||
                                                           relative[relative.size() - 2] == '/')) {
      const std::string_view folder_name = relative.substr(0, relative.size() - 2);
      const std::optional<std::filesystem::path> folder = find_folder_in_folder_or_above(model_folder_, folder_name);
      if (!folder) {
        gltf_text::motion_file_not_found(console, name);
        continue;
      }
      for (const std::filesystem::path& file : files_with_extension(*folder, ".omf"))
        add_motion_file(file, file.filename().string(), console);
      continue;
    }
    // References carry no extension, so anims\run is looked for as anims\run.omf, starting from
    // the model's folder.
    const std::optional<std::filesystem::path> file = find_in_folder_or_above(model_folder_, name + ".omf");
    if (!file) {
      gltf_text::motion_file_not_found(console, name);
      continue;
    }
    add_motion_file(*file, file->filename().string(), console);
  }
}

// ---- finishing ----

bool GltfExporter::finish(common::BufferedWriter& console) {
  if (!console.at_line_start()) console.put("\n");
  build_skeleton(console);
  if (has_skeleton_) {
    // The order of these steps is the order of the animations in the output: the model's own, then
    // the referenced ones, then those from the command line.
    add_model_motions(console);
    add_referenced_motions(console);
    for (const std::string& path : command_line_motions_) add_motion_file(path, path, console);
  } else {
    // Without a skeleton no motion can move anything.
    for (const std::string& path : command_line_motions_) gltf_text::motion_file_unmatched(console, path);
  }

  GltfDocument document(generator_);
  // Bones, as nodes with their rest transforms.
  std::vector<Mat4> inverse_binds;
  if (has_skeleton_) {
    std::vector<Mat4> globals(bone_names_.size());
    std::vector<bool> done(bone_names_.size(), false);
    std::vector<DocumentNode> nodes(bone_names_.size());
    for (std::size_t b = 0; b < bone_names_.size(); ++b) {
      // The first three numbers are the rotation, and the translation starts at the fourth.
      const auto& pose = bind_poses_[b];
      const Quat r = rest_rotation(pose.data());
      const Vec3 t = rest_translation(pose.data() + 3);
      nodes[b].name = bone_names_[b];
      nodes[b].translation = {static_cast<float>(t.x), static_cast<float>(t.y), static_cast<float>(t.z)};
      nodes[b].rotation = {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.z),
                           static_cast<float>(r.w)};
      // glTF lists children where the model names parents, so the relation is turned round. The
      // bone's index can be used because bones are the first nodes.
      if (parents_[b]) nodes[*parents_[b]].children.push_back(static_cast<std::uint32_t>(b));
    }
    // Each bone's place in the model at rest, from the values as written,
    // so that the inverse bind matrices undo exactly what a reader builds.
    const auto local_of = [&](std::size_t b) {
      const DocumentNode& n = nodes[b];
      return compose(Vec3{n.translation[0], n.translation[1], n.translation[2]},
                     Quat{n.rotation[0], n.rotation[1], n.rotation[2], n.rotation[3]});
    };
    for (std::size_t b = 0; b < bone_names_.size(); ++b) {
      // A bone may come before its parent in the list. The chain takes in the bone and those
      // ancestors not yet computed, and is worked off from the top: for bone 1 under 4 under a
      // finished 0 it is 1, 4, and 4 is computed before 1.
      std::vector<std::size_t> chain;
      for (std::optional<std::size_t> at = b; at && !done[*at]; at = parents_[*at]) chain.push_back(*at);
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const std::optional<std::uint32_t> parent = parents_[*it];
        globals[*it] = parent ? multiply(globals[*parent], local_of(*it)) : local_of(*it);
        done[*it] = true;
      }
    }
    // The bones have rotation and translation but no scale, so the inverse of a rigid transform is
    // enough.
    for (const Mat4& global : globals) inverse_binds.push_back(inverse_rigid(global));
    // This gives up the nodes, so local_of must not be called from here on.
    document.set_skeleton(std::move(nodes), inverse_binds);
  }

  // Meshes, with their materials and textures.
  TextureImages textures(model_folder_);
  for (std::size_t m = 0; m < meshes_.size(); ++m) {
    Mesh& mesh = meshes_[m];
    // Messages number the meshes as the model has them. The number in the output can be lower,
    // because meshes without triangles are left out.
    const auto mesh_number = static_cast<std::uint32_t>(m);
    if (mesh.not_finite > 0) gltf_text::mesh_damage(console, mesh_number, mesh.not_finite, gltf_text::NOT_FINITE);
    // A progressive mesh's most detailed level: 3 x tris indices from its
    // offset.
    std::size_t first = 0, count = mesh.indices.size();
    if (mesh.most_detailed && mesh.most_detailed->offset >= 0) {
      const std::size_t offset = static_cast<std::size_t>(mesh.most_detailed->offset);
      const std::size_t level_count = 3 * std::size_t{mesh.most_detailed->tris};
      // The offset is tested first, so the subtraction cannot wrap round. With 300 indices and
      // offset 120, a level of 50 triangles needs 150 of the remaining 180 and is used; one of 70
      // needs 210, and the whole list is taken instead.
      if (offset <= mesh.indices.size() && level_count <= mesh.indices.size() - offset) {
        first = offset;
        count = level_count;
      }
    }
    VertexArray<std::uint16_t> triangles;
    triangles.reserve(count);
    std::uint64_t out_of_range = 0;
    // One or two indices left over at the end make no triangle and are ignored: 8 indices give 2
    // triangles.
    for (std::size_t t = first; t + 3 <= first + count; t += 3) {
      const std::uint16_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
      // An index past the vertices would make the file invalid, so the whole triangle goes.
      if (a >= mesh.vertex_count || b >= mesh.vertex_count || c >= mesh.vertex_count) {
        ++out_of_range;
        continue;
      }
      // The mirror turns every triangle over: the order is reversed.
      triangles.insert(triangles.end(), {a, c, b});
    }
    if (out_of_range > 0)
      gltf_text::mesh_damage(console, mesh_number, out_of_range, gltf_text::TRIANGLES_OUT_OF_RANGE);
    // The kept triangles are in a list of their own, and the memory of the old one can go before
    // the next mesh is handled.
    mesh.indices.clear();
    mesh.indices.shrink_to_fit();
    // Leaving here also means that the texture is not looked up, so an image used by no other mesh
    // does not get into the output.
    if (triangles.empty()) continue;

    // Without a skeleton a skinned mesh is written as a plain one, standing as its vertices were
    // stored.
    const bool skinned = has_skeleton_ && mesh.skinned;
    if (skinned) {
      // Bones the model does not have are left out of a vertex's links;
      // a vertex left with none follows bone 0.
      std::uint64_t vertices_fixed = 0;
      for (std::uint32_t k = 0; k < mesh.vertex_count; ++k) {
        std::uint16_t* joint = &mesh.joints[4 * std::size_t{k}];
        float* weight = &mesh.weights[4 * std::size_t{k}];
        bool fixed = false;
        double sum = 0;
        for (int i = 0; i < 4; ++i) {
          if (joint[i] >= bone_names_.size()) {
            if (weight[i] > 0 || joint[i] != 0) fixed = true;
            joint[i] = 0;
            weight[i] = 0;
          }
          sum += weight[i];
        }
        // No weight can be left because all the bones were unknown or because the file gave none.
        // Full weight on one joint keeps the sum at 1 and avoids a division by zero.
        if (!(sum > 0)) {
          joint[0] = 0, joint[1] = 0, joint[2] = 0, joint[3] = 0;
          weight[0] = 1, weight[1] = 0, weight[2] = 0, weight[3] = 0;
        } else {
          // Makes up for dropped links too: of weights 0.5, 0.25 and a dropped 0.25, the first two
          // become 0.667 and 0.333, which add up to 1 as glTF requires.
          for (int i = 0; i < 4; ++i) weight[i] = static_cast<float>(weight[i] / sum);
        }
        // An unused slot names bone 0, with no weight.
        for (int i = 0; i < 4; ++i)
          if (weight[i] == 0) joint[i] = 0;
        // Counts vertices, not links, so a vertex with two unknown bones adds one.
        if (fixed) ++vertices_fixed;
      }
      if (vertices_fixed > 0)
        gltf_text::mesh_damage(console, mesh_number, vertices_fixed, gltf_text::BONES_OUT_OF_RANGE);
    }

    // The arrays are moved, not copied, and the gathered mesh is empty afterwards. Vertices that
    // no triangle uses are kept, so the indices need no renumbering.
    DocumentMesh out;
    out.vertex_count = mesh.vertex_count;
    out.positions = std::move(mesh.positions);
    out.normals = std::move(mesh.normals);
    out.uvs = std::move(mesh.uvs);
    if (skinned) {
      out.joints = std::move(mesh.joints);
      out.weights = std::move(mesh.weights);
    }
    out.indices = std::move(triangles);
    // A texture wood with the shader shiny gives the name wood (shiny).
    out.material_name = mesh.shader.empty() ? mesh.texture : mesh.texture + " (" + mesh.shader + ")";
    out.texture_name = mesh.texture;
    out.shader_name = mesh.shader;
    // The number returned is a place in the list that take_images() hands over after the loop, so
    // the images must be taken only when the last mesh has asked for its own.
    out.image = textures.image_for(mesh.texture, console);
    document.add_mesh(std::move(out));
  }
  for (Animation& animation : animations_) document.add_animation(animation.name, animation.frames,
                                                                  FRAMES_PER_SECOND, std::move(animation.channels));
  document.set_images(textures.take_images());
  return write(document, console);
}

// Leaves the characters that a URI allows unreserved and writes each other byte as a percent sign
// and two hex digits: my model.bin becomes my%20model.bin. A slash is encoded as well, which suits
// single file names but not whole paths.
std::string percent_encoded(std::string_view name) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes above 127 give a table index within range: 0xC3 is split into 12 and 3
  // and written as %C3.
  for (unsigned char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 15];
    }
  }
  return out;
}

// Opens the output files through files_, so that they are kept together or discarded together.
bool GltfExporter::write(const GltfDocument& document, common::BufferedWriter& console) {
  // Null here means that the destination was there before the export; it is opened for writing
  // only now, when all its contents are ready.
  if (dest_file_ == nullptr) dest_file_ = files_.open(dest_path_.c_str());
  if (dest_file_ == nullptr) return false;
  std::vector<std::string> image_names;
  bool written;
  if (binary_) {
    written = document.write_glb(dest_file_);
  } else {
    // The buffer and the images beside the file, named after it.
    const std::filesystem::path dest(dest_path_);
    // For out/hero.gltf the files beside it are hero.bin, hero_0.png, hero_1.png and so on, in the
    // same folder.
    const std::string stem = dest.stem().string();
    const std::string bin_name = stem + ".bin";
    std::vector<std::string> image_uris;
    for (std::size_t i = 0; i < document.image_count(); ++i) {
      // The plain name is used on disk and the encoded one in the JSON, where it has to be a valid
      // URI.
      image_names.push_back(stem + "_" + std::to_string(i) + ".png");
      image_uris.push_back(percent_encoded(image_names.back()));
    }
    std::FILE* bin = files_.open((dest.parent_path() / bin_name).string().c_str());
    written = bin != nullptr && document.write_gltf(dest_file_, bin, percent_encoded(bin_name), image_uris);
    // The first failure ends the loop, and no further files are opened.
    for (std::size_t i = 0; written && i < image_names.size(); ++i) {
      std::FILE* image = files_.open((dest.parent_path() / image_names[i]).string().c_str());
      written = image != nullptr && document.write_image(i, image);
    }
  }
  // files_ owns the handle and settles its fate just below, so the pointer is dropped in both
  // cases.
  dest_file_ = nullptr;
  if (!written) {
    files_.discard_all();
    return false;
  }
  // The messages come after this point, so the console does not speak of textures in files that
  // could not be kept.
  if (!files_.keep_all()) return false;
  for (std::size_t i = 0; i < document.image_count(); ++i) {
    if (binary_)
      gltf_text::texture_embedded(console, document.image_texture_name(i));
    else
      gltf_text::texture_written(console, document.image_texture_name(i), image_names[i]);
  }
  return true;
}

}  // namespace

bool is_gltf_destination(std::string_view path) {
  const auto ends_with = [&](std::string_view extension) {
    // The path must be longer than the extension, so a bare .glb is not taken as a destination.
    return path.size() > extension.size() &&
           equal_ignoring_case(path.substr(path.size() - extension.size()), extension);
  };
  return ends_with(".glb") || ends_with(".gltf");
}

// A null result means that the destination is absent or has neither of the two extensions.
std::unique_ptr<ogf::ModelExporter> make_gltf_exporter(const ogf::ExportRequest& request,
                                                       std::string_view generator) {
  if (request.dest_path == nullptr || !is_gltf_destination(request.dest_path)) return nullptr;
  const std::string_view dest = request.dest_path;
  // The check above ensures more than four characters, so the subtraction holds. A path in .gltf
  // ends in gltf without the dot and so counts as not binary.
  const bool binary = equal_ignoring_case(dest.substr(dest.size() - 4), ".glb");
  return std::make_unique<GltfExporter>(request, generator, binary);
}

}  // namespace gltfwriter
