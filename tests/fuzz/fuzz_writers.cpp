// Feeds arbitrary bytes as a model file through vortig's and vortan's whole
// conversion: driver, reader and the real .x and POV-Ray writers, in a
// scratch working directory of their own (the .x writer's temporary files
// live there and carry over from one input to the next, as from run to run).
// The process returns to its own directory after each input, so that
// libFuzzer's relative corpus paths keep working.

#include <cstdint>
#include <filesystem>

#include "povwriter/pov_writer.h"
#include "tests/fuzz/model_fuzz.h"
#include "xwriter/x_writer.h"

namespace {

// One fixed directory, emptied at the start, so that runs leave no litter
// behind but the last one's files.
const std::filesystem::path& scratch_directory() {
  static const std::filesystem::path directory = [] {
    std::filesystem::path made = std::filesystem::temp_directory_path() / "fuzz_writers_scratch";
    std::filesystem::remove_all(made);
    std::filesystem::create_directories(made);
    return made;
  }();
  return directory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzModelSource source("writers_fuzz_source");
  source.hold(data, size);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(scratch_directory());
  xwriter::XFileWriter x_writer;
  source.run("tool", "out.x", ogf::VORTIG_TEXTS, x_writer);
  povwriter::PovSceneWriter pov_writer;
  source.run("tool", "out.pov", ogf::VORTAN_TEXTS, pov_writer);
  std::filesystem::current_path(previous);
  return 0;
}
