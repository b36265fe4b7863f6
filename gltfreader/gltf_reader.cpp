// The glTF file read into the engine's model. The file is parsed by
// tinygltf (images kept as their bytes, files opened through
// common::open_file); everything after the parse is here: the skeleton,
// the meshes and the materials. The animations are read, and sampled when
// asked, in motion_sampling.cpp.
//
// Not read: morph targets (left out, and said), scale (the engine's bones
// have none: a node's scale is taken out of its rotation), cameras,
// lights, a second set of texture coordinates, vertex colours.

#include "gltfreader/gltf_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <set>

#include <nlohmann/json.hpp>

#include "common/ascii_case.h"
#include "common/file_open.h"
#include "gltfreader/accessors.h"
#include "gltfreader/scene_graph.h"
#include "gltfwriter/gltf_extras.h"

namespace gltfreader {

namespace {

using gltfwriter::Mat4;
using gltfwriter::Quat;
using gltfwriter::Vec3;
using Json = nlohmann::json;
namespace x = gltfwriter::extras;

// ---- loading ----

// The files beside the glTF (buffers, images) that tinygltf asked for and
// that could not be read, in the order it asked, with the path asked for;
// tinygltf itself tells only that one was not found or not read.
struct FilesBeside {
  std::vector<std::pair<std::string, common::FileFailure>> unread;

  void note(const std::string& path, common::FileFailure why) {
    for (const auto& [noted, failure] : unread)
      if (noted == path) return;
    unread.emplace_back(path, why);
  }
  const common::FileFailure* failure_of(const std::string& path) const {
    for (const auto& [noted, failure] : unread)
      if (noted == path) return &failure;
    return nullptr;
  }
};

// Anything at the path is taken as there: its reading says why it cannot
// be read. Only where nothing is does tinygltf look on ("." after the
// glTF's folder).
bool file_exists(const std::string& path, void* files) {
  std::FILE* file = nullptr;
  std::uint64_t size = 0;
  const common::FileFailure failure = common::open_for_reading(path.c_str(), &file, &size);
  if (file != nullptr) std::fclose(file);
  if (!failure.missing()) return true;
  static_cast<FilesBeside*>(files)->note(path, failure);
  return false;
}
std::string expand_file_path(const std::string& path, void*) { return path; }
bool read_whole(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* files) {
  common::FileFailure failure = common::read_whole_file(path.c_str(), out);
  if (!failure && out->empty()) failure = common::FileFailure::of(common::FileFailure::Kind::EMPTY);
  if (!failure) return true;
  static_cast<FilesBeside*>(files)->note(path, failure);
  if (err != nullptr) *err += "cannot read " + path;
  out->clear();
  return false;
}

// The path tinygltf reads a file beside the glTF from, as it joins them.
std::string joined_path(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}
bool write_whole(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }

// Images stay as the file holds them: the textures a game folder gets are
// decoded by the image codecs, when asked for.
bool keep_image_bytes(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                      const unsigned char* bytes, int size, void*) {
  image->image.assign(bytes, bytes + std::max(size, 0));
  image->as_is = true;
  return true;
}

// Extensions that change only how a material is shaded: a file that
// requires one is still read (its material gives a texture name).
bool extension_readable(const std::string& name) { return name.rfind("KHR_materials_", 0) == 0 || name == "KHR_texture_transform"; }

std::string lower_case(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

Json parse_extras(const std::string& text) {
  if (text.empty()) return Json::object();
  Json out = Json::parse(text, nullptr, false);
  return out.is_object() ? out : Json::object();
}

// A URI's %XX escapes decoded: a file's name as its folder holds it.
std::string percent_decoded(const std::string& uri) {
  std::string out;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    const auto hex = [](char c) {
      return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
      out += static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
      i += 2;
    } else {
      out += uri[i];
    }
  }
  return out;
}

// A value of the extras, where it is there with the right kind.
template <typename T>
bool extra(const Json& extras, const char* key, T* out) {
  const auto it = extras.find(key);
  if (it == extras.end()) return false;
  if constexpr (std::is_same_v<T, std::string>) {
    if (!it->is_string()) return false;
    *out = it->get<std::string>();
    return true;
  } else {
    if (!it->is_number()) return false;
    const double v = it->get<double>();
    if (!std::isfinite(v)) return false;
    if constexpr (std::is_integral_v<T>) {
      if (v < static_cast<double>(std::numeric_limits<T>::min()) || v > static_cast<double>(std::numeric_limits<T>::max()))
        return false;
    }
    *out = static_cast<T>(v);
    return true;
  }
}

template <std::size_t N>
bool extra_floats(const Json& extras, const char* key, std::array<float, N>* out) {
  const auto it = extras.find(key);
  if (it == extras.end() || !it->is_array() || it->size() != N) return false;
  std::array<float, N> values{};
  for (std::size_t i = 0; i < N; ++i) {
    if (!(*it)[i].is_number()) return false;
    values[i] = static_cast<float>((*it)[i].get<double>());
    if (!std::isfinite(values[i])) return false;
  }
  *out = values;
  return true;
}

// ---- the model being built ----

struct Reader {
  Reader(const tinygltf::Model& g, const ReadOptions& o, GltfModel& m, const FilesBeside& f, const std::string& d)
      : gltf(g), options(o), out(m), files_beside(f), folder(d) {}
  const tinygltf::Model& gltf;
  const ReadOptions& options;
  GltfModel& out;
  const FilesBeside& files_beside;
  const std::string& folder;
  SceneGraph graph;
  Skeleton skeleton;

