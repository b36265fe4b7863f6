// Feeds arbitrary bytes as a model file through vortig's and vortan's whole
// conversion: driver, reader and the real .x and POV-Ray writers, in a
// scratch working directory of their own (the .x writer's temporary files
// live there and carry over from one input to the next, as from run to run).
// The process returns to its own directory after each input, so that
// libFuzzer's relative corpus paths keep working.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ogf/driver.h"
#include "povwriter/pov_writer.h"
#include "xwriter/x_writer.h"

namespace {

struct Files {
  std::filesystem::path scratch_directory;
  int source_fd = -1;
  std::string source_path;
  std::FILE* console = nullptr;
};

Files& files() {
  static Files f = [] {
    Files made;
    // One fixed directory, emptied at the start, so that runs leave no litter
    // behind but the last one's files.
    made.scratch_directory = std::filesystem::temp_directory_path() / "fuzz_writers_scratch";
    std::filesystem::remove_all(made.scratch_directory);
    std::filesystem::create_directories(made.scratch_directory);
    made.source_fd = memfd_create("writers_fuzz_source", 0);
    if (made.source_fd < 0) std::abort();
    made.source_path = "/proc/self/fd/" + std::to_string(made.source_fd);
    made.console = std::fopen("/dev/null", "wb");
    if (made.console == nullptr) std::abort();
    return made;
  }();
  return f;
}

void convert(const ModelToolTexts& texts, ModelWriter& writer, const char* dest_name) {
  Files& f = files();
  std::string tool = "tool", dest = dest_name;
  char* argv[] = {tool.data(), f.source_path.data(), dest.data(), nullptr};
  BufferedWriter console(f.console);
  run_model_tool(3, argv, texts, writer, console);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Files& f = files();
  if (ftruncate(f.source_fd, 0) != 0) std::abort();
  std::size_t written = 0;
  while (written < size) {
    ssize_t n = pwrite(f.source_fd, data + written, size - written, static_cast<off_t>(written));
    if (n <= 0) std::abort();
    written += static_cast<std::size_t>(n);
  }
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(f.scratch_directory);
  XFileWriter x_writer;
  convert(VORTIG_TEXTS, x_writer, "out.x");
  PovSceneWriter pov_writer;
  convert(VORTAN_TEXTS, pov_writer, "out.pov");
  std::filesystem::current_path(previous);
  return 0;
}
