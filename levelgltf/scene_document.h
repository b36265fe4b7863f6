#pragma once
// A glTF 2.0 scene as the level export lays it out: nodes with matrices or
// translations and rotations, meshes of several primitives shared by many
// nodes, materials, lights (KHR_lights_punctual), and one binary buffer
// behind the JSON. The model export's document (gltfwriter/gltf_document.h)
// holds one skeleton and one node per mesh; a level needs nodes of its
// own, hence this one, on the same ByteSink and the same .glb container.
//
// The buffer is never put together in memory: each of its views is a
// piece with a size known in advance and a writer that makes its bytes
// when the file is written (straight from the level's vertex buffers), so
// that a large level costs its files and its JSON, and no copy of its
// vertices. The JSON is kept as text, object by object, as it is added.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "gltfwriter/gltf_document.h"

namespace levelgltf {

using Json = nlohmann::ordered_json;
using gltfwriter::ByteSink;

// glTF's numbers.
inline constexpr int COMPONENT_UNSIGNED_BYTE = 5121;
inline constexpr int COMPONENT_UNSIGNED_SHORT = 5123;
inline constexpr int COMPONENT_UNSIGNED_INT = 5125;
inline constexpr int COMPONENT_FLOAT = 5126;
inline constexpr int TARGET_ARRAY_BUFFER = 34962;
inline constexpr int TARGET_ELEMENT_ARRAY_BUFFER = 34963;
inline constexpr const char* LIGHTS_EXTENSION = "KHR_lights_punctual";

struct SceneNode {
  std::string name;
  std::optional<std::array<float, 16>> matrix;  // column by column
  std::optional<std::array<float, 3>> translation;
  std::optional<std::array<float, 4>> rotation;  // x, y, z, w
  std::optional<std::uint32_t> mesh;
  std::optional<std::uint32_t> light;
  std::vector<std::uint32_t> children;
  std::string extras;  // a JSON object's text; none where empty
};

// Writes a piece's bytes, exactly as many as its view declares.
using PieceWriter = std::function<bool(const ByteSink& out)>;

class SceneDocument {
 public:
  explicit SceneDocument(std::string generator) : generator_(std::move(generator)) {}

  std::uint32_t add_node(SceneNode node);
  SceneNode& node(std::uint32_t index) { return nodes_[index]; }
  std::size_t node_count() const { return nodes_.size(); }
  void add_root(std::uint32_t node) { roots_.push_back(node); }

  // A view of `size` bytes of the buffer (stride 0: none; target 0: none).
  std::uint32_t add_view(std::uint64_t size, std::uint32_t stride, int target, PieceWriter writer);
  // An accessor of the view; `fields` holds the rest (min, max,
  // normalized), or null.
  std::uint32_t add_accessor(std::uint32_t view, std::uint64_t byte_offset, int component_type, std::uint64_t count,
                             const char* type, Json fields = nullptr);
  std::uint32_t add_mesh(const Json& mesh);
  std::uint32_t add_material(const Json& material);
  std::uint32_t add_light(const Json& light);
  // An image of PNG bytes in the buffer, and a texture that samples it.
  std::uint32_t add_texture(std::string name, std::vector<std::uint8_t> png);
  void set_scene_extras(const Json& extras) { scene_extras_ = extras.dump(-1, ' ', false, Json::error_handler_t::replace); }

  std::size_t mesh_count() const { return meshes_.size(); }
  std::size_t material_count() const { return materials_.size(); }
  std::uint64_t buffer_size() const { return buffer_size_; }

  // One .glb file; false when a byte could not be written, a piece wrote
  // other than its size, or the file would be larger than the container
  // holds.
  bool write_glb(const ByteSink& out) const;
  // The JSON, naming the buffer by bin_uri, and the buffer apart.
  bool write_gltf(const ByteSink& json, const ByteSink& bin, const std::string& bin_uri) const;

 private:
  struct View {
    std::uint64_t offset;
    std::uint64_t size;
    PieceWriter writer;
  };
  std::string layout_json(const std::string* bin_uri) const;
  bool write_buffer(const ByteSink& out) const;

  std::string generator_;
  std::vector<SceneNode> nodes_;
  std::vector<std::uint32_t> roots_;
  std::vector<View> views_;
  std::vector<std::string> view_json_;
  std::vector<std::string> accessors_;
  std::vector<std::string> meshes_;
  std::vector<std::string> materials_;
  std::vector<std::string> lights_;
  std::vector<std::string> images_;
  std::string scene_extras_;
  std::uint64_t buffer_size_ = 0;
};

// A JSON object's text, with bytes that are not UTF-8 as U+FFFD.
std::string json_text(const Json& value);
// JSON text appended directly, for what a level has much of: an unsigned
// number, a float (as the double of the same value; null where it is not
// finite), an array of floats, and a string (ASCII or UTF-8) escaped.
void append_uint(std::string& out, std::uint64_t v);
void append_float(std::string& out, float v);
void append_floats(std::string& out, const float* values, std::size_t count);
void append_string(std::string& out, std::string_view text);

}  // namespace levelgltf
