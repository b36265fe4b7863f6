#pragma once
// The motion files of an export, found and read: those the model names
// (chunk 0x13, else 0x18), each looked for under the model's folder and the
// folders above it (by an AssetFinder), then those named on the command
// line. Each file is read once, however often it is named, through the
// reader's motion records.

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/buffered_writer.h"
#include "gltfwriter/asset_finder.h"
#include "ogf/model.h"

namespace gltfwriter {

// Takes one motion file that was read, with the name the console shows
// for it and the name by which the model or the command line named it: the
// reference (a path under meshes, with backslashes, without .omf; for a
// reference to a whole folder, "FOLDER\NAME" of each of its files), or the
// path given on the command line.
using MotionFileVisitor = std::function<void(const ogf::Model& motion_file, const std::string& shown_name,
                                             const std::string& named_as)>;

class MotionSources {
 public:
  // `finder` outlives this.
  MotionSources(std::filesystem::path model_folder, std::vector<std::string> command_line_files, AssetFinder& finder)
      : model_folder_(std::move(model_folder)), command_line_files_(std::move(command_line_files)), finder_(finder) {}

  // Hands each motion file in turn to visit, in the order above; one that
  // is not found or cannot be read (or holds no motions or parameters) is
  // said on the console and left out.
  void visit(const ogf::Model& model, const MotionFileVisitor& visit, common::BufferedWriter& console);

  const std::vector<std::string>& command_line_files() const { return command_line_files_; }

 private:
  void read_file(const std::filesystem::path& path, const std::string& shown_name, const std::string& named_as,
                 const MotionFileVisitor& visit, common::BufferedWriter& console);

  std::filesystem::path model_folder_;
  std::vector<std::string> command_line_files_;
  AssetFinder& finder_;
  std::set<std::string> files_read_;
};

}  // namespace gltfwriter
