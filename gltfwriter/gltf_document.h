#pragma once
// A glTF 2.0 asset as this export writes it: the JSON document (written
// with nlohmann::json) and one binary buffer laid out behind it, which goes
// into the .glb file's BIN chunk or into a .bin file beside a .gltf. The
// buffer is never put together in memory: its pieces (each mesh's
// attributes, the skin's matrices, each animation's keys, the images) are
// written one after the other, with the padding that glTF asks for.
//
// Everything in it is already in glTF's space; the document only lays it
// out.

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gltfwriter/pose.h"

namespace gltfwriter {

// Where the document's bytes go, a block at a time: false when a block
// could not be taken.
using ByteSink = std::function<bool(const void* data, std::size_t size)>;

struct DocumentNode {
  std::string name;
  std::array<float, 3> translation = {0, 0, 0};
  std::array<float, 4> rotation = {0, 0, 0, 1};
  std::vector<std::uint32_t> children;
  // The node's extras, a JSON object's text; none where empty.
  std::string extras;
};

// A vector whose resize() leaves new numbers as they come, to be written
// at once: a million vertices are not set to zero first.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U>&) {}
  template <typename U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
template <typename T>
using VertexArray = std::vector<T, UninitializedAllocator<T>>;

struct DocumentMesh {
  std::uint32_t vertex_count = 0;
  VertexArray<float> positions;         // 3 per vertex
  VertexArray<float> normals;           // 3 per vertex
  VertexArray<float> uvs;               // 2 per vertex
  VertexArray<std::uint16_t> joints;    // 4 per vertex, or none for a mesh without a skin
  VertexArray<float> weights;           // 4 per vertex, or none
  VertexArray<std::uint16_t> indices;   // 3 per triangle
  VertexArray<float> tangents;          // 4 per vertex where the material has a normal map, or none
  std::string material_name;
  std::string texture_name;
  std::string shader_name;
  std::optional<std::uint32_t> image;   // index into the images
  // The normal map ("+Y up"), and the gloss in the alpha of the specular
  // image (KHR_materials_specular); both or neither.
  std::optional<std::uint32_t> normal_image;
  std::optional<std::uint32_t> specular_image;
};

struct DocumentChannel {
  std::uint32_t node;
  bool rotation;  // else translation
  bool held;      // one value for the whole motion
  std::vector<float> values;  // 4 or 3 per key
};

struct DocumentImage {
  std::string texture_name;
  std::vector<std::uint8_t> png;
};

class GltfDocument {
 public:
  explicit GltfDocument(std::string generator) : generator_(std::move(generator)) {}

  // The bones, as nodes 0 to n-1 (children by index), and the inverse
  // bind matrix of each; meshes with joints are skinned to all of them.
  void set_skeleton(std::vector<DocumentNode> bones, const std::vector<Mat4>& inverse_binds);
  void add_mesh(DocumentMesh mesh);
  // An animation of `frames` keys per channel at frames_per_second; a held
  // channel has one value, kept from the first key to the last.
  void add_animation(std::string name, std::uint32_t frames, double frames_per_second,
                     std::vector<DocumentChannel> channels, std::string extras = {});
  // The scene's extras, a JSON object's text; none where empty.
  void set_scene_extras(std::string extras) { scene_extras_ = std::move(extras); }
  void set_images(std::vector<DocumentImage> images) { images_ = std::move(images); }

  std::size_t image_count() const { return images_.size(); }
  std::size_t animation_count() const { return animations_.size(); }
  const std::string& image_texture_name(std::size_t i) const { return images_[i].texture_name; }

  // One .glb file. False when a byte could not be written.
  bool write_glb(std::FILE* file) const;
  bool write_glb(const ByteSink& out) const;
  // The .glb file's bytes, in memory (none when the file would be too big
  // for the container).
  std::vector<std::uint8_t> glb_bytes() const;
  // The JSON into `json`, the buffer into `bin`; the JSON names the buffer
  // by bin_uri and image i by image_uris[i].
  bool write_gltf(std::FILE* json, std::FILE* bin, const std::string& bin_uri,
                  const std::vector<std::string>& image_uris) const;
  bool write_gltf(const ByteSink& json, const ByteSink& bin, const std::string& bin_uri,
                  const std::vector<std::string>& image_uris) const;
  bool write_image(std::size_t i, std::FILE* file) const;
  bool write_image(std::size_t i, const ByteSink& out) const;

 private:
  struct Piece {
    const void* data;
    std::size_t size;
  };
  // The JSON text and the buffer's pieces, in order, each padded to 4
  // bytes; images go into the buffer only in a .glb.
  std::string layout(bool images_in_buffer, const std::string& bin_uri, const std::vector<std::string>& image_uris,
                     std::vector<Piece>& pieces, std::uint64_t& buffer_size) const;

  std::string generator_;
  std::vector<DocumentNode> bones_;
  std::vector<float> inverse_binds_;  // 16 per bone, column by column
  std::vector<DocumentMesh> meshes_;
  struct Animation {
    std::string name;
    std::vector<float> times;       // one per frame
    std::vector<float> held_times;  // the first frame's and, with more than one, the last
    std::vector<DocumentChannel> channels;
    std::string extras;
  };
  std::vector<Animation> animations_;
  std::string scene_extras_;
  std::vector<DocumentImage> images_;
};

}  // namespace gltfwriter
