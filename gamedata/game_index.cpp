/*
 * Holds the entries of a game folder in memory and answers path lookups from there, without going
 * back to the file system. list() walks the disk through list_folder() and examine(), while
 * of_store() takes entries ready made; both sort them by path and pass them one by one to add(),
 * which files each position under its exact path, its case-folded path and its parent. That
 * sorting must come first: the lookups rely on path order, both for which match wins and for the
 * binary search in files_below(). facts_now() and same_file() serve the comparison of recorded
 * facts with present ones.
 */
#include "gamedata/game_index.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

#include "common/ascii_case.h"
#include "common/file_open.h"

#if defined(_WIN32)
#include "common/file_open.h"
#include "common/windows_headers.h"
#else
#include <sys/stat.h>

#include <cerrno>
#endif

namespace gamedata {

namespace {

// A folder as the file system knows it, whatever path reached it.
struct FolderIdentity {
  // Both parts are needed, since a node number is unique only within its device. On Windows they
  // are the volume's serial number and the file index.
  std::uint64_t device = 0;
  std::uint64_t node = 0;
  auto operator<=>(const FolderIdentity&) const = default;
};

// The defaults describe something that is neither file, folder nor broken link, such as a socket:
// examine() returns them untouched for it.
struct Examined {
  EntryKind kind = EntryKind::OTHER;
  FileFacts facts;
  std::optional<FolderIdentity> identity;  // for a folder
  bool vanished = false;                   // gone since it was listed
};

#if defined(_WIN32)

// Windows: one handle, opened without access and following links, gives
// the kind, the size, the time in steps of 100 ns (the C runtime's stat
// gives whole seconds, too coarse to tell a file rewritten at once) and the
// identity.
struct HandleFacts {
  BY_HANDLE_FILE_INFORMATION info{};
  bool known = false;
};

HandleFacts facts_by_handle(const std::filesystem::path& path) {
  HandleFacts out;
  const std::wstring wide = common::wide_file_path(path.string().c_str());
  if (wide.empty()) return out;
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all. Without
  // FILE_FLAG_OPEN_REPARSE_POINT the handle is that of a link's target, and the full sharing keeps
  // this brief look from blocking other users of the file.
  HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return out;
  out.known = GetFileInformationByHandle(handle, &out.info) != 0;
  CloseHandle(handle);
  return out;
}

std::optional<FolderIdentity> identity_of(const std::filesystem::path& folder) {
  const HandleFacts facts = facts_by_handle(folder);
  if (!facts.known) return std::nullopt;
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined. High
  // 1 and low 2 give 4294967298. examine() builds the identity the same way, which the comparisons
  // in list_folder() need.
  return FolderIdentity{facts.info.dwVolumeSerialNumber,
                        (std::uint64_t{facts.info.nFileIndexHigh} << 32) | std::uint64_t{facts.info.nFileIndexLow}};
}

Examined examine(const std::filesystem::path& path) {
  Examined out;
  const HandleFacts facts = facts_by_handle(path);
  if (!facts.known) {
    // A link whose target is gone still has attributes of its own.
    const std::wstring wide = common::wide_file_path(path.string().c_str());
    // Asks about the path itself and not its target, so a link still answers when opening it has
    // failed.
    const DWORD attributes = wide.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      out.kind = EntryKind::DANGLING_LINK;
    else
      out.vanished = true;
    return out;
  }
  const BY_HANDLE_FILE_INFORMATION& info = facts.info;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    out.kind = EntryKind::FOLDER;
    out.identity = FolderIdentity{info.dwVolumeSerialNumber,
                                  (std::uint64_t{info.nFileIndexHigh} << 32) | std::uint64_t{info.nFileIndexLow}};
    return out;
  }
  // A device keeps the kind OTHER and has no facts.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) return out;
  out.kind = EntryKind::FILE;
  out.facts.size = (std::uint64_t{info.nFileSizeHigh} << 32) | std::uint64_t{info.nFileSizeLow};
  const std::uint64_t ticks =
      (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | std::uint64_t{info.ftLastWriteTime.dwLowDateTime};
  out.facts.modified_ns = static_cast<std::int64_t>(ticks) * 100;
  return out;
}

#else

// stat() follows links, so a folder and a link to it give the same identity. Nothing comes back
// for a path that cannot be examined.
std::optional<FolderIdentity> identity_of(const std::filesystem::path& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return std::nullopt;
  return FolderIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// One stat gives the kind, the facts and a folder's identity; a link that
// leads nowhere shows only to lstat.
Examined examine(const std::filesystem::path& path) {
  Examined out;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    struct stat link;
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      out.kind = EntryKind::DANGLING_LINK;
    else
      out.vanished = true;
    return out;
  }
  if (S_ISDIR(st.st_mode)) {
    out.kind = EntryKind::FOLDER;
    out.identity = FolderIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return out;
  }
  // Pipes, sockets and devices keep the kind OTHER.
  if (!S_ISREG(st.st_mode)) return out;
  out.kind = EntryKind::FILE;
  out.facts.size = static_cast<std::uint64_t>(st.st_size);
  // Seconds are widened to 64 bits before the multiplication: 5 s and 250 ns become 5000000250.
  out.facts.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return out;
}

#endif

// State shared by the whole recursion of list_folder(). The two vectors belong to the caller;
// `listed` holds the identity of each folder entered so far, the root included.
struct Walk {
  std::vector<IndexEntry>& entries;
  std::vector<GameIndex::UnlistedFolder>& unlisted;
  std::optional<FolderIdentity> left_out;
  std::set<FolderIdentity> listed;
  bool facts = true;
};

// What the listing itself tells of an entry, where it tells it: a regular
// file or a folder that is no link. Anything else is looked at.
std::optional<EntryKind> listed_kind(const std::filesystem::directory_entry& entry) {
  // The type the listing gave is kept in the entry: asked in this order,
  // neither question looks at the file again.
  std::error_code error;
  if (entry.is_symlink(error) || error) return std::nullopt;
  if (entry.is_regular_file(error) && !error) return EntryKind::FILE;
  // Folders end up here as well: they have to go through examine() for the identity that
  // list_folder() checks before entering them.
  return std::nullopt;
}

// Adds the entries of one folder and, by recursion, of those below it. `relative` is the folder's
// path from the root, "" for the root itself. A folder that cannot be opened is noted in
// `unlisted` and the walk goes on elsewhere.
void list_folder(Walk& walk, const std::filesystem::path& folder, const std::string& relative) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) {
    walk.unlisted.push_back({relative, common::FileFailure::system(error)});
    return;
  }
  std::vector<std::string> plain_files;  // known from the listing alone, without facts
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    // When facts are not wanted, a regular file is settled by the listing alone and costs no
    // further system call; everything else still needs examine().
    if (!walk.facts && listed_kind(*it) == EntryKind::FILE)
      plain_files.push_back(it->path().filename().string());
    else
      names.push_back(it->path().filename().string());
  }
  // A listing that breaks off keeps the names read up to then, and the folder is noted as well, so
  // its entries may be incomplete.
  if (error) walk.unlisted.push_back({relative, common::FileFailure::system(error)});
  for (std::string& name : plain_files) walk.entries.push_back({joined(relative, name), EntryKind::FILE, {}});
  // With links, the first path to reach a folder is the one it is listed under. Sorting makes that
  // the same on each run, whatever order the file system lists in: of "a" and a link "b" to it,
  // "a" gets the contents.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::filesystem::path path = folder / name;
    const Examined examined = examine(path);
    if (examined.vanished) continue;
    std::string entry_path = joined(relative, name);
    if (examined.kind == EntryKind::FOLDER) {
      // A folder seen before (through a link) is not listed twice, and the
      // folder left out is not listed at all.
      if (examined.identity && walk.left_out && *examined.identity == *walk.left_out) continue;
      // The identity goes in before the recursion, so a link back to a folder above ends here
      // instead of descending for ever.
      if (examined.identity && !walk.listed.insert(*examined.identity).second) continue;
      walk.entries.push_back({entry_path, EntryKind::FOLDER, {}});
      list_folder(walk, path, entry_path);
      continue;
    }
    // Broken links and other kinds become entries too, which is why the lookups check the kind
    // before they return a file.
    walk.entries.push_back({std::move(entry_path), examined.kind, examined.facts});
  }
}

