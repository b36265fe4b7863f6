/*
 * Gathers the parts of a glTF 2.0 document and writes them as one .glb or as JSON text with a
 * separate binary buffer. The add methods store a part and return its index in its array, by which
 * later parts refer to it; nodes stay structured until layout_json joins everything into text.
 * Binary data is kept as writers: add_view reserves a range of the buffer, and write_buffer calls
 * the writers in that same order at output, so whatever they read must still be alive then. Output
 * goes to sinks, and a false result may leave partial output behind.
 */
#include "levelgltf/scene_document.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

#include "common/little_endian.h"

namespace levelgltf {

namespace {

// The .glb container: a 12-byte header, then chunks of a length, a type
// and data padded to 4 bytes.
constexpr std::uint32_t GLB_MAGIC = 0x46546C67;  // "glTF"
constexpr std::uint32_t GLB_VERSION = 2;
// Stored low byte first, a type's bytes spell its name: 0x4E4F534A is written as 4A 4F 53 4E.
constexpr std::uint32_t GLB_CHUNK_JSON = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t GLB_CHUNK_BIN = 0x004E4942;   // "BIN\0"
constexpr std::uint64_t GLB_HEADER_SIZE = 12;
constexpr std::uint64_t GLB_CHUNK_HEADER_SIZE = 8;
constexpr int LINEAR = 9729;
constexpr int LINEAR_MIPMAP_LINEAR = 9987;
constexpr int REPEAT = 10497;

// Rounds up to a multiple of 4: 5 becomes 8, while 0 and 8 stay as they are.
constexpr std::uint64_t padded_to_4(std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; }

// At most 3 bytes are missing, so the 4-byte arrays suffice. The sink is not called when nothing
// is missing. Blanks suit JSON, where they are whitespace; any other fill gives zeros.
bool write_padding(const ByteSink& out, std::uint64_t size, char fill) {
  static constexpr char ZEROS[4] = {0, 0, 0, 0};
  static constexpr char BLANKS[4] = {' ', ' ', ' ', ' '};
  const std::uint64_t pad = padded_to_4(size) - size;
  return pad == 0 || out(fill == ' ' ? BLANKS : ZEROS, static_cast<std::size_t>(pad));
}

bool write_u32(const ByteSink& out, std::uint32_t v) {
  std::uint8_t bytes[4];
  common::store_u32(bytes, v);
  return out(bytes, sizeof bytes);
}

// Appends the items as a JSON array under `key`, where there are any.
void append_array(std::string& out, const char* key, const std::vector<std::string>& items) {
  // glTF does not allow empty arrays, so the key is left out altogether.
  if (items.empty()) return;
  // The leading comma presumes a member before this one; a caller starting a new object must
  // remove it.
  out += ",\"";
  out += key;
  out += "\":[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    out += items[i];
  }
  out += ']';
}

}  // namespace

// The text of the JSON that a level has much of (its nodes, accessors and
// views), written directly: nlohmann::json's objects cost more than the
// level's vertices. Numbers as nlohmann::json writes a float: the
// shortest text of the double of the same value, so that a reader gets
// back the very float; names are ASCII or UTF-8 from Windows-1251, escaped.
void append_uint(std::string& out, std::uint64_t v) {
  // The largest 64-bit value has 20 digits, so the conversion cannot run out of room.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  out.append(digits, end);
}

void append_float(std::string& out, float v) {
  // JSON has no text for NaN or infinity; null keeps the document parseable.
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char digits[32];
  // Widening to double is exact but shows the float's own error: 0.1f is written as
  // 0.10000000149011612.
  const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<double>(v)).ptr;
  out.append(digits, end);
}

void append_floats(std::string& out, const float* values, std::size_t count) {
  out += '[';
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    append_float(out, values[i]);
  }
  out += ']';
}

