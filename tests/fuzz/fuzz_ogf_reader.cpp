// Feeds arbitrary bytes to the OGF reader as a model or motion file: once in
// dump mode, once in conversion mode with a writer that checks everything it
// is handed and touches every byte of it (both read from a file), and into a
// whole Model from the bytes in memory, as a plain read and as a
// conversion reads it, whose arrays are checked against its counts.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "ogf/decoder_state.h"
#include "ogf/driver.h"
#include "ogf/model.h"
#include "tests/support/model_tool_run.h"
#include "tests/fuzz/model_fuzz.h"

namespace {

// Unlike assert, this check stays active in builds that define NDEBUG.
void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "writer check failed: %s\n", what);
    std::abort();
  }
}

class CheckingWriter {
 public:
  explicit CheckingWriter(common::BufferedWriter& dest) : dest_(dest) {}

  void write_prologue() { dest_.put("prologue\n"); }
  void write_texture(std::string_view name) {
    require(name.size() <= ogf::MAX_TEXTURE_NAME, "texture name within its limit");
    require(name.find('\0') == std::string_view::npos, "texture name up to its zero");
  }
  void write_vertices(const ogf::VertexBlock& block) {
    if (block.layout == nullptr) {
      require(block.records.empty(), "no records without a layout");
      return;
    }
    require(block.records.size() == std::size_t{block.vertex_count} * block.layout->record_size,
            "record span matches count * record size");
    require(block.vertex_count <= block.declared_count, "no more records than declared");
    double sum = 0;
    for (std::uint32_t k = 0; k < block.vertex_count; ++k) {
      ogf::VertexView v = block.vertex(k);
      sum += v.position(0) + v.position(1) + v.position(2) + v.normal(0) + v.normal(1) + v.normal(2) + v.u() + v.v();
      const ogf::VertexLinks links = v.links();
      require(links.count == block.layout->link_count, "one link per bone of the layout");
      for (std::uint32_t i = 0; i < links.count; ++i) sum += links.weights[i] + links.bones[i];
    }
    std::uint8_t fold = 0;
    for (std::uint8_t b : block.records) fold ^= b;
    dest_.put_f(sum);
    dest_.put_uint(fold);
  }
  void write_indices(std::span<const std::uint16_t> indices) {
    require(reinterpret_cast<std::uintptr_t>(indices.data()) % alignof(std::uint16_t) == 0, "aligned indices");
    unsigned sum = 0;
    for (std::uint16_t i : indices) sum += i;
    dest_.put_uint(sum);
  }

 private:
  // Held by reference, so the destination must outlive the writer.
  common::BufferedWriter& dest_;
};

void check_model(const ogf::Model& model) {
  for (const ogf::Mesh& mesh : model.meshes) {
    const std::size_t n = mesh.vertex_count;
    require(mesh.positions.size() == 3 * n && mesh.normals.size() == 3 * n && mesh.uvs.size() == 2 * n,
            "vertex arrays match the vertex count");
    require(mesh.tangents.size() == mesh.binormals.size() && (mesh.tangents.empty() || mesh.tangents.size() == 3 * n),
            "tangent frame arrays match the vertex count");
    require(mesh.link_bones.size() == n * mesh.link_count() && mesh.link_weights.size() == n * mesh.link_count(),
            "links match the vertex count");
  }
  for (const ogf::MotionKeys& motion : model.motions)
    for (const ogf::TrackKeys& track : motion.tracks) {
      if (!track.usable) continue;
      require(track.rotations.size() == (track.rotation_held ? 1 : motion.frames), "a rotation per frame, or one");
      require(track.translations.size() == (track.translation_held ? 1 : motion.frames),
              "a translation per frame, or one");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzModelSource source("ogf_fuzz_source");
  source.hold(data, size);
  static const StreamingTool<CheckingWriter> checking(
      [](common::BufferedWriter& dest) { return std::make_unique<CheckingWriter>(dest); });
  const ogf::ModelTool tool{ogf::VORTIG_TEXTS, checking.kinds};
  source.run("vortig", nullptr, tool);
  source.run("vortig", "/dev/null", tool);
  // The whole model from the bytes in memory, as a finder's answer is read.
  const ogf::ByteSource bytes(std::span<const std::uint8_t>(data, size));
  ogf::Model model;
  if (ogf::read_model(bytes, &model)) check_model(model);
  ogf::Model converted;
  std::vector<ogf::Damage> damage;
  if (ogf::read_model_for_conversion(bytes, &converted, &damage) == ogf::ModelReading::MODEL) check_model(converted);
  return 0;
}
