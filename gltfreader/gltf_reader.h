#pragma once
// A glTF 2.0 file (.glb, or .gltf with its buffers beside it) read into the
// engine's model (ogf::Model): the inverse of the glTF export
// (gltfwriter/), in the engine's space and units, ready for the OGF writer
// (ogfwriter/).
//
// - The skeleton: the joints of the skins that the scene's meshes use (or,
//   for a file without a skin, one bone "root" that holds every mesh).
//   Each joint's bind pose is the inverse of its inverse bind matrix (the
//   joint node's own transform where the skin has none); relative to its
//   parent joint, it becomes the IK record's bind rotation and position.
//   Several roots get a new common root. Names are lower-cased.
// - The meshes: one per primitive (and material), split where it would
//   reach past 65,536 vertices or triangles; positions and normals
//   mirrored in x, each triangle's order reversed; weights as links, at
//   most max_links per vertex (the largest kept, renormalised), in the
//   smallest layout that holds them; tangent frames from TANGENT, or from
//   the texture coordinates.
// - The motions: one per animation, at 30 frames a second, sampled a
//   track at a time when the writer asks (ogfwriter/motion_source.h).
// - What glTF has no place for, from `extras` (gltfwriter/gltf_extras.h),
//   with the defaults of gltfreader/README.md where it is absent.
//
// Every count, offset and index of the file is checked before it is used;
// a file that cannot be made into a model the engine loads is refused with
// a reason. Nothing here prints: what the caller should say is handed back.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/file_open.h"
#include "ogf/model.h"
#include "ogfwriter/motion_source.h"

namespace gltfreader {

inline constexpr double FRAMES_PER_SECOND = 30.0;
inline constexpr std::uint32_t MAX_BONES = 64;
inline constexpr std::uint32_t MAX_MESH_VERTICES = 65536;
inline constexpr std::uint32_t MAX_MESH_TRIANGLES = 65536;
// The engine's compact skinned vertices hold positions within +-12 units
// and texture coordinates within +-16.
inline constexpr double COMPACT_POSITION_LIMIT = 12.0;
inline constexpr double COMPACT_UV_LIMIT = 16.0;
inline constexpr const char* DEFAULT_SHADER = "models\\model";
inline constexpr const char* DEFAULT_GAME_MATERIAL = "default_object";
inline constexpr const char* NEW_ROOT_NAME = "root";

struct ReadOptions {
  std::uint32_t max_links = 4;  // 2 for the first game's engine
  // Frames per motion at most: the engine's 2^24 - 1.
  std::uint32_t max_frames = (1u << 24) - 1;
};

// Why a file was refused.
enum class Refusal {
  FILE_UNREADABLE,      // name: the path of the file (the glTF, or a buffer it names), file: why
  NOT_GLTF,             // name: what the glTF parser said
  EXTENSION_REQUIRED,   // name: the extension
  NO_SCENE,             // no scene, or one without nodes
  NO_MESHES,            // no triangles in the scene
  TOO_MANY_BONES,       // count
  NO_POSITIONS,         // name: the mesh
  NOT_TRIANGLES,        // name: the mesh, count: the mode
  BAD_ACCESSOR,         // count: the accessor, name: what is wrong
  NOT_FINITE,           // count: the accessor
  JOINT_NOT_IN_SCENE,   // name: the skin, count: the node
  BAD_JOINT,            // name: the mesh, count: the joint index that the skin does not have
  WEIGHTS_SUM_TO_ZERO,  // name: the mesh, count: the vertices
  DUPLICATE_BONE_NAME,  // name
  NAME_TOO_LONG,        // name
  BAD_INDEX,            // name: the mesh, count: the index past its vertices
  SINGULAR_MATRIX,      // name: the joint whose bind matrix cannot be inverted
  TOO_MANY_FRAMES,      // name: the animation, count: its frames at 30 a second
};

struct Failure {
  Refusal refusal;
  std::string name;
  std::uint64_t count = 0;
  common::FileFailure file = {};
};

// What the caller should say about a file that was read.
enum class NoteKind {
  NEW_ROOT,             // count: the roots put under NEW_ROOT_NAME
  LINKS_DROPPED,        // count: vertices that lost links, extra: the links kept at most
  MORPH_TARGETS,        // name: the mesh, left out
  MESH_SPLIT,           // name: the mesh, count: the meshes it became
  POSITIONS_BEYOND,     // count: vertices beyond COMPACT_POSITION_LIMIT
  UVS_BEYOND,           // count: vertices beyond COMPACT_UV_LIMIT
  NORMALS_MADE,         // name: the mesh, without NORMAL
  SCALE_IGNORED,        // name: the animation, whose scale channels are left out
  NO_SKIN,              // the file has no skin: one root bone holds every mesh
  MARK_PADDED,          // name: the motion, a mark given one interval more (its count's low byte was 10 or 13)
  ANIMATIONS_LEFT_OUT,  // count: the animations of a file without a skin, which move no bone
};

struct Note {
  NoteKind kind;
  std::string name;
  std::uint64_t count = 0;
  std::uint64_t extra = 0;
};

// The channels of one animation and what sampling them needs
// (motion_sampling.cpp).
struct AnimationChannels;

// One animation: the definition its extras give (or the defaults; its name
// is the motion's), the motion file they name (empty: the model's own), and
// its keys, a track per bone, sampled when they are asked for from the
// channels the file holds: a few keys far apart in time ask for millions
// of frames, which are made only once the writer has checked that they fit
// the file, and then a track at a time.
class Animation final : public ogfwriter::MotionSource {
 public:
  Animation(ogf::MotionDef definition, std::string from_file, std::uint32_t frames,
            std::shared_ptr<const AnimationChannels> channels);