  std::optional<Failure> read();
  std::optional<Failure> read_meshes();
  std::optional<Failure> read_primitive(std::size_t node, const tinygltf::Primitive& primitive,
                                        const std::string& mesh_name);
  void read_materials();
  void make_ik_records();
  void read_scene_extras();
  std::string texture_name_of(const tinygltf::Material& material, std::string* shader, MaterialImage* image);

  std::uint64_t positions_beyond = 0, uvs_beyond = 0, links_dropped = 0;
  // The vertices that each bone moves, in its space (engine's axes).
  std::vector<std::array<double, 6>> bone_extents;
};

}  // namespace

std::optional<Failure> read_gltf_bytes(std::span<const std::uint8_t> bytes, const std::string& folder,
                                       const ReadOptions& options, GltfModel* out) {
  *out = GltfModel{};
  tinygltf::Model gltf;
  FilesBeside files_beside;
  try {
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(keep_image_bytes, nullptr);
    loader.SetFsCallbacks(tinygltf::FsCallbacks{file_exists, expand_file_path, read_whole, write_whole, &files_beside});
    loader.SetStoreOriginalJSONForExtrasAndExtensions(true);
    std::string error, warning;
    bool loaded = false;
    if (bytes.size() > 0xFFFFFFFFu) return Failure{Refusal::NOT_GLTF, "the file is larger than 4 GiB"};
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0)
      loaded = loader.LoadBinaryFromMemory(&gltf, &error, &warning, bytes.data(),
                                           static_cast<unsigned int>(bytes.size()), folder);
    else
      loaded = loader.LoadASCIIFromString(&gltf, &error, &warning, reinterpret_cast<const char*>(bytes.data()),
                                          static_cast<unsigned int>(bytes.size()), folder);
    if (!loaded) {
      // A buffer beside the file that could not be read: that file, and
      // why. (tinygltf names it by the path it read, or by its URI when
      // nothing was there.)
      for (const auto& [path, why] : files_beside.unread) {
        const std::string name =
            !folder.empty() && path.rfind(folder, 0) == 0 ? path.substr(std::min(path.size(), folder.size() + 1)) : path;
        if (error.find(path) != std::string::npos || error.find(" : " + name + "\n") != std::string::npos)
          return Failure{Refusal::FILE_UNREADABLE, path, 0, why};
      }
      while (!error.empty() && (error.back() == '\n' || error.back() == '\r')) error.pop_back();
      const std::size_t line_end = error.find('\n');
      if (line_end != std::string::npos) error.resize(line_end);
      return Failure{Refusal::NOT_GLTF, error.empty() ? "it is not a glTF 2.0 file" : error};
    }
  } catch (const std::bad_alloc&) {
    return Failure{Refusal::NOT_GLTF, "it needs more memory than there is"};
  } catch (const std::exception& e) {
    return Failure{Refusal::NOT_GLTF, e.what()};
  }
  for (const std::string& name : gltf.extensionsRequired)
    if (!extension_readable(name)) return Failure{Refusal::EXTENSION_REQUIRED, name};
  try {
    Reader reader(gltf, options, *out, files_beside, folder);
    return reader.read();
  } catch (const std::bad_alloc&) {
    *out = GltfModel{};
    return Failure{Refusal::NOT_GLTF, "it needs more memory than there is"};
  }
}

std::optional<Failure> read_gltf_file(const std::string& path, const ReadOptions& options, GltfModel* out) {
  std::vector<unsigned char> bytes;
  common::FileFailure failure = common::read_whole_file(path.c_str(), &bytes);
  if (!failure && bytes.empty()) failure = common::FileFailure::of(common::FileFailure::Kind::EMPTY);
  if (failure) return Failure{Refusal::FILE_UNREADABLE, path, 0, failure};
  const std::size_t slash = path.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  return read_gltf_bytes(bytes, folder, options, out);
}

bool from_reference(const Animation& animation, const std::vector<std::string>& refs) {
  const auto folded = [](std::string name) {
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
  };
  const std::string file = folded(animation.motion_file);
  if (file.empty()) return false;
  const std::size_t slash = file.find_last_of('\\');
  const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash);
  for (const std::string& given : refs) {
    const std::string ref = folded(given);
    if (ref.size() >= 2 && ref.ends_with("\\*")) {
      if (slash != std::string::npos && common::equal_ignoring_case(folder, ref.substr(0, ref.size() - 2)))
        return true;
    } else if (common::equal_ignoring_case(file, ref)) {
      return true;
    }
  }
  return false;
}

