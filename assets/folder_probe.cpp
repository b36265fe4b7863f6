/*
 * Answers a finder's questions by probing the disk and wraps the paths it finds in Locations. A
 * search takes the path of its start Location, hands it to the folder lookup functions and turns a
 * miss into an empty optional. The state kept between calls is the map of texture descriptions,
 * filled at the first bump question for a textures folder. That map changes without a lock, so
 * calls to find_bump on one object must not overlap.
 */
#include "assets/folder_probe.h"

#include <system_error>

#include "assets/folder_lookup.h"

namespace assets {

namespace {

// The path with its links resolved, as far as it exists; the path itself
// where that cannot be made.
std::string identity_of(const std::filesystem::path& path) {
  std::error_code error;
  // An existing file reached by two spellings gets one identity, which lets callers drop repeats
  // by comparing strings. A file that does not exist still gets one.
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  return (error ? path : canonical).string();
}

// A file or folder that the probing found.
Location found(const std::filesystem::path& path) {
  Location location;
  location.path = path.string();
  location.shown = location.path;
  location.name = path.filename().string();
  location.identity = identity_of(path);
  return location;
}

}  // namespace

FolderProbe::FolderProbe() = default;
FolderProbe::~FolderProbe() = default;

Location FolderProbe::folder(const std::filesystem::path& path) {
  Location location;
  location.path = path.string();
  location.shown = location.path;
  location.name = path.filename().string();
  // Links are not resolved for a folder, unlike for a file: its identity is the path as given.
  location.identity = location.path;
  return location;
}

Location FolderProbe::file(const std::filesystem::path& path) { return found(path); }

std::optional<Location> FolderProbe::find_file(const Location& start, std::string_view relative) {
  if (const std::optional<std::filesystem::path> path = find_in_folder_or_above(start.path, relative))
    return found(*path);
  return std::nullopt;
}

std::optional<Location> FolderProbe::find_folder(const Location& start, std::string_view relative) {
  if (const std::optional<std::filesystem::path> path = find_folder_in_folder_or_above(start.path, relative))
    return folder(*path);
  return std::nullopt;
}

std::vector<Location> FolderProbe::files_with_extension(const Location& folder, std::string_view extension) {
  std::vector<Location> files;
  // The assets:: qualifier is needed, because the member function of the same name hides the free
  // one here.
  for (const std::filesystem::path& path : assets::files_with_extension(folder.path, extension))
    files.push_back(found(path));
  return files;
}

Location FolderProbe::folder_of(const Location& file) { return folder(std::filesystem::path(file.path).parent_path()); }

BumpPair FolderProbe::find_bump(const Location& textures_folder, std::string_view texture_name) {
  // This refers to the map's own slot, so filling it below is what lets later calls reuse the
  // descriptions. The key is the path as spelled: two spellings of one folder get an entry each.
  std::unique_ptr<bumpmap::TextureDescriptions>& known = descriptions_[textures_folder.path];
  if (known == nullptr) known = std::make_unique<bumpmap::TextureDescriptions>(textures_folder.path);
  return bump_pair_of(known->find_bump(texture_name),
                      [&](const std::string& name) { return found(bumpmap::path_below(textures_folder.path, name)); });
}

common::FileContents FolderProbe::read(const Location& file) { return common::read_file_contents(file.path.c_str()); }

}  // namespace assets