void append_string(std::string& out, std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and be taken for control
    // characters.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += HEX[byte >> 4];
      out += HEX[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

// Gives compact text without line breaks, which callers rely on when they cut braces off its ends.
// Invalid UTF-8 is replaced instead of throwing.
std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::uint32_t SceneDocument::add_node(SceneNode node) {
  nodes_.push_back(std::move(node));
  return static_cast<std::uint32_t>(nodes_.size() - 1);
}

// A stride or target of 0 means that the field is left out. The writer must produce exactly `size`
// bytes, or write_buffer fails.
std::uint32_t SceneDocument::add_view(std::uint64_t size, std::uint32_t stride, int target, PieceWriter writer) {
  std::string view = "{\"buffer\":0,\"byteOffset\":";
  append_uint(view, buffer_size_);
  view += ",\"byteLength\":";
  append_uint(view, size);
  if (stride != 0) {
    view += ",\"byteStride\":";
    append_uint(view, stride);
  }
  if (target != 0) {
    view += ",\"target\":";
    append_uint(view, static_cast<std::uint64_t>(target));
  }
  view += '}';
  view_json_.push_back(std::move(view));
  views_.push_back(View{buffer_size_, size, std::move(writer)});
  // Keeps the next offset aligned: 10 bytes at offset 24 put the next view at 36. write_buffer
  // must emit the same padding, or the offsets in the JSON no longer match.
  buffer_size_ += padded_to_4(size);
  return static_cast<std::uint32_t>(views_.size() - 1);
}

// `fields` holds further members, such as bounds; its keys must not repeat those written here,
// since the texts are simply joined.
std::uint32_t SceneDocument::add_accessor(std::uint32_t view, std::uint64_t byte_offset, int component_type,
                                          std::uint64_t count, const char* type, Json fields) {
  std::string accessor = "{\"bufferView\":";
  append_uint(accessor, view);
  if (byte_offset != 0) {
    accessor += ",\"byteOffset\":";
    append_uint(accessor, byte_offset);
  }
  accessor += ",\"componentType\":";
  append_uint(accessor, static_cast<std::uint64_t>(component_type));
  accessor += ",\"count\":";
  append_uint(accessor, count);
  accessor += ",\"type\":\"";
  accessor += type;
  accessor += '"';
  if (fields.is_object()) {
    const std::string rest = json_text(fields);
    // An empty object is just "{}" and adds nothing; otherwise the outer braces are dropped, so
    // {"min":[0]} adds "min":[0].
    if (rest.size() > 2) {
      accessor += ',';
      accessor.append(rest, 1, rest.size() - 2);
    }
  }
  accessor += '}';
  accessors_.push_back(std::move(accessor));
  return static_cast<std::uint32_t>(accessors_.size() - 1);
}

// Equal meshes are not merged: to share one, the caller reuses the returned index.
std::uint32_t SceneDocument::add_mesh(const Json& mesh) {
  meshes_.push_back(json_text(mesh));
  return static_cast<std::uint32_t>(meshes_.size() - 1);
}

std::uint32_t SceneDocument::add_material(const Json& material) {
  materials_.push_back(json_text(material));
  return static_cast<std::uint32_t>(materials_.size() - 1);
}

std::uint32_t SceneDocument::add_light(const Json& light) {
  lights_.push_back(json_text(light));
  return static_cast<std::uint32_t>(lights_.size() - 1);
}

std::uint32_t SceneDocument::add_texture(std::string name, std::vector<std::uint8_t> png) {
  // The writer shares ownership, so the bytes outlive this call and copying the writer does not
  // copy the image.
  const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(png));
  const std::uint32_t view = add_view(bytes->size(), 0, 0, [bytes](const ByteSink& out) {
    return bytes->empty() || out(bytes->data(), bytes->size());
  });
  images_.push_back(json_text({{"name", std::move(name)}, {"bufferView", view}, {"mimeType", "image/png"}}));
  // This image index also serves as the texture index, because layout_json makes one texture per
  // image in the same order.
  return static_cast<std::uint32_t>(images_.size() - 1);
}

// A null `bin_uri` leaves the buffer without a uri, which in a .glb means the binary chunk.
std::string SceneDocument::layout_json(const std::string* bin_uri) const {
  Json head = {{"asset", {{"generator", generator_}, {"version", "2.0"}}}, {"scene", 0}};
  Json scene = Json::object();
  if (!roots_.empty()) scene["nodes"] = roots_;
  std::string out = json_text(head);
  out.pop_back();  // the closing brace: the arrays follow
  out += ",\"scenes\":[";
  std::string scene_text = json_text(scene);
  if (!scene_extras_.empty()) {
    scene_text.pop_back();
    // Without roots only "{" is left here, and a comma after it would be invalid JSON.
    scene_text += scene_text.size() > 1 ? ",\"extras\":" : "\"extras\":";
    scene_text += scene_extras_;
    scene_text += '}';
  }
  out += scene_text;
  out += ']';

  // The text is long: sized first, so that it is not copied as it grows.
  std::size_t size = out.size() + 256 + 200 * nodes_.size();
  for (const auto* list : {&meshes_, &materials_, &accessors_, &view_json_, &lights_, &images_})
    for (const std::string& item : *list) size += item.size() + 1;
  // Only an estimate: if it falls short, the string grows as usual.
  for (const SceneNode& n : nodes_) size += n.extras.size() + n.name.size() + 8 * n.children.size();
  out.reserve(size);
  if (!nodes_.empty()) {
    out += ",\"nodes\":[";
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      const SceneNode& n = nodes_[i];
      if (i > 0) out += ',';
      out += "{\"name\":";
      append_string(out, n.name);
      if (!n.children.empty()) {
        out += ",\"children\":[";
        for (std::size_t c = 0; c < n.children.size(); ++c) {
          if (c > 0) out += ',';
          append_uint(out, n.children[c]);
        }
        out += ']';
      }
      // glTF allows a node either a matrix or separate rotation and translation; the caller must
      // set only one kind, as each is written if present.
      if (n.matrix) {
        out += ",\"matrix\":";
        append_floats(out, n.matrix->data(), 16);
      }
      if (n.rotation) {
        out += ",\"rotation\":";
        append_floats(out, n.rotation->data(), 4);
      }
      if (n.translation) {
        out += ",\"translation\":";
        append_floats(out, n.translation->data(), 3);
      }
      if (n.mesh) {
        out += ",\"mesh\":";
        append_uint(out, *n.mesh);
      }
      if (n.light) {
        out += ",\"extensions\":{\"";
        out += LIGHTS_EXTENSION;
        out += "\":{\"light\":";
        append_uint(out, *n.light);
        out += "}}";
      }
      if (!n.extras.empty()) {
        out += ",\"extras\":";
        // Inserted unescaped, so extras must already be valid JSON text.
        out += n.extras;
      }
      out += '}';
    }
    out += ']';
  }
  append_array(out, "meshes", meshes_);
  append_array(out, "materials", materials_);
  if (!images_.empty()) {
    std::vector<std::string> textures;
    for (std::size_t i = 0; i < images_.size(); ++i) textures.push_back(json_text({{"sampler", 0}, {"source", i}}));
    append_array(out, "textures", textures);
    append_array(out, "images", images_);
    append_array(out, "samplers",
                 {json_text({{"magFilter", LINEAR}, {"minFilter", LINEAR_MIPMAP_LINEAR}, {"wrapS", REPEAT},
                             {"wrapT", REPEAT}})});
  }
  append_array(out, "accessors", accessors_);
  append_array(out, "bufferViews", view_json_);
  if (buffer_size_ > 0) {
    Json buffer = {{"byteLength", buffer_size_}};
    if (bin_uri != nullptr) buffer["uri"] = *bin_uri;
    append_array(out, "buffers", {json_text(buffer)});
  }
  if (!lights_.empty()) {
    append_array(out, "extensionsUsed", {json_text(LIGHTS_EXTENSION)});
    std::string lights = "{";
    append_array(lights, "lights", lights_);
    lights.erase(1, 1);  // the comma before the first key
    out += ",\"extensions\":{";
    out += json_text(LIGHTS_EXTENSION);
    out += ':';
    out += lights;
    // Closes the lights object, left open above, and then the extensions.
    out += "}}";
  }
  out += '}';
  return out;
}

