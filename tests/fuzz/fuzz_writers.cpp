// Feeds arbitrary bytes as a model file through vortig's and vortan's whole
// conversion: driver, reader and the real .x, POV-Ray and glTF writers, in a
// scratch working directory of their own (the .x writer's temporary files
// live there and carry over from one input to the next, as from run to run).
// The process returns to its own directory after each input, so that
// libFuzzer's relative corpus paths keep working.

#include <cstdint>
#include <filesystem>

#include "gltfwriter/gltf_exporter.h"
#include "povwriter/pov_writer.h"
#include "tests/fuzz/model_fuzz.h"
#include "tests/support/scratch_directory.h"
#include "xwriter/x_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzModelSource source("writers_fuzz_source");
  source.hold(data, size);
  // One directory for the whole process, removed when it ends.
  static const ScratchDirectory scratch;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(scratch.path());
  static const ogf::ConversionKind vortig_kinds[] = {
      {".glb", [](const ogf::ConversionRequest& r) { return gltfwriter::make_gltf_conversion(r, "vortig"); }},
      {".gltf", [](const ogf::ConversionRequest& r) { return gltfwriter::make_gltf_conversion(r, "vortig"); }},
      {"", xwriter::make_x_file_conversion}};
  static const ogf::ConversionKind vortan_kinds[] = {{"", povwriter::make_pov_scene_conversion}};
  const ogf::ModelTool vortig{ogf::VORTIG_TEXTS, vortig_kinds};
  source.run("tool", "out.x", vortig);
  source.run("tool", "out.pov", ogf::ModelTool{ogf::VORTAN_TEXTS, vortan_kinds});
  // The glTF export, as one file and as a file with its buffer beside it,
  // in turn.
  static bool binary = false;
  binary = !binary;
  source.run("tool", binary ? "out.glb" : "out.gltf", vortig);
  std::filesystem::current_path(previous);
  return 0;
}
