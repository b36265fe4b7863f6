/*
 * Answers the export's file questions from the disk. The path lookups go straight to the free
 * functions of asset_lookup.h and keep nothing, while find_bump keeps one TextureDescriptions per
 * textures folder as long as the probe lives.
 */
#include "gltfwriter/asset_finder.h"

#include "bumpmap/texture_descriptions.h"
#include "gltfwriter/asset_lookup.h"

namespace gltfwriter {

// Defined here because the header only forward-declares TextureDescriptions, and destroying the
// map's unique_ptrs needs the complete type.
FolderProbe::FolderProbe() = default;
FolderProbe::~FolderProbe() = default;

std::optional<std::filesystem::path> FolderProbe::find_file(const std::filesystem::path& start,
                                                            std::string_view relative) {
  return find_in_folder_or_above(start, relative);
}

std::optional<std::filesystem::path> FolderProbe::find_folder(const std::filesystem::path& start,
                                                              std::string_view relative) {
  return find_folder_in_folder_or_above(start, relative);
}

std::vector<std::filesystem::path> FolderProbe::files_with_extension(const std::filesystem::path& folder,
                                                                     std::string_view extension) {
  // The qualifier is needed: without it the name would find this method, which would call itself
  // forever.
  return gltfwriter::files_with_extension(folder, extension);
}

bumpmap::BumpLookup FolderProbe::find_bump(const std::filesystem::path& textures_folder,
                                           std::string_view texture_name) {
  // A reference into the map, so the object made on a folder's first question is stored for later
  // ones. Folders are told apart by path as written.
  std::unique_ptr<bumpmap::TextureDescriptions>& known = descriptions_[textures_folder];
  if (known == nullptr) known = std::make_unique<bumpmap::TextureDescriptions>(textures_folder);
  return known->find_bump(texture_name);
}

}  // namespace gltfwriter