bool SceneDocument::write_buffer(const ByteSink& out) const {
  for (const View& view : views_) {
    std::uint64_t written = 0;
    const ByteSink counted = [&](const void* data, std::size_t size) {
      written += size;
      // Surplus bytes are refused before they reach the sink, where they would shift all later
      // views.
      return written <= view.size && out(data, size);
    };
    // A writer that stops short fails too. Padding bypasses the counter, since view.size excludes
    // it.
    if (!view.writer(counted) || written != view.size || !write_padding(out, view.size, 0)) return false;
  }
  return true;
}

bool SceneDocument::write_glb(const ByteSink& out) const {
  const std::string json = layout_json(nullptr);
  const std::uint64_t json_chunk = padded_to_4(json.size());
  // The header states the total, so the JSON is built first: 101 bytes of it without a buffer give
  // 12 + 8 + 104 = 124.
  std::uint64_t total = GLB_HEADER_SIZE + GLB_CHUNK_HEADER_SIZE + json_chunk;
  if (buffer_size_ > 0) total += GLB_CHUNK_HEADER_SIZE + buffer_size_;
  // The container's lengths are 32-bit; a larger document is refused before anything is written.
  if (total > std::numeric_limits<std::uint32_t>::max()) return false;
  bool ok = write_u32(out, GLB_MAGIC) && write_u32(out, GLB_VERSION) && write_u32(out, static_cast<std::uint32_t>(total));
  ok = ok && write_u32(out, static_cast<std::uint32_t>(json_chunk)) && write_u32(out, GLB_CHUNK_JSON) &&
       out(json.data(), json.size()) && write_padding(out, json.size(), ' ');
  if (ok && buffer_size_ > 0)
    ok = write_u32(out, static_cast<std::uint32_t>(buffer_size_)) && write_u32(out, GLB_CHUNK_BIN) &&
         write_buffer(out);
  return ok;
}

// `bin_uri` goes into the JSON as given and must lead readers to what `bin` receives. The JSON is
// written first, and with an empty buffer `bin` gets no bytes.
bool SceneDocument::write_gltf(const ByteSink& json, const ByteSink& bin, const std::string& bin_uri) const {
  const std::string text = layout_json(&bin_uri);
  return json(text.data(), text.size()) && write_buffer(bin);
}

}  // namespace levelgltf
