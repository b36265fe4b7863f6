/*
 * Builds a glTF model in memory, piece by piece, and turns it into binary glTF bytes or a file.
 * Vertex data, key times, matrices and images are all appended to buffer 0, each under a buffer
 * view of its own. The building calls return the index of what they appended, and callers hand it
 * to later calls: accessors to a mesh or skin, nodes to a parent, the scene or a channel. Indices
 * are not checked, so a test can also build a file that the reader must refuse.
 */
#pragma once
// glTF models built in code through tinygltf and written as .glb files:
// the fixtures of the reader's tests, made without the export.

#include <tiny_gltf.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace ogf_test {

// The model is public because tests set directly what has no method here, such as a node's mesh
// and skin, materials and finished animations.
class GltfBuilder {
 public:
  // Buffer 0 and scene 0 must exist first: the other methods index them without a check.
  GltfBuilder() {
    model.asset.version = "2.0";
    model.buffers.emplace_back();
    model.scenes.emplace_back();
    model.defaultScene = 0;
  }

  // An accessor of float elements (`components` each: 1, 2, 3, 4 or 16).
  int floats(const std::vector<float>& values, int components) {
    // The count is of elements, not floats: 18 values of 3 components make 6 elements.
    return add(values.data(), values.size() * 4, TINYGLTF_COMPONENT_TYPE_FLOAT, values.size() / components, components);
  }
  int shorts(const std::vector<std::uint16_t>& values, int components) {
    return add(values.data(), values.size() * 2, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, values.size() / components,
               components);
  }
  int uints(const std::vector<std::uint32_t>& values) {
    return add(values.data(), values.size() * 4, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, values.size(), 1);
  }

  // The rotation is a quaternion in glTF's order x, y, z, w. The node belongs to no scene until
  // root or child links it.
  int node(const std::string& name, std::vector<double> translation = {}, std::vector<double> rotation = {}) {
    tinygltf::Node n;
    n.name = name;
    n.translation = std::move(translation);
    n.rotation = std::move(rotation);
    model.nodes.push_back(n);
    return static_cast<int>(model.nodes.size() - 1);
  }
  void child(int parent, int node) { model.nodes[static_cast<std::size_t>(parent)].children.push_back(node); }
  void root(int node) { model.scenes[0].nodes.push_back(node); }

  // A mesh of one triangle primitive; attributes by name.
  int mesh(std::map<std::string, int> attributes, int indices, int mode = TINYGLTF_MODE_TRIANGLES) {
    tinygltf::Primitive p;
    p.attributes = std::move(attributes);
    // An index of -1 leaves the primitive without indices, so its vertices form triangles in
    // stored order.
    p.indices = indices;
    p.mode = mode;
    tinygltf::Mesh m;
    // Named before the push, so the first mesh is "mesh0", the name the tests expect in messages.
    m.name = "mesh" + std::to_string(model.meshes.size());
    m.primitives.push_back(p);
    model.meshes.push_back(m);
    return static_cast<int>(model.meshes.size() - 1);
  }

  int skin(std::vector<int> joints, int inverse_bind_matrices) {
    tinygltf::Skin s;
    s.joints = std::move(joints);
    // With -1 the skin has no matrices, which glTF reads as identities.
    s.inverseBindMatrices = inverse_bind_matrices;
    model.skins.push_back(s);
    return static_cast<int>(model.skins.size() - 1);
  }

  // An animation channel of its own sampler.
  void channel(tinygltf::Animation& animation, int node, const std::string& path, const std::vector<float>& times,
               const std::vector<float>& values, const std::string& interpolation = "LINEAR") {
    tinygltf::AnimationSampler sampler;
    sampler.input = floats(times, 1);
    // CUBICSPLINE stores in-tangent, value and out-tangent per key, so 2 translation keys take 18
    // floats, 6 elements.
    sampler.output = floats(values, path == "rotation" ? 4 : 3);
    sampler.interpolation = interpolation;
    animation.samplers.push_back(sampler);
    tinygltf::AnimationChannel c;
    // Sampler indices count within this animation, which the caller must add to the model once its
    // channels are made.
    c.sampler = static_cast<int>(animation.samplers.size() - 1);
    c.target_node = node;
    c.target_path = path;
    animation.channels.push_back(c);
  }

