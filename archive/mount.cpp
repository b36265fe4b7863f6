/*
 * Builds the table of virtual files of a mounted game and answers lookups and reads on it.
 * Mount::open reads and parses the fsgame text, then hands the lines to a Mounter, which walks
 * folders and archives and registers what it meets under case-folded keys. While it scans, index_
 * maps a key to a position in files_, so that a later copy can replace an earlier one in place. At
 * the end run() sorts files_ and builds by_key_; find() uses that map and list() relies on the
 * sorted order. read() follows an entry back to its archive or to its loose file.
 */
#include "archive/mount.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "common/cp1251.h"
#include "archive/entry_names.h"
#include "archive/packer.h"
#include "archive/volume_file.h"
#include "common/ascii_case.h"
#include "common/file_open.h"

namespace archive {

namespace {

namespace fs = std::filesystem;

std::string utf8_of(const fs::path& path) { return utf8_of_path(path); }

// Names the engine passes over in a listing (ignore_name): exactly
// Thumbs.db, .svn and .vs, and names that end in one of these and are
// longer than it by more than one character.
bool engine_ignores(std::string_view name) {
  if (name == "Thumbs.db" || name == ".svn" || name == ".vs") return true;
  // Unlike the three whole names above, the suffixes are compared without regard to case. The
  // length test keeps short names: "a.sln" has 5 characters, not more than 4 + 1, and stays
  // listed, while "ab.sln" has 6 and is passed over.
  constexpr std::string_view SUFFIXES[] = {"Thumbs.db", ".VC.db", ".VC.opendb", ".sln", ".pdb", ".ipdb", ".iobj"};
  for (std::string_view suffix : SUFFIXES) {
    if (name.size() > suffix.size() + 1 && common::ends_with_ignoring_case(name, suffix)) return true;
  }
  return false;
}

std::string with_backslashes(std::string text) {
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

}  // namespace

// "Textures/Act.dds" becomes "textures\act.dds". No '\' is added at the end, so a folder's key has
// one only if the name given here had it; find() and list() allow for that themselves.
std::string mount_key(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = c == '/' ? '\\' : common::ascii_lower(c);
  return key;
}

// The scan: one per Mount::open.
class Mounter {
 public:
  // Only references to the mount and the notes are held, so both must outlive the Mounter.
  Mounter(Mount& mount, std::vector<MountNote>& notes, fs::path left_out)
      : mount_(mount), notes_(notes), left_out_(std::move(left_out)) {}

  struct Folder {
    std::string name;  // below $fs_root$ (or a path of its own), '\' at the end unless empty
    fs::path disk;
  };

  void run(const FsParse& parse, const fs::path& root) {
    std::vector<std::pair<std::string, Folder>> aliases;
    // The root has an empty name, so names below it start directly with the first folder.
    aliases.push_back({"$fs_root$", Folder{"", root}});
    for (const FsLine& line : parse.lines) {
      Folder folder;
      // Only the line's root is folded here; the stored aliases are compared as they stand and
      // must already be in the form mount_key gives. The first match wins, so an alias defined
      // twice keeps its first folder for later lines.
      const auto earlier = std::find_if(aliases.begin(), aliases.end(),
                                        [&](const auto& a) { return a.first == mount_key(line.root); });
      if (earlier != aliases.end()) {
        folder = earlier->second;
      } else {
        // A folder path of its own: relative ones from $fs_root$.
        std::string text = line.root;
#if !defined(_WIN32)
        for (char& c : text)
          if (c == '\\') c = '/';
#endif
        const fs::path path = path_of_utf8(text);
        folder.disk = path.is_absolute() ? path : root / path;
        // The files of such a folder carry this whole path in their names, since there is no alias
        // to shorten it.
        folder.name = with_backslashes(line.root);
        if (!folder.name.empty() && folder.name.back() != '\\') folder.name.push_back('\\');
      }
      if (!line.add.empty()) {
        std::string add = line.add;
#if !defined(_WIN32)
        for (char& c : add)
          if (c == '\\') c = '/';
#endif
        folder.disk /= path_of_utf8(add);
        folder.name += with_backslashes(line.add);
      }
      // scan() joins names to this one with nothing between, so the separator has to be here
      // before it is called.
      if (!folder.name.empty() && folder.name.back() != '\\') folder.name.push_back('\\');
      // Scanned as soon as it is read, before the alias is known.
      scan(folder, line.recurse);
      aliases.push_back({line.alias, folder});
      // $fs_root$ itself is not put into this list, so alias_folder() finds it only if a line
      // defines it.
      mount_.aliases_.push_back({line.alias, folder.name});
    }
    // Sorting moves the entries, which makes the positions in index_ stale: nothing may be
    // registered after this, and by_key_ has to be filled from the sorted order. Keys are unique
    // by now, because registration replaces or skips a key it already knows.
    std::sort(mount_.files_.begin(), mount_.files_.end(),
              [](const MountedFile& a, const MountedFile& b) { return a.key < b.key; });
    mount_.by_key_.clear();
    for (std::size_t i = 0; i < mount_.files_.size(); ++i) mount_.by_key_[mount_.files_[i].key] = i;
  }

