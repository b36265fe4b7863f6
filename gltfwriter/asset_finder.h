#pragma once
// Where the export finds the files a model names: its motion files, its
// textures and their bump pairs. The export asks an AssetFinder; the one
// the model tools use (FolderProbe) looks in the folders on disk at each
// question, as asset_lookup.h does, and another (the game folder
// conversion's) can answer from a listing made once. Both give the same
// answers for the same tree.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace bumpmap {
struct BumpLookup;
class TextureDescriptions;
}  // namespace bumpmap

namespace gltfwriter {

class AssetFinder {
 public:
  virtual ~AssetFinder() = default;

  // The file `relative` (backslashes or slashes, any case) under `start`
  // or the nearest folder above it that holds it.
  virtual std::optional<std::filesystem::path> find_file(const std::filesystem::path& start,
                                                         std::string_view relative) = 0;
  // The same for a folder.
  virtual std::optional<std::filesystem::path> find_folder(const std::filesystem::path& start,
                                                           std::string_view relative) = 0;
  // The regular files of `folder` whose names end in `extension` (any
  // case), sorted by name.
  virtual std::vector<std::filesystem::path> files_with_extension(const std::filesystem::path& folder,
                                                                  std::string_view extension) = 0;
  // The bump pair of a texture, as the texture descriptions of the
  // textures/ folder in which it was found name it.
  virtual bumpmap::BumpLookup find_bump(const std::filesystem::path& textures_folder,
                                        std::string_view texture_name) = 0;
};

// The folders on disk, probed at each question (asset_lookup.h); the
// descriptions of each textures/ folder are read once.
class FolderProbe final : public AssetFinder {
 public:
  FolderProbe();
  ~FolderProbe() override;
  FolderProbe(const FolderProbe&) = delete;
  FolderProbe& operator=(const FolderProbe&) = delete;

  std::optional<std::filesystem::path> find_file(const std::filesystem::path& start,
                                                 std::string_view relative) override;
  std::optional<std::filesystem::path> find_folder(const std::filesystem::path& start,
                                                   std::string_view relative) override;
  std::vector<std::filesystem::path> files_with_extension(const std::filesystem::path& folder,
                                                          std::string_view extension) override;
  bumpmap::BumpLookup find_bump(const std::filesystem::path& textures_folder, std::string_view texture_name) override;

 private:
  std::map<std::filesystem::path, std::unique_ptr<bumpmap::TextureDescriptions>> descriptions_;
};

}  // namespace gltfwriter
