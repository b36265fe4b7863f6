// The model tools' dump alone, without a writer: built once on the reader
// as it ships (ogf_dump_fast) and once with the vertex lines formatted by
// printf (ogf_dump_printf), to time the two against each other.

#include <memory>

#include "ogf/driver.h"

namespace {

class NoWriter : public ogf::ModelWriter {
 public:
  void write_prologue() override {}
  void write_texture(std::string_view) override {}
  void write_vertices(const ogf::VertexBlock&) override {}
  void write_indices(std::span<const std::uint16_t>) override {}
};

}  // namespace

int main(int argc, char** argv) {
  return ogf::run_model_tool(
      argc, argv,
      ogf::ModelTool{ogf::VORTIG_TEXTS, [](common::BufferedWriter&) { return std::make_unique<NoWriter>(); }, {}});
}