 private:
  // Works in two passes: the whole folder is listed first, then its items are registered. A
  // .xrignore can turn up at any place in the listing and must be known before the first item is
  // registered.
  void scan(const Folder& folder, bool recurse) {
    std::error_code ec;
    if (!fs::is_directory(folder.disk, ec)) return;  // a line's folder that is not there is no error
    if (is_left_out(folder.disk)) return;
    struct Item {
      std::string name;  // UTF-8
      fs::path path;
      bool is_folder;
      std::uint64_t size;
    };
    std::vector<Item> items;
    bool ignore_folder = false;
    fs::directory_iterator it(folder.disk, ec);
    if (ec) {
      note(MountNoteKind::FOLDER_UNREADABLE, utf8_of(folder.disk)).why = common::FileFailure::system(ec);
      return;
    }
    // A failed increment leaves the iterator at the end, so the loop may stop without reaching the
    // test inside it. That is why ec is looked at again after the loop; the items listed up to the
    // failure are still registered.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const std::string name = utf8_of(it->path().filename());
      // A separate error code, so that one item whose type cannot be told does not end the
      // listing.
      std::error_code type_ec;
      const bool is_folder = it->is_directory(type_ec);
      const bool is_file = !is_folder && it->is_regular_file(type_ec);
      // Has to come before the skip below, which would drop this name for its leading dot.
      if (name == ".xrignore" && is_file) ignore_folder = true;
      if (name.empty() || name.front() == '.' || engine_ignores(name) || (!is_folder && !is_file)) continue;
      items.push_back({name, it->path(), is_folder, is_file ? it->file_size(type_ec) : 0});
    }
    if (ec) note(MountNoteKind::FOLDER_UNREADABLE, utf8_of(folder.disk)).why = common::FileFailure::system(ec);
    if (ignore_folder) return;
    // The system lists a folder in no fixed order. As a later registration replaces an earlier
    // one, this sort decides which copy wins.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
    for (const Item& item : items) {
      if (item.is_folder) {
        if (is_left_out(item.path)) continue;
        const Folder inner{folder.name + item.name + "\\", item.path};
        // The folder is registered even when it is not descended into, or when a .xrignore inside
        // it then stops the scan.
        add_folder(inner.name);
        if (recurse) scan(inner, true);
      } else if (is_archive_name(item.name)) {
        mount_archive(item.path);
      } else {
        MountedFile file;
        file.name = folder.name + item.name;
        file.size = item.size;
        file.disk_path = utf8_of(item.path);
        add_file(std::move(file));
      }
    }
  }

  void mount_archive(const fs::path& path) {
    std::error_code ec;
    // Two routes to one archive, such as a link or a path with "..", give the same canonical path.
    // If that path cannot be had, the path as met is used instead.
    const std::string identity = utf8_of(fs::weakly_canonical(path, ec));
    // The identity is remembered before the archive is opened, so one that is refused is noted
    // once too, however many lines reach it.
    if (!mounted_.insert(ec ? utf8_of(path) : identity).second) return;  // mounted once
    const std::string shown = utf8_of(path);
    OpenedArchive opened = open_archive(path.string());
    if (!opened.ok()) {
      MountNote& unreadable = note(MountNoteKind::ARCHIVE_UNREADABLE, shown);
      unreadable.problem = opened.error;
      unreadable.why = opened.error.file;
      return;
    }
    Archive& archive = opened.archive;
    if (!archive.auto_load) {
      note(MountNoteKind::ARCHIVE_CLOSED, shown);
      return;
    }
    if (!archive.mount_folder) {
      note(MountNoteKind::ARCHIVE_NO_MOUNT, shown);
      return;
    }
    archive.path = shown;
    // The archive joins archives_ only after its records are registered, yet they already carry
    // its future index. Until then source_of() answers for that index with this path.
    mounting_ = shown;
    const std::size_t index = mount_.archives_.size();
    // Folder and record names are decoded to UTF-8 here, so that their keys can meet those of
    // loose files.
    const std::string folder = common::cp1251_to_utf8(*archive.mount_folder);
    for (std::size_t e = 0; e < archive.entries.size(); ++e) {
      const Entry& entry = archive.entries[e];
      const std::string name = folder + common::cp1251_to_utf8(entry.name);
      if (entry.folder()) {
        add_folder(name, index, e);
        continue;
      }
      MountedFile file;
      file.name = name;
      file.size = entry.size_real;
      file.archive = index;
      file.entry = e;
      add_file(std::move(file));
    }
    mount_.archives_.push_back(std::move(archive));
  }