// The components of a name as a lookup takes it: separated by "\" or "/",
// empty ones dropped; none at all when one is "." or "..", which name no
// entry.
std::optional<std::vector<std::string_view>> components_of(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Runs one past the end so that the last component is closed like the others: "a\b//c" gives a,
  // b, c. The parts are views into `name` and live no longer than it does.
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] != '\\' && name[i] != '/') continue;
    if (i > start) {
      const std::string_view part = name.substr(start, i - start);
      if (part == "." || part == "..") return std::nullopt;
      parts.push_back(part);
    }
    start = i + 1;
  }
  return parts;
}

}  // namespace

// Looks at the disk on each call, following links. A folder, a broken link or a missing file gives
// nothing.
std::optional<FileFacts> facts_now(const std::filesystem::path& path) {
  const Examined examined = examine(path);
  if (examined.vanished || examined.kind != EntryKind::FILE) return std::nullopt;
  return examined.facts;
}

// Folds ASCII letters alone and byte for byte, so the length stays the same and bytes outside
// ASCII must match exactly.
std::string folded(std::string_view relative) {
  std::string out(relative);
  for (char& c : out) c = common::ascii_lower(c);
  return out;
}

// "meshes/a/b" gives "meshes/a", and "meshes" gives "", the name of the root. The result is a view
// into the argument.
std::string_view parent_of(std::string_view relative) {
  const std::size_t slash = relative.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : relative.substr(0, slash);
}

