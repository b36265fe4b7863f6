/*
 * Gathers a model's bones, meshes, animations and images, then turns them into glTF JSON and the
 * binary buffer that the JSON describes. Both output forms go through layout(), which fixes every
 * offset and index while it builds the JSON and returns the buffer as pointers into the document's
 * own vectors, not as copies. The writers then send those ranges to a ByteSink in the same order
 * and with the same 4-byte padding that BufferLayout counted; if the two differed, later offsets
 * would point at the wrong bytes. The FILE and in-memory variants only wrap their target in a
 * sink.
 */
#include "gltfwriter/gltf_document.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "common/little_endian.h"
#include "gltfwriter/gltf_extras.h"

namespace gltfwriter {

namespace {

using Json = nlohmann::ordered_json;

// glTF's numbers for component types, buffer view targets and samplers.
constexpr int UNSIGNED_SHORT = 5123;
constexpr int FLOAT = 5126;
constexpr int ARRAY_BUFFER = 34962;
constexpr int ELEMENT_ARRAY_BUFFER = 34963;
constexpr int LINEAR = 9729;
constexpr int LINEAR_MIPMAP_LINEAR = 9987;
constexpr int REPEAT = 10497;
// The gloss goes to the alpha of this extension's specular texture.
constexpr const char* SPECULAR_EXTENSION = "KHR_materials_specular";

// The .glb container: a 12-byte header, then chunks of a length, a type
// and data padded to 4 bytes.
constexpr std::uint32_t GLB_MAGIC = 0x46546C67;  // "glTF"
constexpr std::uint32_t GLB_VERSION = 2;
// Chunk types are stored low byte first, so 0x4E4F534A goes out as 4A 53 4F 4E, which reads
// "JSON".
constexpr std::uint32_t GLB_CHUNK_JSON = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t GLB_CHUNK_BIN = 0x004E4942;   // "BIN\0"
constexpr std::size_t GLB_HEADER_SIZE = 12;
constexpr std::size_t GLB_CHUNK_HEADER_SIZE = 8;

// Adding 3 and clearing the low two bits rounds up to a multiple of 4: 5 becomes 8, while 8 and 0
// stay as they are.
constexpr std::size_t padded_to_4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// A float as JSON writes it: the double of the same value, so that a reader
// gets back the very float.
double json_number(float v) { return static_cast<double>(v); }

// The caller guarantees `count` readable floats. They must be finite, because JSON has no form for
// other numbers and nlohmann::json writes them as null.
Json float_array(const float* values, std::size_t count) {
  Json out = Json::array();
  for (std::size_t i = 0; i < count; ++i) out.push_back(json_number(values[i]));
  return out;
}

// The buffer as it is laid out: views into it and accessors on the views.
class BufferLayout {
 public:
  // The references are kept, so the two JSON arrays and the piece list must outlive the layout.
  // Nothing else may append to them, or the indexes returned below would no longer fit.
  BufferLayout(Json& views, Json& accessors, std::vector<std::pair<const void*, std::size_t>>& pieces)
      : views_(views), accessors_(accessors), pieces_(pieces) {}

  // Only the pointer is recorded, so the data must stay unchanged until it is written. byteLength
  // is the true size and only the running offset is padded: 10 bytes at offset 0 are listed as 10
  // long, and the next view starts at 12.
  std::uint32_t view(const void* data, std::size_t size, std::optional<int> target) {
    Json view = {{"buffer", 0}, {"byteOffset", offset_}, {"byteLength", size}};
    if (target) view["target"] = *target;
    views_.push_back(std::move(view));
    pieces_.emplace_back(data, size);
    offset_ += padded_to_4(size);
    return static_cast<std::uint32_t>(views_.size() - 1);
  }

  // Returns the index other JSON entries use to refer to this accessor. A null min or max leaves
  // its key out; glTF demands both for positions and for animation key times.
  std::uint32_t accessor(std::uint32_t view, int component_type, std::size_t count, const char* type,
                         Json min = nullptr, Json max = nullptr) {
    Json accessor = {{"bufferView", view}, {"componentType", component_type}, {"count", count}, {"type", type}};
    if (!min.is_null()) accessor["min"] = std::move(min);
    if (!max.is_null()) accessor["max"] = std::move(max);
    accessors_.push_back(std::move(accessor));
    return static_cast<std::uint32_t>(accessors_.size() - 1);
  }