namespace {

std::optional<Failure> Reader::read() {
  if (std::optional<Failure> failure = build_scene_graph(gltf, &graph)) return failure;
  if (std::optional<Failure> failure = build_skeleton(gltf, graph, &skeleton, &out.notes)) return failure;
  // The bones, in the engine's terms.
  const std::size_t bone_count = skeleton.bones.size();
  bone_extents.assign(bone_count, {1e300, 1e300, 1e300, -1e300, -1e300, -1e300});
  for (std::size_t b = 0; b < bone_count; ++b) {
    const SkeletonBoneSource& bone = skeleton.bones[b];
    ogf::SkeletonBone& sb = out.model.bones.emplace_back();
    sb.name = bone.name;
    if (bone.parent) sb.parent_name = skeleton.bones[*bone.parent].name;
  }
  if (std::optional<Failure> failure = read_meshes()) return failure;
  if (out.model.meshes.empty()) return Failure{Refusal::NO_MESHES, ""};
  if (positions_beyond > 0) out.notes.push_back({NoteKind::POSITIONS_BEYOND, "", positions_beyond, 0});
  if (uvs_beyond > 0) out.notes.push_back({NoteKind::UVS_BEYOND, "", uvs_beyond, 0});
  if (links_dropped > 0) out.notes.push_back({NoteKind::LINKS_DROPPED, "", links_dropped, options.max_links});
  make_ik_records();
  read_scene_extras();
  if (std::optional<Failure> failure = read_animations(gltf, graph, skeleton, options, &out)) return failure;
  return std::nullopt;
}

// ---- meshes ----

std::optional<Failure> Reader::read_meshes() {
  for (const std::size_t node : graph.order) {
    const tinygltf::Node& n = gltf.nodes[node];
    if (n.mesh < 0) continue;
    if (static_cast<std::size_t>(n.mesh) >= gltf.meshes.size())
      return Failure{Refusal::NOT_GLTF, "node " + std::to_string(node) + " names a mesh that is not in the file"};
    const tinygltf::Mesh& mesh = gltf.meshes[static_cast<std::size_t>(n.mesh)];
    const std::string mesh_name = mesh.name.empty() ? "mesh " + std::to_string(n.mesh) : mesh.name;
    bool morphs = false;
    for (const tinygltf::Primitive& primitive : mesh.primitives) {
      morphs = morphs || !primitive.targets.empty();
      if (std::optional<Failure> failure = read_primitive(node, primitive, mesh_name)) return failure;
    }
    if (morphs) out.notes.push_back({NoteKind::MORPH_TARGETS, mesh_name, 0, 0});
  }
  return std::nullopt;
}

struct Link {
  std::int32_t bone;
  double weight;
};

Vec3 unit_or(const Vec3& v, const Vec3& fallback) {
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length > 1e-20) || !std::isfinite(length)) return fallback;
  return Vec3{v.x / length, v.y / length, v.z / length};
}
double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 minus(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 scaled(const Vec3& a, double s) { return Vec3{a.x * s, a.y * s, a.z * s}; }
// Some unit vector at right angles to n.
Vec3 perpendicular(const Vec3& n) {
  const Vec3 axis = std::abs(n.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
  return unit_or(cross(n, axis), Vec3{1, 0, 0});
}

std::optional<Failure> bad_accessor(int index, const std::string& why) {
  return Failure{Refusal::BAD_ACCESSOR, why, static_cast<std::uint64_t>(std::max(index, 0))};
}

// Reads the attribute `name` of a primitive, with the element types given.
std::optional<Failure> attribute(const tinygltf::Model& gltf, const tinygltf::Primitive& primitive, const char* name,
                                 std::initializer_list<int> types, std::size_t vertex_count, AccessorData* out,
                                 bool* present) {
  const auto it = primitive.attributes.find(name);
  *present = it != primitive.attributes.end();
  if (!*present) return std::nullopt;
  std::string why;
  bool not_finite = false;
  if (!read_accessor(gltf, it->second, types, out, &why, &not_finite)) return bad_accessor(it->second, why);
  if (not_finite) return Failure{Refusal::NOT_FINITE, "", static_cast<std::uint64_t>(it->second)};
  if (vertex_count != SIZE_MAX && out->count != vertex_count)
    return bad_accessor(it->second, std::string(name) + " has another count than POSITION");
  return std::nullopt;
}

std::optional<Failure> Reader::read_primitive(std::size_t node, const tinygltf::Primitive& primitive,
                                              const std::string& mesh_name) {
  const int mode = primitive.mode < 0 ? TINYGLTF_MODE_TRIANGLES : primitive.mode;
  if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP && mode != TINYGLTF_MODE_TRIANGLE_FAN)
    return Failure{Refusal::NOT_TRIANGLES, mesh_name, static_cast<std::uint64_t>(mode)};
  AccessorData positions, normals, uvs, tangents;
  bool present = false;
  if (std::optional<Failure> f =
          attribute(gltf, primitive, "POSITION", {TINYGLTF_TYPE_VEC3}, SIZE_MAX, &positions, &present))
    return f;
  if (!present) return Failure{Refusal::NO_POSITIONS, mesh_name};
  const std::size_t n = positions.count;
  bool has_normals = false, has_uvs = false, has_tangents = false;
  if (auto f = attribute(gltf, primitive, "NORMAL", {TINYGLTF_TYPE_VEC3}, n, &normals, &has_normals)) return f;
  if (auto f = attribute(gltf, primitive, "TEXCOORD_0", {TINYGLTF_TYPE_VEC2}, n, &uvs, &has_uvs)) return f;
  if (auto f = attribute(gltf, primitive, "TANGENT", {TINYGLTF_TYPE_VEC4}, n, &tangents, &has_tangents)) return f;

  // Triangles, as index triples into the primitive's vertices.
  std::vector<std::uint32_t> corners;
  if (primitive.indices >= 0) {
    AccessorData indices;
    std::string why;
    bool not_finite = false;
    if (!read_accessor(gltf, primitive.indices, {TINYGLTF_TYPE_SCALAR}, &indices, &why, &not_finite))
      return bad_accessor(primitive.indices, why);
    corners.reserve(indices.count);
    for (double v : indices.values) {
      if (!(v >= 0) || v >= static_cast<double>(n) || v != std::floor(v))
        return Failure{Refusal::BAD_INDEX, mesh_name, static_cast<std::uint64_t>(std::max(v, 0.0))};
      corners.push_back(static_cast<std::uint32_t>(v));
    }
  } else {
    if (n > 0xFFFFFFFFu) return bad_accessor(0, "too many vertices");
    for (std::size_t k = 0; k < n; ++k) corners.push_back(static_cast<std::uint32_t>(k));
  }
  std::vector<std::array<std::uint32_t, 3>> triangles;
  if (mode == TINYGLTF_MODE_TRIANGLES) {
    for (std::size_t t = 0; t + 3 <= corners.size(); t += 3) triangles.push_back({corners[t], corners[t + 1], corners[t + 2]});
  } else if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
    for (std::size_t t = 0; t + 3 <= corners.size(); ++t)
      triangles.push_back(t % 2 == 0 ? std::array<std::uint32_t, 3>{corners[t], corners[t + 1], corners[t + 2]}
                                     : std::array<std::uint32_t, 3>{corners[t + 1], corners[t], corners[t + 2]});
  } else {
    for (std::size_t t = 1; t + 2 <= corners.size(); ++t) triangles.push_back({corners[0], corners[t], corners[t + 1]});
  }
  if (triangles.empty()) return std::nullopt;

  // The bones that move each vertex. A skinned primitive's vertices are
  // in the model's space already; any other's are placed by its node and
  // follow the nearest bone above it.
  const tinygltf::Node& n_node = gltf.nodes[node];
  const bool skinned = n_node.skin >= 0 && primitive.attributes.count("JOINTS_0") > 0;
  std::vector<std::vector<Link>> links(n);
  Mat4 place = gltfwriter::Mat4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  if (skinned) {
    const std::vector<std::int32_t>& bone_of_joint = skeleton.bone_of_skin_joint.at(static_cast<std::size_t>(n_node.skin));
    std::uint64_t zero_sum = 0;
    for (int set = 0;; ++set) {
      const std::string joints_name = "JOINTS_" + std::to_string(set);
      const std::string weights_name = "WEIGHTS_" + std::to_string(set);
      AccessorData joints, weights;
      bool has_joints = false, has_weights = false;
      if (auto f = attribute(gltf, primitive, joints_name.c_str(), {TINYGLTF_TYPE_VEC4}, n, &joints, &has_joints)) return f;
      if (auto f = attribute(gltf, primitive, weights_name.c_str(), {TINYGLTF_TYPE_VEC4}, n, &weights, &has_weights))
        return f;
      if (!has_joints || !has_weights) break;
      for (std::size_t k = 0; k < n; ++k)
        for (int i = 0; i < 4; ++i) {
          const double joint = joints.values[4 * k + i];
          const double weight = weights.values[4 * k + i];
          if (!(weight > 0)) continue;
          if (!(joint >= 0) || joint >= static_cast<double>(bone_of_joint.size()))
            return Failure{Refusal::BAD_JOINT, mesh_name, static_cast<std::uint64_t>(std::max(joint, 0.0))};
          const std::int32_t bone = bone_of_joint[static_cast<std::size_t>(joint)];
          auto same = std::find_if(links[k].begin(), links[k].end(), [&](const Link& l) { return l.bone == bone; });
          if (same != links[k].end())
            same->weight += weight;
          else
            links[k].push_back({bone, weight});
        }
    }
    for (std::size_t k = 0; k < n; ++k) zero_sum += links[k].empty() ? 1 : 0;
    if (zero_sum > 0) return Failure{Refusal::WEIGHTS_SUM_TO_ZERO, mesh_name, zero_sum};
  } else {
    place = gltfwriter::multiply(skeleton.model_of_world, graph.world[node]);
    const std::int32_t bone = skeleton.bone_above(graph, node);
    for (std::size_t k = 0; k < n; ++k) links[k].push_back({bone, 1.0});
  }
  std::uint32_t link_count = 1;
  for (std::vector<Link>& vertex : links) {
    std::stable_sort(vertex.begin(), vertex.end(), [](const Link& a, const Link& b) { return a.weight > b.weight; });
    if (vertex.size() > options.max_links) {
      vertex.resize(options.max_links);
      ++links_dropped;
    }
    double sum = 0;
    for (const Link& l : vertex) sum += l.weight;
    for (Link& l : vertex) l.weight /= sum;
    link_count = std::max(link_count, static_cast<std::uint32_t>(vertex.size()));
  }

  // Positions, normals and tangent frames in the engine's space.
  Mat4 normal_matrix = place;
  {
    Mat4 inverse{};
    if (gltfwriter::inverse_affine(place, &inverse))
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) normal_matrix[4 * c + r] = inverse[4 * r + c];
  }
  std::vector<Vec3> p(n), nn(n), tt(n), bb(n);
  std::vector<double> uv(2 * n, 0.0);
  for (std::size_t k = 0; k < n; ++k) {
    const Vec3 g = gltfwriter::transform_point(place, Vec3{positions.values[3 * k], positions.values[3 * k + 1],
                                                           positions.values[3 * k + 2]});
    // Every bone's box takes the vertices it moves, in its own space.
    for (const Link& l : links[k]) {
      const Vec3 local = gltfwriter::transform_point(skeleton.bones[static_cast<std::size_t>(l.bone)].inverse_bind, g);
      const Vec3 e = gltfwriter::mirrored_x(local.x, local.y, local.z);
      std::array<double, 6>& box = bone_extents[static_cast<std::size_t>(l.bone)];
      box[0] = std::min(box[0], e.x), box[1] = std::min(box[1], e.y), box[2] = std::min(box[2], e.z);
      box[3] = std::max(box[3], e.x), box[4] = std::max(box[4], e.y), box[5] = std::max(box[5], e.z);
    }
    p[k] = gltfwriter::mirrored_x(g.x, g.y, g.z);
    if (has_normals) {
      const Vec3 d = unit_or(gltfwriter::transform_direction(normal_matrix, Vec3{normals.values[3 * k], normals.values[3 * k + 1],
                                                                                 normals.values[3 * k + 2]}),
                             Vec3{0, 1, 0});
      nn[k] = gltfwriter::mirrored_x(d.x, d.y, d.z);
    }
    if (has_uvs) {
      uv[2 * k] = uvs.values[2 * k];
      uv[2 * k + 1] = uvs.values[2 * k + 1];
    }
  }
  // The engine's triangles turn the other way, after the mirror.
  for (auto& t : triangles) std::swap(t[1], t[2]);
  if (!has_normals) {
    for (const auto& t : triangles) {
      const Vec3 face = cross(minus(p[t[1]], p[t[0]]), minus(p[t[2]], p[t[0]]));
      for (std::uint32_t c : t) nn[c] = Vec3{nn[c].x + face.x, nn[c].y + face.y, nn[c].z + face.z};
    }
    // The mirror and the reversed order cancel: the cross product of a
    // triangle's edges in the engine's order is its outward normal there.
    for (Vec3& v : nn) v = unit_or(v, Vec3{0, 1, 0});
    out.notes.push_back({NoteKind::NORMALS_MADE, mesh_name, 0, 0});
  }
  if (has_tangents) {
    for (std::size_t k = 0; k < n; ++k) {
      const Vec3 gn = gltfwriter::mirrored_x(nn[k].x, nn[k].y, nn[k].z);
      const Vec3 gt = unit_or(gltfwriter::transform_direction(place, Vec3{tangents.values[4 * k], tangents.values[4 * k + 1],
                                                                          tangents.values[4 * k + 2]}),
                              perpendicular(gn));
      const double w = tangents.values[4 * k + 3] < 0 ? -1.0 : 1.0;
      // glTF's bitangent, cross(normal, tangent) x w, points along
      // decreasing v; the engine's binormal along increasing v.
      const Vec3 gb = scaled(cross(gn, gt), -w);
      tt[k] = gltfwriter::mirrored_x(gt.x, gt.y, gt.z);
      bb[k] = gltfwriter::mirrored_x(gb.x, gb.y, gb.z);
    }
  } else {
    // Tangent along increasing u, binormal along increasing v, from each
    // triangle's texture coordinates, then square to the normal.
    std::vector<Vec3> su(n), sv(n);
    for (const auto& t : triangles) {
      const Vec3 e1 = minus(p[t[1]], p[t[0]]), e2 = minus(p[t[2]], p[t[0]]);
      const double du1 = uv[2 * t[1]] - uv[2 * t[0]], dv1 = uv[2 * t[1] + 1] - uv[2 * t[0] + 1];
      const double du2 = uv[2 * t[2]] - uv[2 * t[0]], dv2 = uv[2 * t[2] + 1] - uv[2 * t[0] + 1];
      const double det = du1 * dv2 - du2 * dv1;
      if (!(std::abs(det) > 1e-20)) continue;
      const Vec3 tu = scaled(minus(scaled(e1, dv2), scaled(e2, dv1)), 1 / det);
      const Vec3 tv = scaled(minus(scaled(e2, du1), scaled(e1, du2)), 1 / det);
      for (std::uint32_t c : t) {
        su[c] = Vec3{su[c].x + tu.x, su[c].y + tu.y, su[c].z + tu.z};
        sv[c] = Vec3{sv[c].x + tv.x, sv[c].y + tv.y, sv[c].z + tv.z};
      }
    }
    for (std::size_t k = 0; k < n; ++k) {
      tt[k] = unit_or(minus(su[k], scaled(nn[k], dot(nn[k], su[k]))), perpendicular(nn[k]));
      const Vec3 b = minus(minus(sv[k], scaled(nn[k], dot(nn[k], sv[k]))), scaled(tt[k], dot(tt[k], sv[k])));
      bb[k] = unit_or(b, cross(nn[k], tt[k]));
    }
  }
  for (std::size_t k = 0; k < n; ++k) {
    if (std::abs(p[k].x) > COMPACT_POSITION_LIMIT || std::abs(p[k].y) > COMPACT_POSITION_LIMIT ||
        std::abs(p[k].z) > COMPACT_POSITION_LIMIT)
      ++positions_beyond;
    if (std::abs(uv[2 * k]) > COMPACT_UV_LIMIT || std::abs(uv[2 * k + 1]) > COMPACT_UV_LIMIT) ++uvs_beyond;
  }

  // The material's names, and its images for a game folder.
  std::string texture, shader;
  MaterialImage image;
  if (primitive.material >= 0 && static_cast<std::size_t>(primitive.material) < gltf.materials.size()) {
    texture = texture_name_of(gltf.materials[static_cast<std::size_t>(primitive.material)], &shader, &image);
  } else {
    shader = DEFAULT_SHADER;
  }
  if (texture.size() > 255 || shader.size() > 255)
    return Failure{Refusal::NAME_TOO_LONG, texture.size() > 255 ? texture : shader, 0};
  // An image whose file could not be read is kept too, for the caller to
  // say so.
  if ((!image.base_colour.empty() || image.base_colour_unread) &&
      std::none_of(out.images.begin(), out.images.end(), [&](const MaterialImage& i) { return i.texture == texture; })) {
    image.texture = texture;
    out.images.push_back(std::move(image));
  }

  // One mesh per 65,536 vertices and triangles at most.
  std::vector<std::int32_t> new_index(n, -1);
  std::vector<std::uint32_t> used;
  std::size_t parts = 0;
  std::size_t t = 0;
  while (t < triangles.size()) {
    ogf::Mesh& mesh = out.model.meshes.emplace_back();
    ++parts;
    mesh.texture = texture;
    mesh.shader = shader;
    static constexpr const ogf::VertexLayout* LAYOUTS[] = {&ogf::VERTEX60, &ogf::VERTEX64, &ogf::VERTEX70,
                                                           &ogf::VERTEX76};
    // The ids the games' own files hold (engine-facts.md, section 8): the
    // constants for 1 and 2 links, which both games read, the plain 3 and 4.
    static constexpr std::uint32_t IDS[] = {ogf::VERTEX_TYPE_1_LINK, ogf::VERTEX_TYPE_2_LINKS, 3, 4};
    mesh.layout = LAYOUTS[link_count - 1];
    mesh.vertex_type_id = IDS[link_count - 1];
    for (std::uint32_t k : used) new_index[k] = -1;
    used.clear();
    // A primitive within the limits keeps its vertices as they are, in
    // their order (unused ones too); a larger one is cut into meshes of the
    // vertices its triangles use, in the order they use them.
    if (n <= MAX_MESH_VERTICES && triangles.size() <= MAX_MESH_TRIANGLES)
      for (std::uint32_t k = 0; k < n; ++k) {
        new_index[k] = static_cast<std::int32_t>(k);
        used.push_back(k);
      }
    for (; t < triangles.size(); ++t) {
      std::size_t fresh = 0;
      for (std::uint32_t c : triangles[t]) fresh += new_index[c] < 0 ? 1 : 0;
      if (used.size() + fresh > MAX_MESH_VERTICES || mesh.indices.size() / 3 + 1 > MAX_MESH_TRIANGLES) break;
      for (std::uint32_t c : triangles[t]) {
        if (new_index[c] < 0) {
          new_index[c] = static_cast<std::int32_t>(used.size());
          used.push_back(c);
        }
        mesh.indices.push_back(static_cast<std::uint16_t>(new_index[c]));
      }
    }
    mesh.vertex_count = static_cast<std::uint32_t>(used.size());
    for (std::uint32_t k : used) {
      const auto put = [](std::vector<float>& dest, const Vec3& v) {
        dest.insert(dest.end(), {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)});
      };
      put(mesh.positions, p[k]);
      put(mesh.normals, nn[k]);
      put(mesh.tangents, tt[k]);
      put(mesh.binormals, bb[k]);
      mesh.uvs.push_back(static_cast<float>(uv[2 * k]));
      mesh.uvs.push_back(static_cast<float>(uv[2 * k + 1]));
      // Unused links name the vertex's first bone with no weight; the
      // weights as float, the last one what the others leave of 1, as
      // the engine takes it.
      float rest = 1;
      for (std::uint32_t i = 0; i < link_count; ++i) {
        const bool real = i < links[k].size();
        mesh.link_bones.push_back(real ? links[k][i].bone : links[k][0].bone);
        float w = real ? static_cast<float>(links[k][i].weight) : 0.0f;
        if (i + 1 == link_count) w = rest;
        rest -= w;
        mesh.link_weights.push_back(w);
      }
    }
  }
  if (parts > 1) out.notes.push_back({NoteKind::MESH_SPLIT, mesh_name, parts, 0});
  return std::nullopt;
}

