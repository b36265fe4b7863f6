// The model tools' dump alone, without a writer: built once on the reader
// as it ships (ogf_dump_fast) and once with the vertex lines formatted by
// printf (ogf_dump_printf), to time the two against each other.

#include "ogf/driver.h"

namespace {

class NoWriter : public ogf::ModelWriter {
 public:
  void write_prologue(ogf::DecoderState&) override {}
  void write_texture(ogf::DecoderState&, std::string_view) override {}
  void write_vertices(ogf::DecoderState&, const ogf::VertexBlock&) override {}
  void write_indices(ogf::DecoderState&, std::span<const std::uint16_t>) override {}
};

}  // namespace

int main(int argc, char** argv) {
  NoWriter writer;
  return ogf::run_model_tool(argc, argv, ogf::VORTIG_TEXTS, writer);
}
