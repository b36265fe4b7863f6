#pragma once
// Files that the tests read from outside the code, each kind with one name:
// source_file() for the checkout's own (the bundled samples), and
// reference_file() / reference_files() for the shared reference files
// beside the checkout (real-models/, real-textures/), which may be absent;
// tests that need them skip then. Both folders are set in one place, the
// test_support target (tests/support/CMakeLists.txt).

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

// A file of the checkout, such as "samples/models/sample_v4.ogf".
inline std::filesystem::path source_file(std::string_view relative) {
  return std::filesystem::path(ASSET_TOOLS_SOURCE_DIR) / relative;
}

// A file or folder of the shared reference files, such as
// "real-models/dev_bolt.ogf".
inline std::filesystem::path reference_file(std::string_view relative) {
  return std::filesystem::path(ASSET_TOOLS_REFERENCE_DIR) / relative;
}

// The files of one reference folder ("real-models") whose names end in
// extension (".ogf"), sorted by name; none when the folder is absent.
inline std::vector<std::filesystem::path> reference_files(std::string_view folder, std::string_view extension) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(reference_file(folder), error)) {
    if (entry.path().extension() == extension) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The same for a folder and every folder below it ("real-gamedata").
inline std::vector<std::filesystem::path> reference_files_below(std::string_view folder, std::string_view extension) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(reference_file(folder), error)) {
    if (entry.path().extension() == extension) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}
