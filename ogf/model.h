#pragma once
// One model, whole and owned: what a conversion needs of a model file (or of
// a motion file), read once. The builder makes it from the reader's
// records, through the same walker and bounds as the dump; every writer that
// needs the whole model takes a const Model&, and nothing outside ogf/
// interprets the file's flags, layouts or key scales again.
//
// Values are the file's, in the engine's space and units: no mirror, no
// normalisation, no repair. A record that the file held only in part gives
// what it held whole.

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ogf/chunk_walker.h"
#include "ogf/decoder_state.h"
#include "ogf/record_listener.h"
#include "ogf/records.h"

namespace ogf {

// One mesh: the geometry of the model itself or of one of its nested
// models, in file order.
struct Mesh {
  // The nested model it belongs to, counted from 0 in file order; none for
  // the model's own geometry.
  std::optional<std::uint32_t> nested_model;
  std::string texture;  // the latest texture chunk before its vertices
  std::string shader;
  std::uint32_t vertex_type_id = 0;
  const VertexLayout* layout = nullptr;
  std::uint32_t vertex_count = 0;  // the whole records read
  std::vector<float> positions;    // 3 per vertex
  std::vector<float> normals;      // 3 per vertex
  std::vector<float> tangents;     // 3 per vertex where the layout has a tangent frame, else none
  std::vector<float> binormals;    // the same
  std::vector<float> uvs;          // u, v per vertex
  // The bones that move each vertex: link_count() per vertex, bone and
  // weight, as VertexView::links() gives them (weights as stored).
  std::vector<std::int32_t> link_bones;
  std::vector<float> link_weights;
  std::vector<std::uint16_t> indices;  // as read, three per triangle
  std::vector<SwiLod> lods;            // the most detailed first; none for a mesh without LODs

  std::uint32_t link_count() const { return layout != nullptr ? layout->link_count : 0; }
};

struct SkeletonBone {
  std::string name;
  // Empty for bone 0, whose parent name the file does not hold.
  std::string parent_name;
  std::array<float, ORIENTED_BOX_FLOATS> box = {};
};

// A bone's IK record, owned (see IkBone).
struct IkRecord {
  std::uint32_t lead_in = 0;
  std::string game_mtl_name;
  std::uint16_t shape_type = 0;
  std::uint16_t shape_flags = 0;
  std::array<float, ORIENTED_BOX_FLOATS> box = {};
  std::array<float, 4> sphere = {};
  std::array<float, 8> cylinder = {};
  // The joint (see IkBone); has_joint false where the record's joint data
  // has another layout.
  bool has_joint = false;
  std::uint32_t joint_type = 0;
  std::array<float, 12> limits = {};
  float joint_spring = 0, joint_damping = 0;
  std::uint32_t joint_flags = 0;
  float break_force = 0, break_torque = 0;
  float friction = 0;
  std::array<float, 3> bind_rot = {};  // the rest rotation relative to the parent, as angles
  std::array<float, 3> bind_pos = {};  // the rest position relative to the parent
  float mass = 0;
  std::array<float, 3> mass_center = {};
};

// A rotation key: the quaternion x, y, z, w, each the stored integer /
// 32767, computed in double so that every consumer sees the same bits.
using KeyRotation = std::array<double, 4>;
// A translation in the engine's units: key x p2 + p, or p alone.
using KeyTranslation = std::array<double, 3>;

// One bone's keys in one motion, decoded. A held rotation or translation
// has one value for the whole motion; otherwise there is one per frame.
struct TrackKeys {
  // The record held the track whole, with a layout: the keys are there.
  bool usable = false;
  bool rotation_held = false;
  bool translation_held = false;
  std::vector<KeyRotation> rotations;
  std::vector<KeyTranslation> translations;
};

struct MotionKeys {
  std::string name;
  std::uint32_t frames = 0;
  // One per track index, up to the first track that did not fit.
  std::vector<TrackKeys> tracks;
};

struct Model {
  // The type of the model's own header (3 animated, 10 rigid, ...); none
  // without a header.
  std::optional<std::uint8_t> model_type;
  std::vector<Mesh> meshes;
  // The latest bone names chunk and IK chunk.
  std::vector<SkeletonBone> bones;
  std::vector<IkRecord> ik;
  bool has_ik = false;
  // Every motion of every motions chunk, in file order.
  std::vector<MotionKeys> motions;
  std::optional<MotionParams> motion_params;  // the latest parameters chunk
  std::optional<MotionRefs> motion_refs_list;     // chunk 0x13
  std::optional<MotionRefs> motion_refs_counted;  // chunk 0x18
  std::optional<Description> description;
  std::optional<std::string> user_data;      // chunk 0x11
  std::optional<std::string> lod_reference;  // chunk 0x17
};

// Builds a Model from the records of one walk.
class ModelBuilder : public RecordListener {
 public:
  explicit ModelBuilder(Model& model) : model_(model) {}

  void on_nested_model_begin() override;
  void on_nested_model_end() override;
  void on_texture(const TextureName& texture) override;
  void on_vertices(const VertexChunk& chunk) override;
  void on_indices(const IndexChunk& chunk) override;
  void on_lods(const LodChunk& chunk) override;
  void on_bone_names(const BoneNamesChunk& chunk) override;
  void on_motions(const Motions& motions) override;
  void on_ik_data(const IkData& ik) override;
  void on_motion_params(const MotionParams& params) override;
  void on_motion_refs(const MotionRefs& refs) override;
  void on_description(const Description& desc) override;
  void on_header_v4(const HeaderV4& header) override;
  void on_user_data(const UserData& user_data) override;
  void on_lod_reference(const LodReference& lod) override;

 private:
  Model& model_;
  // The mesh that takes the next indices and LOD table; none between
  // models.
  std::optional<std::size_t> current_mesh_;
  std::string pending_texture_, pending_shader_;
  std::optional<std::uint32_t> nested_model_;
  std::uint32_t nested_models_seen_ = 0;
};

// The keys of one motion record, decoded.
MotionKeys decode_motion_keys(const Motion& motion);

// ---- motion files ----

// True when the source's first chunk holds motions or motion parameters,
// where a model has its header chunk. *read_failed is set on an I/O error.
bool starts_like_motion_file(const ByteSource& source, bool* read_failed);

// A motion file's first parameters chunk, read ahead of its motions (which
// need its bone count); none without one. *read_failed is set on an I/O
// error.
std::optional<MotionFileParams> read_motion_file_params(const ByteSource& source, bool* read_failed);

enum class MotionFileRead { OK, READ_FAILED };

// Reads a motion file's first parameters chunk and first motions chunk into
// the model's motion records (motion_params, motions); the motions get as
// many tracks as the parameters' partitions name bones. *has_motions tells
// whether there was a motions chunk. Prints nothing.
MotionFileRead read_motion_file(const ByteSource& source, Model* model, bool* has_motions);

// The same for callers that hold an open file of `source_size` bytes.
inline bool starts_like_motion_file(std::FILE* source, bool* read_failed) {
  return starts_like_motion_file(ByteSource(source, UINT64_MAX), read_failed);
}
inline MotionFileRead read_motion_file(std::FILE* source, std::uint64_t source_size, Model* model,
                                       bool* has_motions) {
  return read_motion_file(ByteSource(source, source_size), model, has_motions);
}

}  // namespace ogf