// Puts no slash next to an empty part: joined("", "meshes") is "meshes", so paths in the index
// never start with one through the root.
std::string joined(std::string_view folder, std::string_view name) {
  std::string out;
  out.reserve(folder.size() + 1 + name.size());
  out += folder;
  if (!folder.empty() && !name.empty()) out += '/';
  out += name;
  return out;
}

GameIndex GameIndex::list(const std::filesystem::path& root, const std::filesystem::path& left_out, Facts facts) {
  GameIndex index;
  index.root_ = root;
  std::vector<IndexEntry> entries;
  // An empty `left_out`, or one that does not exist yet, has no identity, and then nothing is
  // skipped.
  Walk walk{entries, index.unlisted_, left_out.empty() ? std::nullopt : identity_of(left_out), {},
            facts == Facts::WITH};
  // The root is not reached through a parent's listing, so it is entered here by hand; otherwise a
  // link to it from below would list everything a second time.
  if (const std::optional<FolderIdentity> root_identity = identity_of(root)) walk.listed.insert(*root_identity);
  list_folder(walk, root, "");
  // The walk's order is not path order: it yields "a", "a/x", "a.b", whereas by bytes "a.b" comes
  // before "a/x", as "." is below "/".
  std::sort(entries.begin(), entries.end(),
            [](const IndexEntry& a, const IndexEntry& b) { return a.path < b.path; });
  index.entries_.reserve(entries.size());
  for (IndexEntry& entry : entries) index.add(std::move(entry));
  return index;
}

GameIndex GameIndex::of_store(const std::filesystem::path& root, std::vector<IndexEntry> entries,
                              std::shared_ptr<const FileStore> store) {
  GameIndex index;
  index.root_ = root;
  index.store_ = std::move(store);
  std::sort(entries.begin(), entries.end(),
            [](const IndexEntry& a, const IndexEntry& b) { return a.path < b.path; });
  index.entries_.reserve(entries.size());
  for (IndexEntry& entry : entries) index.add(std::move(entry));
  return index;
}

// With a store the bytes come from it and the root path is not used for reading; otherwise the
// file is read from disk under the root.
common::FileContents GameIndex::read(std::string_view relative) const {
  if (store_ != nullptr) return store_->read(relative);
  return common::read_file_contents(full_path(relative).string().c_str());
}

std::string GameIndex::shown(std::string_view relative) const {
  if (store_ != nullptr) return store_->shown(relative);
  return full_path(relative).string();
}

// Decides whether a recorded file still counts as unchanged. Where both sides have a CRC, size,
// stored size and CRC settle it, so an entry whose offset moved from 2048 to 4096 in a rebuilt
// volume is still the same. Loose files, and archived ones without a CRC, must agree in all their
// facts.
bool same_file(const FileFacts& recorded, const FileFacts& now) {
  if (recorded.archived.has_value() != now.archived.has_value()) return false;
  if (!recorded.archived) return recorded == now;
  const ArchivedFacts& was = *recorded.archived;
  const ArchivedFacts& is = *now.archived;
  if (!was.crc || !is.crc) return recorded == now;
  return recorded.size == now.size && was.stored == is.stored && was.crc == is.crc;
}

void GameIndex::add(IndexEntry entry) {
  // The position is taken before the push_back and the path is used before the entry is moved
  // away. Positions rather than pointers are stored, because they survive the vector's growth.
  const auto at = static_cast<std::uint32_t>(entries_.size());
  by_path_.emplace(entry.path, at);
  by_folded_path_[folded(entry.path)].push_back(at);
  children_[std::string(parent_of(entry.path))].push_back(at);
  entries_.push_back(std::move(entry));
}

std::filesystem::path GameIndex::full_path(std::string_view relative) const {
  // The root is returned as it is, since appending an empty path would add a trailing separator.
  return relative.empty() ? root_ : root_ / std::filesystem::path(std::string(relative));
}

const IndexEntry* GameIndex::exact(std::string_view relative) const {
  const auto found = by_path_.find(relative);
  return found == by_path_.end() ? nullptr : &entries_[found->second];
}