  ogf::MotionDef def;
  std::string motion_file;

  const std::string& motion_name() const override { return def.name; }
  std::uint32_t frame_count() const override { return frames_; }
  std::size_t track_count() const override;
  // A track can change where its bone has a channel of more than one key.
  ogfwriter::TrackChanges changes_of_track(std::size_t bone) const override;
  // A key a frame; where no channel can change the rotation or the
  // translation, that part held (it is one value for every frame).
  void keys_of_track(std::size_t bone, ogf::TrackKeys* keys) const override;

 private:
  std::uint32_t frames_;
  std::shared_ptr<const AnimationChannels> channels_;
};

// An image in a file of its own that could not be read: its path and why.
struct UnreadImage {
  std::string path;
  common::FileFailure why;
};

// An image that a material names, as the file holds it (PNG or JPEG bytes).
struct MaterialImage {
  std::string texture;  // the material's texture name
  std::vector<std::uint8_t> base_colour;
  std::vector<std::uint8_t> normal;  // empty without a normal texture
  // Where an image's bytes are empty because its file could not be read.
  std::optional<UnreadImage> base_colour_unread, normal_unread;
};

struct GltfModel {
  // The meshes, the skeleton with its IK records, the model's type from
  // the extras, user data, level of detail and description. No motions,
  // no parameters, no references: those are below, for the caller to put
  // into the model or into a motion file.
  ogf::Model model;
  std::vector<Animation> animations;
  std::vector<ogf::Partition> partitions;  // from the extras (bones checked against the model), or none
  std::vector<std::string> motion_refs;    // from the extras
  std::vector<MaterialImage> images;       // one per texture name that has an image
  std::vector<Note> notes;
};

// Reads the file at `path`.
std::optional<Failure> read_gltf_file(const std::string& path, const ReadOptions& options, GltfModel* out);
// Reads a file held in memory; a .gltf's external buffers are looked for
// in `folder`.
std::optional<Failure> read_gltf_bytes(std::span<const std::uint8_t> bytes, const std::string& folder,
                                       const ReadOptions& options, GltfModel* out);

// Whether an animation came from one of the motion files that `refs`
// name: its motion_file (the name by which the export found it) is one of
// the names, or lies in the folder of a name that takes a whole folder
// ("FOLDER\*"); without regard to case, '/' as '\'.
bool from_reference(const Animation& animation, const std::vector<std::string>& refs);

}  // namespace gltfreader