  // An image held in the buffer, and a texture of it.
  int texture(const std::string& name, const std::vector<std::uint8_t>& png) {
    std::vector<unsigned char>& buffer = model.buffers[0].data;
    while (buffer.size() % 4 != 0) buffer.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = buffer.size();
    view.byteLength = png.size();
    buffer.insert(buffer.end(), png.begin(), png.end());
    model.bufferViews.push_back(view);
    tinygltf::Image image;
    image.name = name;
    image.mimeType = "image/png";
    // The image lives in a view rather than at a URI, so glTF requires the MIME type set above.
    image.bufferView = static_cast<int>(model.bufferViews.size() - 1);
    model.images.push_back(image);
    tinygltf::Texture texture;
    texture.source = static_cast<int>(model.images.size() - 1);
    model.textures.push_back(texture);
    return static_cast<int>(model.textures.size() - 1);
  }

  // Leaves the model as it was, so a test can write it, change it and write it again.
  std::vector<std::uint8_t> glb() {
    std::ostringstream out;
    tinygltf::TinyGLTF writer;
    writer.WriteGltfSceneToStream(&model, out, false, true);
    const std::string bytes = out.str();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  }
  void write(const std::string& path) { write_file(path, glb()); }

  tinygltf::Model model;

 private:
  int add(const void* data, std::size_t size, int component_type, std::size_t count, int components) {
    // Padding to 4 bytes keeps the accessor aligned for its component type: after 10 bytes, two
    // zeros are added and the view starts at 12.
    std::vector<unsigned char>& buffer = model.buffers[0].data;
    while (buffer.size() % 4 != 0) buffer.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    // Taken after the padding and before the insert, or the view would point past its own data.
    view.byteOffset = buffer.size();
    view.byteLength = size;
    const auto* bytes = static_cast<const unsigned char*>(data);
    buffer.insert(buffer.end(), bytes, bytes + size);
    model.bufferViews.push_back(view);
    tinygltf::Accessor accessor;
    accessor.bufferView = static_cast<int>(model.bufferViews.size() - 1);
    accessor.componentType = component_type;
    accessor.count = count;
    // Any count other than 1 to 4 becomes a 4 x 4 matrix, so 16 is the only other one to pass.
    accessor.type = components == 1    ? TINYGLTF_TYPE_SCALAR
                    : components == 2  ? TINYGLTF_TYPE_VEC2
                    : components == 3  ? TINYGLTF_TYPE_VEC3
                    : components == 4  ? TINYGLTF_TYPE_VEC4
                                       : TINYGLTF_TYPE_MAT4;
    // The use of the data is unknown here, so normals and translation keys get bounds too.
    if (components == 3 && component_type == TINYGLTF_COMPONENT_TYPE_FLOAT) {
      // POSITION needs its bounds.
      accessor.minValues.assign(3, 1e30);
      accessor.maxValues.assign(3, -1e30);
      const auto* f = static_cast<const float*>(data);
      for (std::size_t e = 0; e < count; ++e)
        for (int i = 0; i < 3; ++i) {
          // A NaN compares false and leaves the bound as it was, so the bounds stay finite even
          // when the data is not.
          accessor.minValues[i] = std::min<double>(accessor.minValues[i], f[3 * e + i]);
          accessor.maxValues[i] = std::max<double>(accessor.maxValues[i], f[3 * e + i]);
        }
    }
    model.accessors.push_back(accessor);
    return static_cast<int>(model.accessors.size() - 1);
  }
};

}  // namespace ogf_test