  // `count` is in elements of `type`, not in single numbers, while the view's size comes from the
  // container. Three VEC3 positions are 9 floats, so 36 bytes, with a count of 3.
  template <typename Values>
  std::uint32_t array(const Values& values, int component_type, std::size_t count, const char* type,
                      std::optional<int> target, Json min = nullptr, Json max = nullptr) {
    const std::uint32_t v = view(values.data(), values.size() * sizeof(values[0]), target);
    return accessor(v, component_type, count, type, std::move(min), std::move(max));
  }

  // This includes the padding after the last piece, so it equals the number of bytes the writers
  // send for the buffer.
  std::uint64_t size() const { return offset_; }

 private:
  Json& views_;
  Json& accessors_;
  std::vector<std::pair<const void*, std::size_t>>& pieces_;
  std::uint64_t offset_ = 0;
};

// An empty block counts as written without calling the sink, since the data pointer of an empty
// vector may be null.
bool write_bytes(const ByteSink& file, const void* data, std::size_t size) { return size == 0 || file(data, size); }

// The padding is 0 to 3 bytes, so the four-byte arrays are long enough for it.
bool write_padding(const ByteSink& file, std::size_t size, char fill) {
  static constexpr char ZEROS[4] = {0, 0, 0, 0};
  static constexpr char BLANKS[4] = {' ', ' ', ' ', ' '};
  const std::size_t pad = padded_to_4(size) - size;
  return write_bytes(file, fill == ' ' ? BLANKS : ZEROS, pad);
}

// The bytes are put in little-endian order first, as the .glb container asks, whatever the order
// of the machine.
bool write_u32(const ByteSink& file, std::uint32_t v) {
  std::uint8_t bytes[4];
  common::store_u32(bytes, v);
  return write_bytes(file, bytes, sizeof bytes);
}

}  // namespace

// There must be one matrix per bone, in bone order, because layout() declares bones_.size()
// matrices over this data. A second call replaces the first skeleton.
void GltfDocument::set_skeleton(std::vector<DocumentNode> bones, const std::vector<Mat4>& inverse_binds) {
  bones_ = std::move(bones);
  inverse_binds_.clear();
  for (const Mat4& m : inverse_binds) {
    for (int i = 0; i < 16; ++i) inverse_binds_.push_back(static_cast<float>(m[i]));
    // The last row of an affine matrix, exactly.
    float* last = &inverse_binds_[inverse_binds_.size() - 16];
    // With the numbers held column by column, the last row stands at 3, 7, 11 and 15. Writing it
    // outright removes any rounding left from computing the inverse.
    last[3] = 0, last[7] = 0, last[11] = 0, last[15] = 1;
  }
}

void GltfDocument::add_mesh(DocumentMesh mesh) { meshes_.push_back(std::move(mesh)); }

// A channel that is not held must bring one key for each frame, since its keys are paired with
// `times` by position. Held channels come with a single value and are widened here to fit
// `held_times`.
void GltfDocument::add_animation(std::string name, std::uint32_t frames, double frames_per_second,
                                 std::vector<DocumentChannel> channels, std::string extras) {
  Animation animation;
  animation.name = std::move(name);
  animation.extras = std::move(extras);
  // One time per frame only where a channel has a key per frame: those keys
  // stand in the file, so their count is bounded by its size, while the
  // frame count of a motion whose tracks are all held is not.
  const bool keyed = std::any_of(channels.begin(), channels.end(),
                                 [](const DocumentChannel& channel) { return !channel.held; });
  if (keyed) {
    animation.times.reserve(frames);
    for (std::uint32_t f = 0; f < frames; ++f)
      animation.times.push_back(static_cast<float>(f / frames_per_second));
  }
  animation.held_times.push_back(0);
  // The last key lies at frames - 1, as the first is at time 0: 31 frames at 30 per second end at
  // 1.0 s. With one frame or none, only the key at 0 remains.
  if (frames > 1) animation.held_times.push_back(static_cast<float>((frames - 1) / frames_per_second));
  // A held value stands at both ends of the motion.
  for (DocumentChannel& channel : channels) {
    // With a single held time the one value already matches it, and a second would have no time to
    // go with it.
    if (!channel.held || animation.held_times.size() == 1) continue;
    // The copy is needed because a vector may not insert a range of its own elements. A
    // translation x, y, z becomes x, y, z, x, y, z: two keys for the two times.
    const std::vector<float> one = channel.values;
    channel.values.insert(channel.values.end(), one.begin(), one.end());
  }
  animation.channels = std::move(channels);
  animations_.push_back(std::move(animation));
}

// Buffer pieces are added as the JSON entries that name them are made, so their order is the order
// of this code: inverse bind matrices, meshes, animation keys, images. When images stay outside
// the buffer, image_uris must hold one entry per image.
std::string GltfDocument::layout(bool images_in_buffer, const std::string& bin_uri,
                                 const std::vector<std::string>& image_uris, std::vector<Piece>& pieces,
                                 std::uint64_t& buffer_size) const {
  Json views = Json::array();
  Json accessors = Json::array();
  std::vector<std::pair<const void*, std::size_t>> raw_pieces;
  BufferLayout buffer(views, accessors, raw_pieces);

  Json root;
  root["asset"] = {{"generator", generator_}, {"version", "2.0"}};
  root["scene"] = 0;

  // Nodes: the bones first, then, where they have more than one root, one
  // node that holds the roots, then one node per mesh.
  Json nodes = Json::array();
  Json scene_nodes = Json::array();
  std::vector<std::uint32_t> roots;
  std::vector<bool> is_child(bones_.size(), false);
  // Each child index must be below the bone count, as it goes straight into is_child.
  for (const DocumentNode& bone : bones_)
    for (std::uint32_t child : bone.children) is_child[child] = true;
  // A root is a bone that no bone lists as its child.
  for (std::uint32_t b = 0; b < bones_.size(); ++b)
    if (!is_child[b]) roots.push_back(b);
  // Bones must take the first node indexes, in their own order: children, skin joints and
  // animation channels all refer to them by bone number. Extras must be valid JSON text, since
  // parse() throws on anything else.
  for (const DocumentNode& bone : bones_) {
    Json node = {{"name", bone.name}};
    if (!bone.children.empty()) node["children"] = bone.children;
    node["rotation"] = float_array(bone.rotation.data(), 4);
    node["translation"] = float_array(bone.translation.data(), 3);
    if (!bone.extras.empty()) node["extras"] = Json::parse(bone.extras);
    nodes.push_back(std::move(node));
  }
  // The holder comes after the bones so that it shifts none of them: with 10 bones and 3 roots it
  // becomes node 10. A single root goes into the scene directly.
  if (roots.size() > 1) {
    nodes.push_back({{"name", "skeleton"}, {"children", roots}});
    scene_nodes.push_back(nodes.size() - 1);
  } else if (roots.size() == 1) {
    scene_nodes.push_back(roots.front());
  }

  const bool any_skin = std::any_of(meshes_.begin(), meshes_.end(), [](const DocumentMesh& m) {
    return !m.joints.empty();
  });
  Json skins = Json::array();
  // The matrices enter the buffer only when some mesh will use the skin.
  if (any_skin && !bones_.empty()) {
    Json joints = Json::array();
    // The joint list is simply 0 to n-1, so a joint number in a vertex is at once the bone number
    // and the node index.
    for (std::uint32_t b = 0; b < bones_.size(); ++b) joints.push_back(b);
    const std::uint32_t matrices = buffer.array(inverse_binds_, FLOAT, bones_.size(), "MAT4", std::nullopt);
    skins.push_back({{"inverseBindMatrices", matrices}, {"joints", std::move(joints)}});
  }

  Json meshes = Json::array();
  Json materials = Json::array();
  bool uses_specular = false;
  for (std::size_t m = 0; m < meshes_.size(); ++m) {
    const DocumentMesh& mesh = meshes_[m];
    const std::string name = "mesh " + std::to_string(m);
    // The bounds start inside out so that the first vertex replaces both: x values 2, -1 and 5
    // give a low of -1 and a high of 5. A mesh therefore needs at least one vertex for them to
    // mean anything.
    float low[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max()};
    float high[3] = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
                     std::numeric_limits<float>::lowest()};
    for (std::size_t k = 0; k < mesh.vertex_count; ++k)
      for (int i = 0; i < 3; ++i) {
        low[i] = std::min(low[i], mesh.positions[3 * k + i]);
        high[i] = std::max(high[i], mesh.positions[3 * k + i]);
      }
    Json attributes;
    attributes["POSITION"] = buffer.array(mesh.positions, FLOAT, mesh.vertex_count, "VEC3", ARRAY_BUFFER,
                                          float_array(low, 3), float_array(high, 3));
    attributes["NORMAL"] = buffer.array(mesh.normals, FLOAT, mesh.vertex_count, "VEC3", ARRAY_BUFFER);
    attributes["TEXCOORD_0"] = buffer.array(mesh.uvs, FLOAT, mesh.vertex_count, "VEC2", ARRAY_BUFFER);
    if (!mesh.tangents.empty())
      attributes["TANGENT"] = buffer.array(mesh.tangents, FLOAT, mesh.vertex_count, "VEC4", ARRAY_BUFFER);
    // Joints without a skin to refer to are left out, so a mesh that has them is still written,
    // unskinned, when there are no bones.
    const bool skinned = !mesh.joints.empty() && !skins.empty();
    if (skinned) {
      attributes["JOINTS_0"] = buffer.array(mesh.joints, UNSIGNED_SHORT, mesh.vertex_count, "VEC4", ARRAY_BUFFER);
      attributes["WEIGHTS_0"] = buffer.array(mesh.weights, FLOAT, mesh.vertex_count, "VEC4", ARRAY_BUFFER);
    }
    // The count here is the number of indexes, not vertices or triangles: 2 triangles give 6
    // indexes in 12 bytes.
    const std::uint32_t indices =
        buffer.array(mesh.indices, UNSIGNED_SHORT, mesh.indices.size(), "SCALAR", ELEMENT_ARRAY_BUFFER);

    Json pbr = Json::object();
    // The image number serves as a texture index because the textures array below has exactly one
    // entry per image, in the same order.
    if (mesh.image) pbr["baseColorTexture"] = {{"index", *mesh.image}};
    // glTF takes a missing metallicFactor as 1, fully metallic, so the 0 has to be written.
    pbr["metallicFactor"] = 0;
    pbr["roughnessFactor"] = 1;
    Json material = {{"name", mesh.material_name},
                     {"pbrMetallicRoughness", std::move(pbr)},
                     {"extras", {{extras::TEXTURE, mesh.texture_name}, {extras::SHADER, mesh.shader_name}}}};
    if (mesh.normal_image) material["normalTexture"] = {{"index", *mesh.normal_image}};
    if (mesh.specular_image) {
      material["extensions"] = {{SPECULAR_EXTENSION, {{"specularTexture", {{"index", *mesh.specular_image}}}}}};
      uses_specular = true;
    }
    // Each mesh adds its own material, even when two would be equal, so the entry just pushed is
    // the one the primitive below names.
    materials.push_back(std::move(material));

    meshes.push_back({{"name", name},
                      {"primitives",
                       Json::array({{{"attributes", std::move(attributes)},
                                     {"indices", indices},
                                     {"material", materials.size() - 1}}})}});
    Json node = {{"name", name}, {"mesh", meshes.size() - 1}};
    // At most one skin is ever made, so its index is 0.
    if (skinned) node["skin"] = 0;
    nodes.push_back(std::move(node));
    scene_nodes.push_back(nodes.size() - 1);
  }