  // A folder not yet there (one already there stays as it is).
  void add_folder(const std::string& name, std::optional<std::size_t> archive = std::nullopt, std::size_t entry = 0) {
    const std::string key = mount_key(name);
    // Unlike a file, a folder keeps its first registration. One first added as the parent of a
    // file has no archive, and a later folder record does not give it one.
    if (index_.count(key)) return;
    MountedFile folder;
    folder.name = name;
    folder.key = key;
    folder.folder = true;
    folder.archive = archive;
    folder.entry = entry;
    index_[key] = mount_.files_.size();
    mount_.files_.push_back(std::move(folder));
  }

  // Registers a file, replacing one of its name; its parent folders too.
  void add_file(MountedFile file) {
    // For "a\b\c.txt" this adds "a\" and then "a\b\".
    for (std::size_t slash = file.name.find('\\'); slash != std::string::npos; slash = file.name.find('\\', slash + 1))
      add_folder(file.name.substr(0, slash + 1));
    file.key = mount_key(file.name);
    const auto found = index_.find(file.key);
    if (found == index_.end()) {
      index_[file.key] = mount_.files_.size();
      mount_.files_.push_back(std::move(file));
      return;
    }
    MountedFile& old = mount_.files_[found->second];
    // Both names have the same key, so they can differ only in ASCII case or in the kind of
    // separator.
    if (!old.folder && old.name != file.name) {
      MountNote& differs = note(MountNoteKind::CASE_DIFFERS, source_of(file));
      differs.name = file.name;
      differs.other = old.name;
      differs.other_path = source_of(old);
    }
    // Replaced in its old position, which keeps index_ right. The note above must be filled before
    // this, since it reads the old name and source.
    old = std::move(file);
  }

  // The folder left out, however it is named (without the separator at
  // its end that the C runtime's stat refuses on Windows).
  bool is_left_out(fs::path folder) const {
    if (left_out_.empty()) return false;
    // A path such as "out/" has an empty last part; its parent path is "out".
    if (folder.has_relative_path() && folder.filename().empty()) folder = folder.parent_path();
    std::error_code ec;
    // Compares what the paths lead to, not their spelling. On an error the answer is false and the
    // folder is scanned.
    return fs::equivalent(folder, left_out_, ec);
  }

  // A note of this kind about `path`, added; its other fields are the caller's.
  MountNote& note(MountNoteKind kind, std::string path) {
    // The reference holds only until the next note is added, as the vector may then move its
    // elements.
    MountNote& added = notes_.emplace_back();
    added.kind = kind;
    added.path = std::move(path);
    return added;
  }

  // Where a file registered so far is: its archive's path (the archive
  // being mounted is the next of archives()), or the loose file's.
  std::string source_of(const MountedFile& file) const {
    if (!file.archive) return file.disk_path;
    return *file.archive < mount_.archives_.size() ? mount_.archives_[*file.archive].path : mounting_;
  }

