/*
 * Turns a parsed glTF model into a node tree with world matrices, then turns the joints of the
 * skins in use into one bone list. build_scene_graph runs first: it fills parent, local, world and
 * order, and build_skeleton reads these without checking them again. Both return a Failure at the
 * first problem and nullopt on success. They append to order and bones without clearing them, so
 * each call needs a fresh output object. Matrices are column-major, with the translation in
 * elements 12 to 14.
 */
#include "gltfreader/scene_graph.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "gltfreader/accessors.h"

namespace gltfreader {

namespace {

using gltfwriter::Mat4;
using gltfwriter::Quat;
using gltfwriter::Vec3;

constexpr Mat4 IDENTITY{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Only ASCII letters change, so the bytes of UTF-8 names stay as they are.
std::string lower_case(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool finite(const std::vector<double>& v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

}  // namespace

Mat4 node_matrix(const tinygltf::Node& node) {
  // A full matrix wins over translation, rotation and scale. Both are column-major, so the values
  // are copied in order.
  if (node.matrix.size() == 16) {
    Mat4 m{};
    std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
    return m;
  }
  Vec3 t{};
  Quat r{};
  if (node.translation.size() == 3) t = Vec3{node.translation[0], node.translation[1], node.translation[2]};
  if (node.rotation.size() == 4)
    r = gltfwriter::normalized(Quat{node.rotation[0], node.rotation[1], node.rotation[2], node.rotation[3]});
  Mat4 m = gltfwriter::compose(t, r);
  // Scaling the first three columns, not the rows, applies the scale before the rotation. A scale
  // of (2, 1, 1) doubles m[0], m[1] and m[2] and leaves the translation alone.
  if (node.scale.size() == 3)
    for (int c = 0; c < 3; ++c)
      for (int row = 0; row < 3; ++row) m[4 * c + row] *= node.scale[static_cast<std::size_t>(c)];
  return m;
}

std::optional<Failure> build_scene_graph(const tinygltf::Model& gltf, SceneGraph* graph) {
  const std::size_t node_count = gltf.nodes.size();
  graph->parent.assign(node_count, std::nullopt);
  graph->in_scene.assign(node_count, false);
  graph->local.assign(node_count, IDENTITY);
  graph->world.assign(node_count, IDENTITY);
  for (std::size_t n = 0; n < node_count; ++n) {
    const tinygltf::Node& node = gltf.nodes[n];
    if (!finite(node.matrix) || !finite(node.translation) || !finite(node.rotation) || !finite(node.scale))
      return Failure{Refusal::NOT_GLTF, "node " + std::to_string(n) + " has a transform that is not finite"};
    graph->local[n] = node_matrix(node);
    for (int child : node.children) {
      // A node may have one parent at most, so a child that already has one is refused, even when
      // the same list names it twice. This also means that no cycle can be reached from a
      // parentless node, which the upward walks along parent rely on.
      if (child < 0 || static_cast<std::size_t>(child) >= node_count || static_cast<std::size_t>(child) == n ||
          graph->parent[static_cast<std::size_t>(child)])
        return Failure{Refusal::NOT_GLTF, "node " + std::to_string(n) + " has a child that is not a node of its own"};
      graph->parent[static_cast<std::size_t>(child)] = n;
    }
  }
  std::vector<int> roots;
  // A default scene that is absent or out of range falls back to scene 0. With no scenes at all,
  // every node without a parent becomes a root.
  const int scene = gltf.defaultScene >= 0 && static_cast<std::size_t>(gltf.defaultScene) < gltf.scenes.size()
                        ? gltf.defaultScene
                        : gltf.scenes.empty() ? -1 : 0;
  if (scene >= 0) {
    roots = gltf.scenes[static_cast<std::size_t>(scene)].nodes;
    graph->scene_extras = gltf.scenes[static_cast<std::size_t>(scene)].extras_json_string;
  } else {
    for (std::size_t n = 0; n < node_count; ++n)
      if (!graph->parent[n]) roots.push_back(static_cast<int>(n));
  }
  // Depth first from the scene's roots; a node met twice (a cycle, or a
  // root that is another's child) is refused.
  std::vector<std::size_t> stack;
  // Pushed in reverse, so that the first root is popped first and order follows the file. The
  // children below are pushed the same way.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
    if (*it < 0 || static_cast<std::size_t>(*it) >= node_count || graph->parent[static_cast<std::size_t>(*it)])
      return Failure{Refusal::NOT_GLTF, "the scene names a node that is not a root: " + std::to_string(*it)};
    stack.push_back(static_cast<std::size_t>(*it));
  }
  while (!stack.empty()) {
    const std::size_t n = stack.back();
    stack.pop_back();
    // The parent check above lets a root through that the scene lists twice; its second visit ends
    // here.
    if (graph->in_scene[n]) return Failure{Refusal::NOT_GLTF, "node " + std::to_string(n) + " is in the scene twice"};
    graph->in_scene[n] = true;
    graph->order.push_back(n);
    // The parent was popped before its children were pushed, so its world matrix is already final.
    graph->world[n] = graph->parent[n] ? gltfwriter::multiply(graph->world[*graph->parent[n]], graph->local[n])
                                       : graph->local[n];
    const std::vector<int>& children = gltf.nodes[n].children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(static_cast<std::size_t>(*it));
  }
  if (graph->order.empty()) return Failure{Refusal::NO_SCENE, ""};
  return std::nullopt;
}

std::int32_t Skeleton::bone_above(const SceneGraph& graph, std::size_t node) const {
  // The walk starts at the node itself, so a joint gives its own bone. Bone 0 is the answer when
  // nothing up to the top is a joint.
  for (std::optional<std::size_t> at = node; at; at = graph.parent[*at]) {
    const auto it = bone_of_node.find(*at);
    if (it != bone_of_node.end()) return it->second;
  }
  return 0;
}

std::optional<Failure> build_skeleton(const tinygltf::Model& gltf, const SceneGraph& graph, Skeleton* skeleton,
                                      std::vector<Note>* notes) {
  // A set, so the skins are visited by rising index and one shared by several meshes adds its
  // joints once.
  std::set<std::size_t> skins_used;
  for (std::size_t n : graph.order) {
    const tinygltf::Node& node = gltf.nodes[n];
    if (node.mesh < 0 || node.skin < 0) continue;
    if (static_cast<std::size_t>(node.skin) >= gltf.skins.size())
      return Failure{Refusal::NOT_GLTF, "node " + std::to_string(n) + " names a skin that is not in the file"};
    skins_used.insert(static_cast<std::size_t>(node.skin));
  }
  skeleton->bone_of_skin_joint.assign(gltf.skins.size(), {});
  // The joints, in the order of the skins and their joint lists.
  std::vector<SkeletonBoneSource> bones;
  // Holds indices into the local bones list, before the root is moved to the front. The skeleton's
  // own bone_of_node is filled later with the final indices.
  std::map<std::size_t, std::size_t> bone_of_node;
  std::vector<bool> has_bind;
  bool model_placed = false;
  Mat4 model_place = IDENTITY;  // the model's place in the scene
  for (std::size_t s : skins_used) {
    const tinygltf::Skin& skin = gltf.skins[s];
    const std::string skin_name = skin.name.empty() ? "skin " + std::to_string(s) : skin.name;
    AccessorData matrices;
    if (skin.inverseBindMatrices >= 0) {
      std::string why;
      bool not_finite = false;
      if (!read_accessor(gltf, skin.inverseBindMatrices, {TINYGLTF_TYPE_MAT4}, &matrices, &why, &not_finite))
        return Failure{Refusal::BAD_ACCESSOR, why, static_cast<std::uint64_t>(skin.inverseBindMatrices)};
      if (not_finite) return Failure{Refusal::NOT_FINITE, "", static_cast<std::uint64_t>(skin.inverseBindMatrices)};
      // More matrices than joints are accepted; the surplus is not read.
      if (matrices.count < skin.joints.size())
        return Failure{Refusal::BAD_ACCESSOR, "the skin has fewer inverse bind matrices than joints",
                       static_cast<std::uint64_t>(skin.inverseBindMatrices)};
    }
    for (std::size_t j = 0; j < skin.joints.size(); ++j) {
      const int joint = skin.joints[j];
      if (joint < 0 || static_cast<std::size_t>(joint) >= gltf.nodes.size() ||
          !graph.in_scene[static_cast<std::size_t>(joint)])
        return Failure{Refusal::JOINT_NOT_IN_SCENE, skin_name, static_cast<std::uint64_t>(std::max(joint, 0))};
      const std::size_t node = static_cast<std::size_t>(joint);
      // A joint shared by several skins becomes one bone and keeps the bind pose of the first skin
      // that lists it.
      if (bone_of_node.count(node) != 0) continue;
      bone_of_node[node] = bones.size();
      has_bind.push_back(skin.inverseBindMatrices >= 0);
      SkeletonBoneSource& bone = bones.emplace_back();
      bone.node = node;
      const std::string& name = gltf.nodes[node].name;
      bone.name = lower_case(name.empty() ? "bone_" + std::to_string(node) : name);
      if (skin.inverseBindMatrices >= 0) {
        Mat4 ibm{};
        std::copy(matrices.values.begin() + static_cast<std::ptrdiff_t>(16 * j),
                  matrices.values.begin() + static_cast<std::ptrdiff_t>(16 * j + 16), ibm.begin());
        // Forces the bottom row to 0, 0, 0, 1, so that rounding in the file can't make the matrix
        // other than affine.
        ibm[3] = 0, ibm[7] = 0, ibm[11] = 0, ibm[15] = 1;
        if (!gltfwriter::inverse_affine(ibm, &bone.bind))
          return Failure{Refusal::SINGULAR_MATRIX, bone.name, 0};
        if (!model_placed) {
          // The inverse bind matrix goes from model to joint and the world matrix from joint to
          // scene, so the product places the model in the scene. A joint at (5, 2, 0) whose
          // inverse bind moves by (0, -2, 0) gives a place of (5, 0, 0). Only the first joint with
          // a bind matrix decides it.
          model_place = gltfwriter::multiply(graph.world[node], ibm);
          model_placed = true;
        }
      } else {
        // Provisional: replaced below, once model_of_world is known.
        bone.bind = graph.world[node];
      }
    }
  }
  if (bones.empty()) {
    // Without a skin one bone holds every mesh, at the scene's origin.
    SkeletonBoneSource& root = bones.emplace_back();
    root.name = NEW_ROOT_NAME;
    root.bind = IDENTITY;
    notes->push_back({NoteKind::NO_SKIN, "", 0, 0});
  } else if (!gltfwriter::inverse_affine(model_place, &skeleton->model_of_world)) {
    return Failure{Refusal::SINGULAR_MATRIX, bones.front().name, 0};
  }
  // A skin without bind matrices has its joints where the scene puts them.
  for (std::size_t b = 0; b < bones.size(); ++b)
    if (bones[b].node && !has_bind[b])
      bones[b].bind = gltfwriter::multiply(skeleton->model_of_world, graph.world[*bones[b].node]);
  // Parents: the nearest joint above each joint's node.
  for (SkeletonBoneSource& bone : bones) {
    if (!bone.node) continue;
    // Starts above the joint's own node and passes over nodes that are not joints; pre later
    // accounts for their transforms.
    for (std::optional<std::size_t> at = graph.parent[*bone.node]; at; at = graph.parent[*at]) {
      const auto it = bone_of_node.find(*at);
      if (it != bone_of_node.end()) {
        bone.parent = it->second;
        break;
      }
    }
  }
  // One root, first: several get a new one that holds them.
  std::vector<std::size_t> roots;
  for (std::size_t b = 0; b < bones.size(); ++b)
    if (!bones[b].parent) roots.push_back(b);
  std::vector<std::size_t> order;  // new index -> old index, or SIZE_MAX for a new root
  if (roots.size() > 1) {
    order.push_back(SIZE_MAX);
    notes->push_back({NoteKind::NEW_ROOT, "", roots.size(), 0});
  } else {
    order.push_back(roots.front());
  }
  // With bone 1 as the only root of three, order is {1, 0, 2}. With two roots it is {SIZE_MAX, 0,
  // 1, 2}, and each old index moves up by one.
  for (std::size_t b = 0; b < bones.size(); ++b)
    if (roots.size() > 1 || b != roots.front()) order.push_back(b);
  // The count includes the new root, if there is one.
  if (order.size() > MAX_BONES) return Failure{Refusal::TOO_MANY_BONES, "", order.size()};
  std::vector<std::size_t> new_of_old(bones.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i] != SIZE_MAX) new_of_old[order[i]] = i;
  std::string root_name = NEW_ROOT_NAME;
  // Tries the plain name, then the suffixes _1, _2 and so on, until no bone has it, so the new
  // root can't cause a duplicate name below.
  for (int n = 1; std::any_of(bones.begin(), bones.end(), [&](const SkeletonBoneSource& b) { return b.name == root_name; });
       ++n)
    root_name = std::string(NEW_ROOT_NAME) + "_" + std::to_string(n);
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i] == SIZE_MAX) {
      SkeletonBoneSource root;
      root.name = root_name;
      root.bind = IDENTITY;
      skeleton->bones.push_back(root);
      continue;
    }
    SkeletonBoneSource bone = bones[order[i]];
    // Parent links still hold old indices and are translated here. Former roots hang under the new
    // root at index 0.
    if (bone.parent)
      bone.parent = new_of_old[*bone.parent];
    else if (roots.size() > 1)
      bone.parent = 0;
    skeleton->bones.push_back(bone);
  }
  for (std::size_t b = 0; b < skeleton->bones.size(); ++b) {
    SkeletonBoneSource& bone = skeleton->bones[b];
    if (bone.name.size() > 255) return Failure{Refusal::NAME_TOO_LONG, bone.name, 0};
    // Names are lower case by now, so joints that differ only in ASCII case count as duplicates.
    for (std::size_t c = 0; c < b; ++c)
      if (skeleton->bones[c].name == bone.name) return Failure{Refusal::DUPLICATE_BONE_NAME, bone.name, 0};
    if (bone.node) skeleton->bone_of_node[*bone.node] = static_cast<std::int32_t>(b);
  }
  for (std::size_t s : skins_used) {
    const tinygltf::Skin& skin = gltf.skins[s];
    std::vector<std::int32_t>& map = skeleton->bone_of_skin_joint[s];
    // Keeps the skin's joint order, so a joint's position in the skin looks up its bone. Each
    // joint of a used skin was given a bone above, so at() finds it.
    for (int joint : skin.joints) map.push_back(skeleton->bone_of_node.at(static_cast<std::size_t>(joint)));
  }
  // Each bone's bind pose relative to its parent, in the engine's terms,
  // and what lies between its node and its parent's.
  for (SkeletonBoneSource& bone : skeleton->bones) {
    if (!gltfwriter::inverse_affine(bone.bind, &bone.inverse_bind)) return Failure{Refusal::SINGULAR_MATRIX, bone.name, 0};
    Mat4 local = bone.bind;
    if (bone.parent) local = gltfwriter::multiply(skeleton->bones[*bone.parent].inverse_bind, bone.bind);
    const Vec3 t = gltfwriter::mirrored_x(local[12], local[13], local[14]);
    bone.bind_pos = {static_cast<float>(t.x), static_cast<float>(t.y), static_cast<float>(t.z)};
    const std::array<double, 3> angles = gltfwriter::bind_angles_of(gltfwriter::rotation_of(local));
    bone.bind_rot = {static_cast<float>(angles[0]), static_cast<float>(angles[1]), static_cast<float>(angles[2])};
    bone.pre = IDENTITY;
    if (!bone.node) continue;
    // At rest, world(parent joint) * pre * local(node) gives world(node). If a plain node moved by
    // (2, 0, 0) sits between two joints, pre is that translation; for a joint directly under its
    // parent joint it is the identity, up to rounding.
    const std::optional<std::size_t> parent_node = graph.parent[*bone.node];
    const Mat4 above = parent_node ? graph.world[*parent_node] : IDENTITY;
    if (bone.parent && skeleton->bones[*bone.parent].node) {
      Mat4 inverse{};
      // If the parent joint's world matrix has no inverse, pre stays the identity and the build
      // goes on.
      if (gltfwriter::inverse_affine(graph.world[*skeleton->bones[*bone.parent].node], &inverse))
        bone.pre = gltfwriter::multiply(inverse, above);
    } else {
      // Reached by a root joint and by joints under a new root, which has no node and whose bind
      // is the identity, so the space above them is the model's.
      bone.pre = gltfwriter::multiply(skeleton->model_of_world, above);
    }
  }
  return std::nullopt;
}

}  // namespace gltfreader