// A material's texture and shader names: from its extras, where the
// export wrote them; else the texture from its base colour image (the
// path after a folder named "textures", or the file name, without the
// extension, with "\") and the default shader.
std::string Reader::texture_name_of(const tinygltf::Material& material, std::string* shader, MaterialImage* image) {
  const auto image_of = [&](int texture_index) -> const tinygltf::Image* {
    if (texture_index < 0 || static_cast<std::size_t>(texture_index) >= gltf.textures.size()) return nullptr;
    const int source = gltf.textures[static_cast<std::size_t>(texture_index)].source;
    if (source < 0 || static_cast<std::size_t>(source) >= gltf.images.size()) return nullptr;
    return &gltf.images[static_cast<std::size_t>(source)];
  };
  const tinygltf::Image* base = image_of(material.pbrMetallicRoughness.baseColorTexture.index);
  const tinygltf::Image* normal = image_of(material.normalTexture.index);
  // An image in a file of its own that could not be read, as the
  // callbacks above noted it.
  const auto unread = [&](const tinygltf::Image& from) -> std::optional<UnreadImage> {
    if (!from.image.empty() || from.uri.empty() || from.uri.rfind("data:", 0) == 0) return std::nullopt;
    const std::string path = joined_path(folder, percent_decoded(from.uri));
    const common::FileFailure* why = files_beside.failure_of(path);
    if (why == nullptr) return std::nullopt;
    return UnreadImage{path, *why};
  };
  if (base != nullptr) {
    image->base_colour = base->image;
    image->base_colour_unread = unread(*base);
  }
  if (normal != nullptr) {
    image->normal = normal->image;
    image->normal_unread = unread(*normal);
  }
  const Json extras = parse_extras(material.extras_json_string);
  std::string texture;
  const bool named = extra(extras, x::TEXTURE, &texture);
  if (!extra(extras, x::SHADER, shader) || shader->empty()) *shader = DEFAULT_SHADER;
  if (named) return texture;
  std::string path = base == nullptr ? material.name : !base->uri.empty() ? percent_decoded(base->uri) : base->name;
  if (path.rfind("data:", 0) == 0) path = base->name;
  std::replace(path.begin(), path.end(), '/', '\\');
  std::size_t start = 0;
  for (std::size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1)) {
    const std::size_t begin = path.rfind('\\', at - (at > 0 ? 1 : 0));
    const std::size_t from = begin == std::string::npos || begin >= at ? 0 : begin + 1;
    if (common::equal_ignoring_case(std::string_view(path).substr(from, at - from), "textures")) start = at + 1;
  }
  if (start == 0) {
    const std::size_t slash = path.find_last_of('\\');
    if (slash != std::string::npos) start = slash + 1;
  }
  path = path.substr(start);
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of('\\');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && base != nullptr) path.resize(dot);
  return path;
}

