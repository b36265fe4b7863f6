/*
 * Answers questions about files and folders from the index and records each question with its
 * answer in the caller's Lookups. A recorded question can be put again later through answer_now,
 * which makes the same index calls and returns text in the same form, so that old and new answers
 * compare as strings. Texture descriptions are built per folder on first use, under a mutex, and
 * then shared. The finder, the reader and the shared descriptions hold references to the index,
 * which must outlive them.
 */
#include "gamedata/index_finder.h"

#include <algorithm>

#include "common/file_open.h"

namespace gamedata {

namespace {

// One path a line with no newline at the end; no files give "", the same as a question without an
// answer. The order of the files is part of the answer, so a reordered listing counts as a
// different one.
std::string listing_answer(const std::vector<const IndexEntry*>& files) {
  std::string answer;
  for (const IndexEntry* file : files) {
    if (!answer.empty()) answer += '\n';
    answer += file->path;
  }
  return answer;
}

std::string path_or_none(const IndexEntry* entry) { return entry != nullptr ? entry->path : std::string(); }

// `name` under `folder`, then each folder above it up to the root.
const IndexEntry* nearest(const GameIndex& index, std::string folder, std::string_view name, EntryKind wanted) {
  for (;;) {
    if (const IndexEntry* found = index.resolve_nearest(folder, name, wanted)) return found;
    // Tested after the lookup, so the root itself, whose path is "", is still searched before
    // giving up.
    if (folder.empty()) return nullptr;
    folder = std::string(parent_of(folder));
  }
}

}  // namespace

// Uses the rule, folder and name of the lookup and ignores its stored answer, which is left for
// the caller to compare.
std::string answer_now(const GameIndex& index, const Lookup& lookup) {
  switch (lookup.rule) {
    case Lookup::Rule::NEAREST_FILE:
      return path_or_none(nearest(index, lookup.folder, lookup.name, EntryKind::FILE));
    case Lookup::Rule::NEAREST_FOLDER:
      return path_or_none(nearest(index, lookup.folder, lookup.name, EntryKind::FOLDER));
    case Lookup::Rule::FIRST_FILE:
      return path_or_none(index.resolve_first(lookup.folder, lookup.name));
    case Lookup::Rule::EXACT_FILE: {
      const IndexEntry* entry = index.exact(joined(lookup.folder, lookup.name));
      // The index holds folders too, so an entry of that kind counts as not found.
      return entry != nullptr && entry->kind == EntryKind::FILE ? entry->path : std::string();
    }
    case Lookup::Rule::LISTING:
      return listing_answer(index.files_with_extension(lookup.folder, lookup.name));
  }
  return {};
}

void Lookups::add_read(std::string path) {
  if (std::find(read.begin(), read.end(), path) == read.end()) read.push_back(std::move(path));
}

void Lookups::add_asked(Lookup lookup) {
  // Equality includes the answer, so the same question is dropped only when it was also answered
  // the same way.
  if (std::find(asked.begin(), asked.end(), lookup) == asked.end()) asked.push_back(std::move(lookup));
}

const bumpmap::TextureDescriptions& SharedDescriptions::of(const std::string& textures_folder) {
  // Held while the descriptions are built, so two threads asking for one folder do not build them
  // twice. The reference returned stays good after the unlock, because an entry once made is not
  // replaced or erased here.
  const std::lock_guard<std::mutex> lock(mutex_);
  std::unique_ptr<bumpmap::TextureDescriptions>& made = made_[textures_folder];
  if (made == nullptr) {
    // The listing names each file below the folder; reading one is reading
    // it in the game folder.
    const std::size_t prefix = textures_folder.empty() ? 0 : textures_folder.size() + 1;
    std::vector<std::string> files;
    // Cuts the folder and its slash: for "textures" the prefix is 8 + 1 = 9, and "textures/a.dds"
    // becomes "a.dds".
    for (const IndexEntry* file : index_.files_below(textures_folder)) files.push_back(file->path.substr(prefix));
    // The callback owns its copies of the reader and the folder name, since it is stored beyond
    // this call. It puts the folder back before the name, and turns a failed read into nullopt.
    made = std::make_unique<bumpmap::TextureDescriptions>(
        files, [reader = GameFolderReader(index_),
                textures_folder](const std::string& name) mutable -> std::optional<std::vector<std::uint8_t>> {
          common::FileContents contents = reader.read(reader.location(joined(textures_folder, name)));
          if (contents.failure) return std::nullopt;
          return std::move(contents.bytes);
        });
  }
  return *made;
}

assets::Location GameFolderReader::location(std::string_view relative) const {
  assets::Location location;
  location.path = std::string(relative);
  location.shown = index_.shown(relative);
  const std::size_t slash = relative.rfind('/');
  location.name = std::string(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
  location.identity = location.path;
  // A path that is not in the listing still gets a Location, with size and time left at their
  // defaults.
  if (const IndexEntry* entry = index_.exact(relative)) {
    location.size = entry->facts.size;
    location.modified_ns = entry->facts.modified_ns;
  }
  return location;
}

common::FileContents GameFolderReader::read(const assets::Location& file) { return index_.read(file.path); }

std::optional<assets::Location> IndexFinder::find_nearest(const assets::Location& start, std::string_view relative,
                                                          Lookup::Rule rule) {
  const EntryKind wanted = rule == Lookup::Rule::NEAREST_FOLDER ? EntryKind::FOLDER : EntryKind::FILE;
  const IndexEntry* found = nearest(index_, start.path, relative, wanted);
  // Recorded before the test for null, so that a miss is remembered as well: a file added later
  // can change the answer.
  lookups_.add_asked({rule, start.path, std::string(relative), path_or_none(found)});
  if (found == nullptr) return std::nullopt;
  if (wanted == EntryKind::FILE) lookups_.add_read(found->path);
  return location(found->path);
}

std::optional<assets::Location> IndexFinder::find_file(const assets::Location& start, std::string_view relative) {
  return find_nearest(start, relative, Lookup::Rule::NEAREST_FILE);
}

std::optional<assets::Location> IndexFinder::find_folder(const assets::Location& start, std::string_view relative) {
  return find_nearest(start, relative, Lookup::Rule::NEAREST_FOLDER);
}

std::vector<assets::Location> IndexFinder::files_with_extension(const assets::Location& folder,
                                                                std::string_view extension) {
  const std::vector<const IndexEntry*> files = index_.files_with_extension(folder.path, extension);
  lookups_.add_asked({Lookup::Rule::LISTING, folder.path, std::string(extension), listing_answer(files)});
  std::vector<assets::Location> locations;
  for (const IndexEntry* file : files) {
    // Each listed file counts as read from here on, whether or not the caller goes on to open it.
    lookups_.add_read(file->path);
    locations.push_back(location(file->path));
  }
  return locations;
}

assets::Location IndexFinder::folder_of(const assets::Location& found) { return location(parent_of(found.path)); }

assets::BumpPair IndexFinder::find_bump(const assets::Location& textures_folder, std::string_view texture_name) {
  const std::string& folder = textures_folder.path;
  const bumpmap::BumpLookup lookup = descriptions_.of(folder).find_bump(texture_name);
  // What the descriptions consulted: textures.ltx, the texture's .thm, the
  // pair's two files.
  const auto note = [&](Lookup::Rule rule, std::string name, const std::string& found) {
    // `found` is relative to the textures folder; joining makes it a path below the game folder,
    // the form answer_now returns.
    const std::string answer = found.empty() ? std::string() : joined(folder, found);
    lookups_.add_asked({rule, folder, std::move(name), answer});
    if (!answer.empty()) lookups_.add_read(answer);
  };
  const IndexEntry* ltx = index_.exact(joined(folder, bumpmap::TEXTURES_LTX));
  note(Lookup::Rule::EXACT_FILE, std::string(bumpmap::TEXTURES_LTX),
       ltx != nullptr && ltx->kind == EntryKind::FILE ? std::string(bumpmap::TEXTURES_LTX) : std::string());
  const std::string key = bumpmap::texture_key(texture_name);
  note(Lookup::Rule::FIRST_FILE, key + ".thm", lookup.thm_file);
  if (!lookup.bump_name.empty()) {
    const std::string bump_key = bumpmap::texture_key(lookup.bump_name);
    note(Lookup::Rule::FIRST_FILE, bump_key + ".dds", lookup.bump_file);
    // The second file is noted only once the first is found: for the key "a", "a.dds" and then
    // "a#.dds".
    if (!lookup.bump_file.empty()) note(Lookup::Rule::FIRST_FILE, bump_key + "#.dds", lookup.correction_file);
  }
  return assets::bump_pair_of(lookup, [&](const std::string& name) { return location(joined(folder, name)); });
}

}  // namespace gamedata
