/*
 * Chooses the output files by the destination's extension and writes a scene document into them
 * through one file set. open must succeed before write, and write uses the handles up: another
 * write returns false until open is called again.
 */
#include "levelgltf/level_export.h"

#include <filesystem>

#include "common/ascii_case.h"
#include "gltfwriter/gltf_exporter.h"

namespace levelgltf {

namespace {

ByteSink file_sink(std::FILE* file) {
  return [file](const void* data, std::size_t size) { return std::fwrite(data, 1, size, file) == size; };
}

}  // namespace

bool is_binary_destination(const std::string& path) { return common::ends_with_ignoring_case(path, ".glb"); }

bool is_gltf_destination(const std::string& path) {
  return is_binary_destination(path) || common::ends_with_ignoring_case(path, ".gltf");
}

bool SceneFiles::open(const std::string& path) {
  main_ = files_.open(path.c_str());
  if (main_ == nullptr) return false;
  if (is_binary_destination(path)) return true;
  // The buffer beside the file, named after it.
  const std::filesystem::path dest(path);
  // For maps/a.gltf the buffer is maps/a.bin on disk, but the URI holds only the percent-encoded
  // a.bin, since glTF resolves it relative to the JSON file.
  const std::string bin_name = dest.stem().string() + ".bin";
  bin_path_ = (dest.parent_path() / bin_name).string();
  bin_uri_ = gltfwriter::percent_encoded(bin_name);
  bin_ = files_.open(bin_path_.c_str());
  if (bin_ == nullptr) {
    files_.discard_all();
    main_ = nullptr;
    return false;
  }
  return true;
}

bool SceneFiles::write(const SceneDocument& document) {
  if (main_ == nullptr) return false;
  const bool written = bin_ == nullptr ? document.write_glb(file_sink(main_))
                                       : document.write_gltf(file_sink(main_), file_sink(bin_), bin_uri_);
  main_ = nullptr;
  bin_ = nullptr;
  if (!written) {
    files_.discard_all();
    return false;
  }
  return files_.keep_all();
}

}  // namespace levelgltf
