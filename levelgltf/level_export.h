#pragma once
// The files of a level's scene, through the write contract
// (common/output_file.h): OUT.glb alone, or OUT.gltf with OUT.bin beside
// it. The destination is opened before the level is read, so that one
// that cannot be written is refused first; nothing takes its place until
// every byte of every file is written.

#include <cstdio>
#include <string>
#include <vector>

#include "common/output_file.h"
#include "levelgltf/scene_document.h"

namespace levelgltf {

// True for a name that ends in .glb (any case); .gltf names the JSON file.
bool is_binary_destination(const std::string& path);
// True for a name that ends in .glb or .gltf (any case).
bool is_gltf_destination(const std::string& path);

class SceneFiles {
 public:
  // Opens the destination, and for a .gltf the .bin beside it; false when
  // either is refused (nothing is left then).
  bool open(const std::string& path);
  // The .bin's path, for a .gltf.
  const std::string& bin_path() const { return bin_path_; }
  // Writes the document and puts the files in place; false when a byte
  // could not be written (nothing has changed) or a rename failed
  // (replaced() names what was replaced before it).
  bool write(const SceneDocument& document);
  // Removes what was opened.
  void discard() { files_.discard_all(); }
  const std::vector<std::string>& replaced() const { return files_.replaced(); }
  // The file that failed (as given to open()) and why.
  const std::string& failed_destination() const { return files_.failed_destination(); }
  const common::FileFailure& failure() const { return files_.failure(); }

 private:
  common::OutputFileSet files_;
  std::FILE* main_ = nullptr;
  std::FILE* bin_ = nullptr;
  std::string bin_path_;
  std::string bin_uri_;
};

}  // namespace levelgltf