// ---- IK records ----

void Reader::make_ik_records() {
  for (std::size_t b = 0; b < skeleton.bones.size(); ++b) {
    const SkeletonBoneSource& bone = skeleton.bones[b];
    ogf::IkRecord& ik = out.model.ik.emplace_back();
    ik.lead_in = ogf_ik_version();
    ik.has_joint = true;
    ik.bind_rot = bone.bind_rot;
    ik.bind_pos = bone.bind_pos;
    // The box of the vertices the bone moves, in its space; a bone that
    // moves none has an empty box at its origin.
    std::array<float, ogf::ORIENTED_BOX_FLOATS> box{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    const std::array<double, 6>& e = bone_extents[b];
    if (e[0] <= e[3])
      for (int i = 0; i < 3; ++i) {
        box[9 + i] = static_cast<float>((e[i] + e[3 + i]) / 2);
        box[12 + i] = static_cast<float>((e[3 + i] - e[i]) / 2);
      }
    out.model.bones[b].box = box;
    // The defaults: game material default_object, a box shape from the
    // bone's box, a rigid joint, mass 10 at the box's centre.
    ik.game_mtl_name = DEFAULT_GAME_MATERIAL;
    ik.shape_type = 1;
    ik.box = box;
    ik.sphere = {box[9], box[10], box[11], std::max({box[12], box[13], box[14]})};
    ik.joint_type = 0;
    ik.mass = 10;
    ik.mass_center = {box[9], box[10], box[11]};
    if (!bone.node) continue;
    const Json extras = parse_extras(gltf.nodes[*bone.node].extras_json_string);
    extra(extras, x::GAME_MATERIAL, &ik.game_mtl_name);
    extra(extras, x::SHAPE_TYPE, &ik.shape_type);
    extra(extras, x::SHAPE_FLAGS, &ik.shape_flags);
    extra_floats(extras, x::SHAPE_BOX, &ik.box);
    extra_floats(extras, x::SHAPE_SPHERE, &ik.sphere);
    extra_floats(extras, x::SHAPE_CYLINDER, &ik.cylinder);
    extra(extras, x::JOINT_TYPE, &ik.joint_type);
    extra_floats(extras, x::JOINT_LIMITS, &ik.limits);
    extra(extras, x::JOINT_SPRING, &ik.joint_spring);
    extra(extras, x::JOINT_DAMPING, &ik.joint_damping);
    extra(extras, x::JOINT_FLAGS, &ik.joint_flags);
    extra(extras, x::BREAK_FORCE, &ik.break_force);
    extra(extras, x::BREAK_TORQUE, &ik.break_torque);
    extra(extras, x::FRICTION, &ik.friction);
    extra(extras, x::MASS, &ik.mass);
    extra_floats(extras, x::CENTER_OF_MASS, &ik.mass_center);
  }
}

// ---- the scene's extras ----

void Reader::read_scene_extras() {
  const Json extras = parse_extras(graph.scene_extras);
  std::uint8_t type = 0;
  if (extra(extras, x::MODEL_TYPE, &type)) out.model.model_type = type;
  std::string text;
  if (extra(extras, x::USER_DATA, &text)) out.model.user_data = text;
  if (extra(extras, x::LOD, &text)) out.model.lod_reference = text;
  const auto desc = extras.find(x::DESCRIPTION);
  if (desc != extras.end() && desc->is_object()) {
    ogf::Description d;
    extra(*desc, x::DESC_SOURCE, &d.source_file);
    extra(*desc, x::DESC_BUILD_NAME, &d.build_name);
    extra(*desc, x::DESC_BUILD_TIME, &d.build_time);
    extra(*desc, x::DESC_CREATOR, &d.creator);
    extra(*desc, x::DESC_CREATE_TIME, &d.create_time);
    extra(*desc, x::DESC_MODIFIER, &d.modifier);
    extra(*desc, x::DESC_MODIFY_TIME, &d.modify_time);
    d.complete = true;
    out.model.description = d;
  }
  const auto refs = extras.find(x::MOTION_REFS);
  if (refs != extras.end() && refs->is_array())
    for (const Json& ref : *refs)
      if (ref.is_string() && !ref.get<std::string>().empty()) out.motion_refs.push_back(lower_case(ref.get<std::string>()));
  // Partitions: the bones they name that the model has, each once; a bone
  // none names goes to the first. At most four, as the engine holds.
  const auto partitions = extras.find(x::PARTITIONS);
  if (partitions == extras.end() || !partitions->is_array()) return;
  std::vector<bool> placed(out.model.bones.size(), false);
  for (const Json& p : *partitions) {
    if (!p.is_object() || out.partitions.size() == 4) continue;
    ogf::Partition partition;
    extra(p, x::PARTITION_NAME, &partition.name);
    partition.name = lower_case(partition.name);
    const auto bones = p.find(x::PARTITION_BONES);
    if (bones != p.end() && bones->is_array())
      for (const Json& name : *bones) {
        if (!name.is_string()) continue;
        const std::string lower = lower_case(name.get<std::string>());
        for (std::size_t b = 0; b < out.model.bones.size(); ++b)
          if (!placed[b] && out.model.bones[b].name == lower) {
            placed[b] = true;
            partition.bones.push_back({lower, static_cast<std::uint32_t>(b)});
          }
      }
    out.partitions.push_back(std::move(partition));
  }
  if (out.partitions.empty()) return;
  for (std::size_t b = 0; b < placed.size(); ++b)
    if (!placed[b]) out.partitions.front().bones.push_back({out.model.bones[b].name, static_cast<std::uint32_t>(b)});
  std::erase_if(out.partitions, [](const ogf::Partition& p) { return p.bones.empty(); });
}

}  // namespace

}  // namespace gltfreader
