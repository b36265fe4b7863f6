// Feeds arbitrary bytes to the OGF reader as a model or motion file, once in
// dump mode and once in conversion mode with a writer that checks everything
// it is handed and touches every byte of it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ogf/decoder_state.h"
#include "tests/fuzz/model_fuzz.h"

namespace {

// Unlike assert, this check stays active in builds that define NDEBUG.
void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "writer check failed: %s\n", what);
    std::abort();
  }
}

class CheckingWriter : public ogf::ModelWriter {
 public:
  explicit CheckingWriter(common::BufferedWriter& dest) : dest_(dest) {}

  void write_prologue() override { dest_.put("prologue\n"); }
  void write_texture(std::string_view name) override {
    require(name.size() <= ogf::MAX_TEXTURE_NAME, "texture name within its limit");
    require(name.find('\0') == std::string_view::npos, "texture name up to its zero");
  }
  // Checks the block's sizes before reading any vertex, since the loops below rely on them. A
  // block without a layout has no record size to check against, so it must be empty and ends here.
  void write_vertices(const ogf::VertexBlock& block) override {
    if (block.layout == nullptr) {
      require(block.records.empty(), "no records without a layout");
      return;
    }
    // Widening the count first keeps the product from wrapping at 32 bits: 3 vertices of 32 bytes
    // must span exactly 96. Fewer vertices than declared are accepted, more are not.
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
    // Folding the raw records also reads bytes that the accessors above may skip. Writing both
    // results out keeps the compiler from dropping the reads.
    std::uint8_t fold = 0;
    for (std::uint8_t b : block.records) fold ^= b;
    dest_.put_f(sum);
    dest_.put_uint(fold);
  }
  void write_indices(std::span<const std::uint16_t> indices) override {
    // Reading a 16-bit value through a misaligned pointer is undefined behaviour, so the address
    // is checked before the loop.
    require(reinterpret_cast<std::uintptr_t>(indices.data()) % alignof(std::uint16_t) == 0, "aligned indices");
    unsigned sum = 0;
    for (std::uint16_t i : indices) sum += i;
    dest_.put_uint(sum);
  }

 private:
  // Held by reference, so the destination must outlive the writer.
  common::BufferedWriter& dest_;
};

std::unique_ptr<ogf::ModelWriter> make_checking_writer(common::BufferedWriter& dest) {
  return std::make_unique<CheckingWriter>(dest);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The source is static and reused by later inputs, so hold() must replace its content before
  // either run. Both runs then read the same bytes: the null destination selects the dump, and
  // /dev/null selects conversion while discarding the output file.
  static FuzzModelSource source("ogf_fuzz_source");
  source.hold(data, size);
  source.run("vortig", nullptr, ogf::VORTIG_TEXTS, make_checking_writer);
  source.run("vortig", "/dev/null", ogf::VORTIG_TEXTS, make_checking_writer);
  return 0;
}
