// The main() of a fuzz harness built as a plain program: feeds the harness
// every input named on the command line, a file or every file of a folder
// (sorted by name; files whose names start with "." are not inputs), as
// libFuzzer would, each in a buffer of exactly its size. The test run
// replays each target's seeds and crashers this way, with any compiler.
//
// Fails (status 1) when a named folder or file is missing, or when no input
// was found at all, so that a replay can never pass by reading nothing. A
// harness that finds a fault aborts, and the last "replaying" line names the
// input.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

bool is_input(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && path.filename().string().rfind('.', 0) != 0;
}

// Every input that `argument` names, or false when it names nothing.
bool collect(const fs::path& argument, std::vector<fs::path>& inputs) {
  std::error_code ec;
  if (fs::is_directory(argument, ec)) {
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(argument, ec))
      if (is_input(entry.path())) found.push_back(entry.path());
    if (ec) return false;
    std::sort(found.begin(), found.end());
    inputs.insert(inputs.end(), found.begin(), found.end());
    std::printf("%zu inputs in %s\n", found.size(), argument.string().c_str());
    return true;
  }
  if (!fs::is_regular_file(argument, ec)) return false;
  inputs.push_back(argument);
  return true;
}

bool replay(const fs::path& path) {
  std::printf("replaying %s\n", path.string().c_str());
  std::fflush(stdout);
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  // A buffer of exactly the input's size, as libFuzzer passes it, so that a
  // read past its end is caught by the sanitizers.
  std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), data.get());
  LLVMFuzzerTestOneInput(data.get(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER_OR_FILE...\n", argv[0]);
    return 1;
  }
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    if (!collect(argv[i], inputs)) {
      std::fprintf(stderr, "%s: no such folder or file\n", argv[i]);
      return 1;
    }
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "no input to replay\n");
    return 1;
  }
  for (const fs::path& input : inputs) {
    if (!replay(input)) {
      std::fprintf(stderr, "%s: cannot be read\n", input.string().c_str());
      return 1;
    }
  }
  std::printf("%zu inputs replayed\n", inputs.size());
  return 0;
}