// Finds entries that match `name` without regard to case, below a folder whose own spelling must
// match. For "meshes" and "Armor\Body.nif" the key is "meshes/armor/body.nif";
// "meshes/ARMOR/body.nif" is a match, "Meshes/armor/body.nif" has the same key but is dropped.
// Matches come in path order and may be of different kinds.
std::vector<const IndexEntry*> GameIndex::folded_matches(std::string_view folder, std::string_view name) const {
  std::vector<const IndexEntry*> matches;
  const std::optional<std::vector<std::string_view>> parts = components_of(name);
  if (!parts || parts->empty()) return matches;
  std::string key = folded(folder);
  for (std::string_view part : *parts) {
    if (!key.empty()) key += '/';
    key += folded(part);
  }
  const auto found = by_folded_path_.find(key);
  if (found == by_folded_path_.end()) return matches;
  // The folder itself is as given: only what lies below it, spelled as it is.
  for (std::uint32_t at : found->second) {
    const IndexEntry& entry = entries_[at];
    if (folder.empty() || (entry.path.size() > folder.size() && entry.path.compare(0, folder.size(), folder) == 0 &&
                           entry.path[folder.size()] == '/'))
      matches.push_back(&entry);
  }
  return matches;
}

// Picks one among the spellings of a name, for entries of the wanted kind. The leftmost component
// that differs decides: asked for "Armor/body.nif", it takes "Armor/Body.nif" over
// "armor/body.nif", although the latter has the file name right.
const IndexEntry* GameIndex::resolve_nearest(std::string_view folder, std::string_view name, EntryKind wanted) const {
  const std::optional<std::vector<std::string_view>> parts = components_of(name);
  if (!parts) return nullptr;
  const IndexEntry* best = nullptr;
  std::vector<std::string_view> best_parts;
  for (const IndexEntry* entry : folded_matches(folder, name)) {
    if (entry->kind != wanted) continue;
    const std::string_view below = std::string_view(entry->path).substr(folder.empty() ? 0 : folder.size() + 1);
    const std::optional<std::vector<std::string_view>> entry_parts = components_of(below);
    // Equal counts make the indexing by `i` below valid for all three lists.
    if (!entry_parts || entry_parts->size() != parts->size()) continue;
    if (best != nullptr) {
      // Component by component: spelled as asked for first, then by name.
      bool better = false;
      for (std::size_t i = 0; i < parts->size(); ++i) {
        const bool exact = (*entry_parts)[i] == (*parts)[i];
        const bool best_exact = best_parts[i] == (*parts)[i];
        if (exact != best_exact) {
          better = exact;
          break;
        }
        if ((*entry_parts)[i] != best_parts[i]) {
          better = (*entry_parts)[i] < best_parts[i];
          break;
        }
      }
      if (!better) continue;
    }
    best = entry;
    // These views point into the path of an entry held by the index, not into a local, so they
    // stay good in later rounds.
    best_parts = *entry_parts;
  }
  return best;
}

// Unlike resolve_nearest(), gives no preference to the spelling asked for: with "Body.dds" and
// "body.dds" present, "body.dds" finds "Body.dds", as capitals sort first.
const IndexEntry* GameIndex::resolve_first(std::string_view folder, std::string_view name) const {
  for (const IndexEntry* entry : folded_matches(folder, name))
    if (entry->kind == EntryKind::FILE) return entry;  // matches come in the order of their paths
  return nullptr;
}

std::vector<const IndexEntry*> GameIndex::files_with_extension(std::string_view folder,
                                                               std::string_view extension) const {
  std::vector<const IndexEntry*> files;
  // Covers the folder's direct children, not what lies deeper, and the folder must be spelled
  // exactly as in the index; "" stands for the root.
  const auto children = children_.find(folder);
  if (children == children_.end()) return files;
  for (std::uint32_t at : children->second) {
    const IndexEntry& entry = entries_[at];
    if (entry.kind == EntryKind::FILE && common::ends_with_ignoring_case(entry.path, extension))
      files.push_back(&entry);
  }
  return files;
}

std::vector<const IndexEntry*> GameIndex::files_below(std::string_view folder) const {
  std::vector<const IndexEntry*> files;
  // The slash keeps "meshes2/a" out when "meshes" is asked for. In sorted order the paths with
  // this prefix stand together, so the scan starts at the first and stops at the first without it;
  // an empty prefix takes in the whole index.
  const std::string prefix = folder.empty() ? std::string() : std::string(folder) + "/";
  auto it = std::lower_bound(entries_.begin(), entries_.end(), prefix,
                             [](const IndexEntry& entry, const std::string& p) { return entry.path < p; });
  for (; it != entries_.end() && it->path.compare(0, prefix.size(), prefix) == 0; ++it)
    if (it->kind == EntryKind::FILE) files.push_back(&*it);
  return files;
}

}  // namespace gamedata