  Json animations = Json::array();
  for (const Animation& animation : animations_) {
    // The key times, one per frame, and those of held values; each
    // written once, where a channel uses it.
    std::optional<std::uint32_t> times, held_times;
    // Key times rise from first to last, so the ends of the list are its min and max. The list
    // must not be empty, which means that a channel with a key per frame needs at least one frame.
    const auto times_accessor = [&](const std::vector<float>& values) {
      return buffer.array(values, FLOAT, values.size(), "SCALAR", std::nullopt,
                          Json::array({json_number(values.front())}), Json::array({json_number(values.back())}));
    };
    Json channels = Json::array();
    Json samplers = Json::array();
    for (const DocumentChannel& channel : animation.channels) {
      // `input` refers to one of the two optionals above, so the first channel of a kind creates
      // the accessor and later channels of that kind reuse it.
      std::optional<std::uint32_t>& input = channel.held ? held_times : times;
      if (!input) input = times_accessor(channel.held ? animation.held_times : animation.times);
      const std::size_t width = channel.rotation ? 4 : 3;
      // The number of keys follows from the values: 8 numbers are 2 rotation keys of 4, and 6 are
      // 2 translation keys of 3.
      const std::uint32_t output = buffer.array(channel.values, FLOAT, channel.values.size() / width,
                                                channel.rotation ? "VEC4" : "VEC3", std::nullopt);
      samplers.push_back({{"input", *input}, {"interpolation", "LINEAR"}, {"output", output}});
      // Each channel has its own sampler, pushed just before, so channel and sampler indexes run
      // alike.
      channels.push_back({{"sampler", samplers.size() - 1},
                          {"target", {{"node", channel.node}, {"path", channel.rotation ? "rotation" : "translation"}}}});
    }
    Json entry = {{"name", animation.name}, {"channels", std::move(channels)}, {"samplers", std::move(samplers)}};
    if (!animation.extras.empty()) entry["extras"] = Json::parse(animation.extras);
    animations.push_back(std::move(entry));
  }

