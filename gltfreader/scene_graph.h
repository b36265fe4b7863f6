#pragma once
// The glTF scene as the reader walks it: the nodes of the scene with their
// parents and their places at rest, and the skeleton that the skins of its
// meshes make (or the one bone of a file without a skin), with each bone's
// bind pose in the engine's terms.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <tiny_gltf.h>

#include "gltfreader/gltf_reader.h"
#include "gltfwriter/pose.h"

namespace gltfreader {

struct SceneGraph {
  std::vector<std::size_t> order;                   // the scene's nodes, parents before children
  std::vector<bool> in_scene;                       // per node of the file
  std::vector<std::optional<std::size_t>> parent;   // per node
  std::vector<gltfwriter::Mat4> local, world;       // per node, at rest
  std::string scene_extras;                         // the scene's extras, as JSON text
};

struct SkeletonBoneSource {
  std::string name;
  std::optional<std::size_t> parent;  // bone index
  std::optional<std::size_t> node;    // none for a root made by the reader
  gltfwriter::Mat4 bind{};            // the bind pose in the model's space (glTF's axes)
  gltfwriter::Mat4 inverse_bind{};
  std::array<float, 3> bind_rot{}, bind_pos{};  // relative to the parent, in the engine's terms
  // The fixed transform between the parent bone's space (or the model's)
  // and the node's parent's: what nodes between two joints add.
  gltfwriter::Mat4 pre{};
};

struct Skeleton {
  std::vector<SkeletonBoneSource> bones;  // the root first
  std::map<std::size_t, std::int32_t> bone_of_node;
  // Per skin of the file: the bone of each of its joints (empty for a skin
  // that no mesh of the scene uses).
  std::vector<std::vector<std::int32_t>> bone_of_skin_joint;
  // From the scene's space into the model's: what the skin's bind matrices
  // say the model's place in the scene is, undone.
  gltfwriter::Mat4 model_of_world{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  // The nearest bone at or above a node, or bone 0.
  std::int32_t bone_above(const SceneGraph& graph, std::size_t node) const;
};

std::optional<Failure> build_scene_graph(const tinygltf::Model& gltf, SceneGraph* graph);
std::optional<Failure> build_skeleton(const tinygltf::Model& gltf, const SceneGraph& graph, Skeleton* skeleton,
                                      std::vector<Note>* notes);
// Every animation of the file, with a track per bone at 30 frames a
// second (sampled when asked), with their definitions from the extras.
std::optional<Failure> read_animations(const tinygltf::Model& gltf, const SceneGraph& graph, const Skeleton& skeleton,
                                       const ReadOptions& options, GltfModel* out);

// A node's transform at rest: its matrix, or its translation, rotation and
// scale.
gltfwriter::Mat4 node_matrix(const tinygltf::Node& node);
// The IK record's version that the reader gives every bone (with the
// friction).
inline std::uint32_t ogf_ik_version() { return 1; }

}  // namespace gltfreader
