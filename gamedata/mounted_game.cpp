#include "gamedata/mounted_game.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include "archive/entry_names.h"
#include "archive/volume_file.h"

namespace gamedata {

namespace fs = std::filesystem;

std::optional<fs::path> fsgame_of(const fs::path& game) {
  std::error_code ec;
  if (fs::is_directory(game, ec)) {
    const fs::path file = game / "fsgame.ltx";
    if (fs::exists(fs::symlink_status(file, ec))) return file;
    return std::nullopt;
  }
  if (game.filename() == "fsgame.ltx" && fs::exists(game, ec)) return game;
  return std::nullopt;
}

std::string MountedFiles::below_root(const std::string& path) const {
  const fs::path full = archive::path_of_utf8(path);
  const fs::path relative = full.lexically_relative(root_);
  const bool inside = !relative.empty() && *relative.begin() != fs::path("..");
  const std::u8string text = (inside ? relative : full).generic_u8string();
  const std::string utf8(text.begin(), text.end());
  // As this system's file calls spell it, as the listing's own paths are.
  return archive::native_path(utf8).value_or(utf8);
}

common::FileContents MountedFiles::read(std::string_view relative) const {
  common::FileContents contents;
  const auto found = by_path_.find(std::string(relative));
  if (found == by_path_.end()) {
    contents.failure = common::FileFailure::system(ENOENT);
    return contents;
  }
  const archive::MountedFile& file = *found->second;
  if (file.folder) {
    contents.failure = common::FileFailure::of(common::FileFailure::Kind::FOLDER);
    return contents;
  }
  if (!file.archive) return archive::read_listed_file(archive::path_of_utf8(file.disk_path));
  // The entry is there: what fails, fails while it is read.
  contents.opened = true;
  const archive::MountReadResult result = mount_->read(file, &contents.bytes);
  contents.size = file.size;
  if (result.ok) return contents;
  contents.bytes.clear();
  switch (result.body.error) {
    case archive::BodyError::READ_FAILED:
      contents.failure = result.body.file ? result.body.file : common::FileFailure::system(EIO);
      break;
    case archive::BodyError::OUT_OF_MEMORY: contents.failure = common::FileFailure::of(common::FileFailure::Kind::TOO_LARGE); break;
    default:
      contents.failure.kind = common::FileFailure::Kind::ARCHIVED_ENTRY;
      contents.failure.error_number = static_cast<int>(result.body.error);
      contents.failure.value = result.body.value;
      contents.failure.limit = result.body.limit;
  }
  return contents;
}

std::string MountedFiles::shown(std::string_view relative) const {
  const auto found = by_path_.find(std::string(relative));
  if (found == by_path_.end()) return std::string(relative);
  return mount_->source_of(*found->second);
}

std::optional<Origin> MountedFiles::origin(std::string_view relative) const {
  const auto found = by_path_.find(std::string(relative));
  if (found == by_path_.end() || found->second->folder) return std::nullopt;
  const archive::MountedFile& file = *found->second;
  if (file.archive) return Origin{true, below_root(mount_->archives()[*file.archive].path)};
  return Origin{false, below_root(file.disk_path)};
}

MountedGame MountedGame::mount(const fs::path& fsgame, const fs::path& left_out) {
  MountedGame game;
  game.fsgame = fsgame.string();
  archive::Mount::Opened opened =
      archive::Mount::open(archive::utf8_of_path(fsgame), false, left_out.empty() ? std::string() : archive::utf8_of_path(left_out));
  game.error = opened.error;
  game.why = opened.why;
  game.parse = std::move(opened.parse);
  if (opened.error != archive::MountError::NONE) return game;
  game.notes = std::move(opened.notes);
  game.root = archive::path_of_utf8(opened.mount->root());
  // Where the archives of the three games mount their files when the file
  // names no $game_data$.
  const std::string data = opened.mount->alias_folder("$game_data$").value_or("gamedata\\");
  // Without its separator at the end, which the C runtime's stat refuses
  // on Windows.
  std::string data_on_disk = data;
  while (!data_on_disk.empty() && (data_on_disk.back() == '\\' || data_on_disk.back() == '/')) data_on_disk.pop_back();
#if !defined(_WIN32)
  for (char& c : data_on_disk)
    if (c == '\\') c = '/';
#endif
  game.data_folder = game.root / archive::path_of_utf8(data_on_disk);
  auto files = std::make_shared<MountedFiles>(std::move(opened.mount), game.root);
  const archive::Mount& mount = files->mount();

  // Each folder keeps the spelling that registered it first, each file its
  // winner's; a file below a folder is listed below that folder as it is
  // spelled. Keys come in order, each folder before what it holds.
  std::unordered_map<std::string, std::string> folder_paths;  // key (with its '\') -> the folder's path in the listing
  folder_paths[archive::mount_key(data)] = "";
  std::vector<IndexEntry> entries;
  for (const archive::MountedFile* file : mount.list(data, true)) {
    std::string_view key = file->key;
    std::string_view name = file->name;
    if (file->folder) {
      key.remove_suffix(1);
      name.remove_suffix(1);
    }
    const std::size_t slash = key.rfind('\\');
    const auto parent = folder_paths.find(std::string(key.substr(0, slash + 1)));
    if (parent == folder_paths.end()) continue;  // below a folder left out
    std::string path = parent->second;
    if (!path.empty()) path += '/';
    path += name.substr(slash + 1);
    const std::optional<std::string> native = archive::native_path(path);
    if (!native) {
      game.unnamed.push_back(path);
      continue;
    }
    IndexEntry entry;
    entry.path = *native;
    if (file->folder) {
      entry.kind = EntryKind::FOLDER;
      folder_paths[file->key] = path;
    } else if (file->archive) {
      const archive::Archive& volume = mount.archives()[*file->archive];
      const archive::Entry& record = volume.entries[file->entry];
      entry.facts.size = record.size_real;
      entry.facts.modified_ns = volume.file->modified_ns();
      ArchivedFacts archived;
      archived.volume = files->below_root(volume.path);
      archived.volume_size = volume.file->size();
      archived.volume_device = volume.file->identity().device;
      archived.volume_node = volume.file->identity().node;
      archived.offset = record.offset;
      archived.stored = record.size_stored;
      if (record.has_crc) archived.crc = record.crc;
      entry.facts.archived = std::move(archived);
      ++game.archived_files;
    } else {
      // A loose file, with the facts a listing of its folder gives; one
      // gone since the mount is not there.
      const std::optional<FileFacts> facts = facts_now(archive::path_of_utf8(file->disk_path));
      if (!facts) continue;
      entry.facts = *facts;
      ++game.loose_files;
    }
    files->by_path_.emplace(entry.path, file);
    entries.push_back(std::move(entry));
  }
  game.index = GameIndex::of_store(game.data_folder, std::move(entries), files);
  game.files = std::move(files);
  return game;
}

}  // namespace gamedata
