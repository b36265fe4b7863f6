#pragma once
// The glTF scene of a model: its skeleton with the rest pose, its meshes
// with their skin weights and materials, and one animation per motion,
// turned from the engine's space into glTF's (pose.h) and laid out in a
// GltfDocument. Everything here works in memory, from a const Model& and
// what was found of the files it names (assets/model_assets.h); what it
// has to say goes into a list of notes.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "assets/model_assets.h"
#include "gltfwriter/export_notes.h"
#include "gltfwriter/gltf_document.h"
#include "ogf/model.h"

namespace gltfwriter {

// True when the export writes the model's skeleton, which motions can
// move: it has bones, each with its IK record.
bool has_skeleton(const ogf::Model& model);
// True when the export writes the mesh: its most detailed level has a
// triangle whose three vertices the mesh has.
bool has_triangles(const ogf::Mesh& mesh);

class GltfScene {
 public:
  GltfScene(const ogf::Model& model, std::string generator) : model_(model), document_(std::move(generator)) {}

  // Finds each bone's parent. False when the model has no skeleton that can
  // move anything (no bones, or no IK record for each), which is said where
  // the model has skinned meshes or motions.
  bool build_skeleton(ExportNotes& notes);
  // The model's own motions; its parameters (or else the bone order) say
  // which track drives which bone.
  void add_model_motions(ExportNotes& notes);
  // The motions of a motion file, whose parameters name the bones. False
  // when they name none of the model's bones; then nothing is added. The
  // notes name the file as shown_name; each animation's extras keep
  // named_as, the name by which the model or the command line named it.
  bool add_motion_file(const ogf::Model& motion_file, const std::string& shown_name, const std::string& named_as,
                       ExportNotes& notes);
  // Lays out the skeleton, the meshes with the images found of their
  // textures and the animations. Call once, last.
  GltfDocument take_document(const assets::TextureImages& textures, ExportNotes& notes);

 private:
  using TrackOfBone = std::vector<std::optional<std::uint32_t>>;
  TrackOfBone tracks_by_params(const ogf::MotionParams& params) const;
  // `def` is the motion's definition, where its parameters have one;
  // `motion_file` the file it came from (empty for the model's own).
  void add_motion(const ogf::MotionKeys& motion, const std::string& source, const TrackOfBone& track_of_bone,
                  const ogf::MotionDef* def, const std::string& motion_file, ExportNotes& notes);
  void add_skeleton();
  void add_mesh(std::uint32_t mesh_number, const ogf::Mesh& mesh, const assets::TextureImages& textures,
                ExportNotes& notes);

  struct Animation {
    std::string name;
    std::uint32_t frames = 0;
    std::vector<DocumentChannel> channels;
    std::string extras;
  };

  const ogf::Model& model_;
  GltfDocument document_;
  bool has_skeleton_ = false;
  // A parent per bone (none for a root), once the skeleton is built.
  std::vector<std::optional<std::uint32_t>> parents_;
  std::vector<Animation> animations_;
  // The textures whose notes were said: at the first mesh that uses each.
  std::set<std::string> textures_used_;
};

}  // namespace gltfwriter