  Mount& mount_;
  std::vector<MountNote>& notes_;
  const fs::path left_out_;
  std::string mounting_;  // the path of the archive whose records are being registered
  // Identities of the archives met so far, including those refused.
  std::set<std::string> mounted_;
  // Key to position in files_, valid only until run() sorts them.
  std::unordered_map<std::string, std::size_t> index_;
};

// On an error the mount stays null and `error` says which step failed. Notes do not count as
// failure: a mount may come with archives or folders left out.
Mount::Opened Mount::open(const std::string& fsgame, bool use_default, const std::string& left_out) {
  Opened opened;
  std::error_code ec;
  fs::path file = path_of_utf8(fsgame);
  if (fs::is_directory(file, ec)) file /= "fsgame.ltx";
  opened.path = utf8_of(file);
  std::string text;
  // A file that is there but cannot be read is an error even with use_default; the default text
  // stands in only for a missing one.
  if (fs::exists(file, ec)) {
    const common::FileContents contents = read_listed_file(file);
    if (contents.failure) {
      opened.error = MountError::FSGAME_UNREADABLE;
      opened.why = contents.failure;
      return opened;
    }
    text.assign(contents.bytes.begin(), contents.bytes.end());
  } else if (use_default) {
    text = std::string(DEFAULT_FSGAME);
  } else {
    opened.error = MountError::NO_FSGAME;
    return opened;
  }
  opened.parse = parse_fsgame(text);
  if (opened.parse.error != FsError::NONE) {
    opened.error = MountError::FSGAME_REFUSED;
    return opened;
  }
  auto mount = std::unique_ptr<Mount>(new Mount());
  // A bare "fsgame.ltx" has no parent path, so the current folder is the root.
  const fs::path root = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  mount->root_ = utf8_of(root);
  Mounter(*mount, opened.notes, left_out.empty() ? fs::path() : path_of_utf8(left_out)).run(opened.parse, root);
  opened.mount = std::move(mount);
  return opened;
}

const MountedFile* Mount::find(std::string_view name) const {
  std::string key = mount_key(name);
  auto found = by_key_.find(key);
  // The name is tried as given first, so a file comes before a folder of the same name. The
  // pointer returned leads into files_ and lives no longer than the mount.
  if (found == by_key_.end() && (key.empty() || key.back() != '\\')) found = by_key_.find(key + "\\");
  return found == by_key_.end() ? nullptr : &files_[found->second];
}

std::vector<const MountedFile*> Mount::list(std::string_view folder, bool recursive) const {
  std::string prefix = mount_key(folder);
  if (!prefix.empty() && prefix.back() != '\\') prefix.push_back('\\');
  std::vector<const MountedFile*> out;
  // In sorted order the keys with a common prefix lie together, so the loop can begin at the first
  // and stop at the first key without it. An empty prefix takes in the whole table.
  auto it = std::lower_bound(files_.begin(), files_.end(), prefix,
                             [](const MountedFile& f, const std::string& p) { return f.key < p; });
  for (; it != files_.end() && it->key.compare(0, prefix.size(), prefix) == 0; ++it) {
    if (it->key == prefix) continue;
    const std::string_view rest = std::string_view(it->key).substr(prefix.size());
    const std::size_t slash = rest.find('\\');
    // With the prefix "a\", the key "a\b\" leaves "b\", whose only slash is its last character,
    // and is kept; "a\b\c.txt" leaves "b\c.txt" and is dropped.
    if (!recursive && slash != std::string_view::npos && slash + 1 != rest.size()) continue;
    out.push_back(&*it);
  }
  return out;
}

std::optional<std::string> Mount::alias_folder(std::string_view alias) const {
  const std::string key = mount_key(alias);
  for (const auto& [name, folder] : aliases_)
    if (name == key) return folder;
  return std::nullopt;
}

// `file` must come from this mount, as its archive and entry numbers are indexes into archives_
// here. A folder reads as a success with no bytes.
MountReadResult Mount::read(const MountedFile& file, std::vector<std::uint8_t>* bytes) const {
  MountReadResult result;
  bytes->clear();
  if (file.folder) {
    result.ok = true;
    return result;
  }
  if (file.archive) {
    const Archive& archive = archives_[*file.archive];
    result.body = read_body(*archive.file, archive.entries[file.entry], bytes);
    result.ok = result.body.ok();
    return result;
  }
  common::FileContents contents = read_listed_file(path_of_utf8(file.disk_path));
  result.why = contents.failure;
  *bytes = std::move(contents.bytes);
  result.loose_unreadable = static_cast<bool>(result.why);
  result.ok = !result.loose_unreadable;
  return result;
}

std::string Mount::source_of(const MountedFile& file) const {
  if (!file.archive) return file.disk_path;
  const Archive& archive = archives_[*file.archive];
  // The entry's name is shown as the archive records it, without the mount folder in front.
  return archive.path + ": " + common::cp1251_to_utf8(archive.entries[file.entry].name);
}

}  // namespace archive
