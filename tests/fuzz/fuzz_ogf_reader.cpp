// Feeds arbitrary bytes to the OGF reader as a model file, once in dump mode
// and once in conversion mode with a writer that checks everything it is
// handed and touches every byte of it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/fuzz/model_fuzz.h"

namespace {

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "writer check failed: %s\n", what);
    std::abort();
  }
}

class CheckingWriter : public ogf::ModelWriter {
 public:
  void write_prologue(ogf::DecoderState& state) override {
    require(state.conversion_mode, "prologue in conversion mode");
    require(state.dest_file != nullptr, "destination open for the prologue");
    state.dest_file->put("prologue\n");
  }
  void write_texture(ogf::DecoderState& state, std::string_view name) override {
    require(state.conversion_mode, "texture in conversion mode");
    require(name.size() <= ogf::MAX_TEXTURE_NAME, "texture name within its limit");
    require(name.size() == std::strlen(state.texture_name), "texture name is texture_name up to its zero");
    require(name.empty() || std::memcmp(name.data(), state.texture_name, name.size()) == 0, "texture name bytes");
  }
  void write_vertices(ogf::DecoderState& state, const ogf::VertexBlock& block) override {
    require(state.conversion_mode, "vertices in conversion mode");
    if (block.layout == nullptr) {
      require(block.records.empty(), "no records without a layout");
      return;
    }
    require(block.records.size() == std::size_t{block.vertex_count} * block.layout->record_size,
            "record span matches count * record size");
    double sum = 0;
    for (std::uint32_t k = 0; k < block.vertex_count; ++k) {
      ogf::VertexView v = block.vertex(k);
      sum += v.position(0) + v.position(1) + v.position(2) + v.normal(0) + v.normal(1) + v.normal(2) + v.u() + v.v();
    }
    std::uint8_t fold = 0;
    for (std::uint8_t b : block.records) fold ^= b;
    state.dest_file->put_f(sum);
    state.dest_file->put_uint(fold);
  }
  void write_indices(ogf::DecoderState& state, std::span<const std::uint16_t> indices) override {
    require(state.conversion_mode, "indices in conversion mode");
    require(reinterpret_cast<std::uintptr_t>(indices.data()) % alignof(std::uint16_t) == 0, "aligned indices");
    unsigned sum = 0;
    for (std::uint16_t i : indices) sum += i;
    state.dest_file->put_uint(sum);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzModelSource source("ogf_fuzz_source");
  source.hold(data, size);
  CheckingWriter writer;
  source.run("vortig", nullptr, ogf::VORTIG_TEXTS, writer);
  source.run("vortig", "/dev/null", ogf::VORTIG_TEXTS, writer);
  return 0;
}