  Json images = Json::array();
  for (std::size_t i = 0; i < images_.size(); ++i) {
    Json image = {{"name", images_[i].texture_name}};
    if (images_in_buffer) {
      // An image is named by its view alone, without an accessor, and the view has no target
      // because it holds neither vertices nor indexes.
      image["bufferView"] = buffer.view(images_[i].png.data(), images_[i].png.size(), std::nullopt);
      image["mimeType"] = "image/png";
    } else {
      image["uri"] = image_uris[i];
    }
    images.push_back(std::move(image));
  }

  Json scene = {{"nodes", std::move(scene_nodes)}};
  if (!scene_extras_.empty()) scene["extras"] = Json::parse(scene_extras_);
  root["scenes"] = Json::array({std::move(scene)});
  root["nodes"] = std::move(nodes);
  // glTF allows no empty arrays under the keys from here on, so each is written only when it has
  // entries.
  if (!meshes.empty()) root["meshes"] = std::move(meshes);
  if (!materials.empty()) root["materials"] = std::move(materials);
  if (uses_specular) root["extensionsUsed"] = Json::array({SPECULAR_EXTENSION});
  if (!images.empty()) {
    Json textures = Json::array();
    // Texture i must stay image i, as the materials above were given image numbers. All textures
    // share the single sampler 0.
    for (std::size_t i = 0; i < images.size(); ++i) textures.push_back({{"sampler", 0}, {"source", i}});
    root["textures"] = std::move(textures);
    root["samplers"] = Json::array(
        {{{"magFilter", LINEAR}, {"minFilter", LINEAR_MIPMAP_LINEAR}, {"wrapS", REPEAT}, {"wrapT", REPEAT}}});
    root["images"] = std::move(images);
  }
  if (!skins.empty()) root["skins"] = std::move(skins);
  if (!animations.empty()) root["animations"] = std::move(animations);
  // The size is final only now, after the images, which may be the last to enter the buffer.
  buffer_size = buffer.size();
  if (!accessors.empty()) root["accessors"] = std::move(accessors);
  if (!views.empty()) root["bufferViews"] = std::move(views);
  if (buffer_size > 0) {
    Json buffer_entry = {{"byteLength", buffer_size}};
    // In a .glb the buffer has no uri, which tells a reader to take it from the BIN chunk.
    if (!images_in_buffer) buffer_entry["uri"] = bin_uri;
    root["buffers"] = Json::array({std::move(buffer_entry)});
  }
  for (const auto& [data, size] : raw_pieces) pieces.push_back(Piece{data, size});
  // Names come from the model's bytes, which need not be UTF-8: a byte
  // that is not becomes U+FFFD.
  return root.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// With items of one byte, fwrite returns the bytes taken, so a partly written block counts as
// failed. The sink does not close the file.
static ByteSink file_sink(std::FILE* file) {
  return [file](const void* data, std::size_t size) { return std::fwrite(data, 1, size, file) == size; };
}

// `out` is held by reference and must outlive the sink.
static ByteSink memory_sink(std::vector<std::uint8_t>& out) {
  return [&out](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
    return true;
  };
}

bool GltfDocument::write_glb(std::FILE* file) const { return write_glb(file_sink(file)); }

std::vector<std::uint8_t> GltfDocument::glb_bytes() const {
  std::vector<std::uint8_t> out;
  // The memory sink accepts every block, so a false here can only come from the size check, and
  // the caller gets an empty vector.
  if (!write_glb(memory_sink(out))) out.clear();
  return out;
}

bool GltfDocument::write_gltf(std::FILE* json_file, std::FILE* bin, const std::string& bin_uri,
                              const std::vector<std::string>& image_uris) const {
  return write_gltf(file_sink(json_file), file_sink(bin), bin_uri, image_uris);
}

bool GltfDocument::write_image(std::size_t i, std::FILE* file) const { return write_image(i, file_sink(file)); }

bool GltfDocument::write_glb(const ByteSink& file) const {
  std::vector<Piece> pieces;
  std::uint64_t buffer_size = 0;
  const std::string json = layout(true, "", {}, pieces, buffer_size);
  // A chunk's length includes its padding. JSON of 1001 bytes makes a chunk of 1004, and with a
  // buffer of 200 the total is 12 + 8 + 1004 + 8 + 200 = 1232.
  const std::uint64_t json_chunk = padded_to_4(json.size());
  std::uint64_t total = GLB_HEADER_SIZE + GLB_CHUNK_HEADER_SIZE + json_chunk;
  if (buffer_size > 0) total += GLB_CHUNK_HEADER_SIZE + buffer_size;
  // The container's length fields have 32 bits. The test comes before the first write, so a
  // document that is too big leaves the sink untouched.
  if (total > std::numeric_limits<std::uint32_t>::max()) return false;
  bool ok = write_u32(file, GLB_MAGIC) && write_u32(file, GLB_VERSION) && write_u32(file, static_cast<std::uint32_t>(total));
  // The JSON is padded with blanks, which a JSON parser skips; zero bytes would make the text
  // invalid.
  ok = ok && write_u32(file, static_cast<std::uint32_t>(json_chunk)) && write_u32(file, GLB_CHUNK_JSON) &&
       write_bytes(file, json.data(), json.size()) && write_padding(file, json.size(), ' ');
  // buffer_size is already a multiple of 4, being a sum of padded sizes. Without a buffer there is
  // no BIN chunk, matching the total above.
  if (ok && buffer_size > 0) {
    ok = write_u32(file, static_cast<std::uint32_t>(buffer_size)) && write_u32(file, GLB_CHUNK_BIN);
    for (const Piece& piece : pieces)
      ok = ok && write_bytes(file, piece.data, piece.size) && write_padding(file, piece.size, 0);
  }
  return ok;
}

bool GltfDocument::write_gltf(const ByteSink& json_file, const ByteSink& bin, const std::string& bin_uri,
                              const std::vector<std::string>& image_uris) const {
  std::vector<Piece> pieces;
  std::uint64_t buffer_size = 0;
  const std::string json = layout(false, bin_uri, image_uris, pieces, buffer_size);
  bool ok = write_bytes(json_file, json.data(), json.size());
  // Padding follows the last piece too, so the .bin file is as long as the byteLength in the JSON.
  // After the first failure nothing more is sent.
  for (const Piece& piece : pieces) ok = ok && write_bytes(bin, piece.data, piece.size) && write_padding(bin, piece.size, 0);
  return ok;
}

// The stored PNG bytes go out unchanged. `i` must be below image_count().
bool GltfDocument::write_image(std::size_t i, const ByteSink& file) const {
  return write_bytes(file, images_[i].png.data(), images_[i].png.size());
}

}  // namespace gltfwriter
