#pragma once
// The model tools' finder: the folders on disk, probed at each question
// (folder_lookup.h), under the model's folder and each folder above it,
// nearest first. Locations are paths on disk; a file's identity is its
// path with links resolved, so that a file named twice, by a reference
// and on the command line, is one. The texture descriptions of each
// textures/ folder are read once, from the folder.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "assets/finder.h"

namespace assets {

class FolderProbe final : public Finder {
 public:
  FolderProbe();
  ~FolderProbe() override;
  FolderProbe(const FolderProbe&) = delete;
  FolderProbe& operator=(const FolderProbe&) = delete;

  // The folder at `path`, to look from (the model's folder).
  static Location folder(const std::filesystem::path& path);
  // The file at `path`, shown as the path is given (a file named on the
  // command line): whether it is there is what reading it says.
  static Location file(const std::filesystem::path& path);

  std::optional<Location> find_file(const Location& start, std::string_view relative) override;
  std::optional<Location> find_folder(const Location& start, std::string_view relative) override;
  std::vector<Location> files_with_extension(const Location& folder, std::string_view extension) override;
  Location folder_of(const Location& file) override;
  BumpPair find_bump(const Location& textures_folder, std::string_view texture_name) override;
  common::FileContents read(const Location& file) override;

 private:
  std::map<std::string, std::unique_ptr<bumpmap::TextureDescriptions>> descriptions_;
};

}  // namespace assets
