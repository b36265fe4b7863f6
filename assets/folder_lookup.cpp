/*
 * Turns a name written with either slash into a path that exists on disk, whatever the case of its
 * parts. The name is split into components, and a recursive search goes down one folder level for
 * each, coming back to try the next spelling when a branch ends without a match. The upward
 * searches repeat that whole walk from the start folder and then from its parents, up to the root.
 * Nothing is cached, so a repeated question lists the folders again, and a folder that cannot be
 * opened counts as having no entries.
 */
#include "assets/folder_lookup.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace assets {

namespace {

using common::equal_ignoring_case;

// Empty components are dropped, so leading, doubled and trailing separators have no effect:
// "/a//b/" gives "a" and "b", and separators alone give an empty list.
std::vector<std::string> components(std::string_view relative) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : relative) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(std::move(part));
      // A moved-from string has an unspecified value, so it is cleared before the next component
      // is gathered.
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

enum class Want { FILE, FOLDER };

// With an error_code these tests do not throw: a path that is missing or cannot be examined
// answers false. Both follow symbolic links.
bool is(const std::filesystem::path& path, Want want) {
  std::error_code error;
  return want == Want::FILE ? std::filesystem::is_regular_file(path, error)
                            : std::filesystem::is_directory(path, error);
}

// The entries of `folder` named `name` in any case: the exact name first,
// then the others in name order.
std::vector<std::filesystem::path> entries_ignoring_case(const std::filesystem::path& folder, const std::string& name,
                                                         Want want) {
  std::vector<std::filesystem::path> matches;
  // The dot names match nothing, so "..\a.dds" fails at its first component instead of stepping to
  // the parent folder.
  if (name == "." || name == "..") return matches;
  std::filesystem::path exact = folder / name;
  // On a file system that ignores case this succeeds even when the stored spelling differs; the
  // loop below then adds the stored spelling as a second match.
  const bool exact_found = is(exact, want);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string entry_name = entry.path().filename().string();
    if (entry_name != name && equal_ignoring_case(entry_name, name) && is(entry.path(), want))
      matches.push_back(entry.path());
  }
  // Directory order is unspecified, so sorting settles which spelling is tried first. The exact
  // name goes in afterwards, or the sort would move it.
  std::sort(matches.begin(), matches.end());
  if (exact_found) matches.insert(matches.begin(), exact);
  return matches;
}

// The path under `folder` whose components match parts[from...]; where a
// folder holds several names that differ only in case, each is tried.
std::optional<std::filesystem::path> find_parts(const std::filesystem::path& folder,
                                                const std::vector<std::string>& parts, std::size_t from, Want want) {
  // Components before the last must be folders: for "a\b\c.dds" the calls with from 0 and 1 look
  // for folders, and the one with from 2 for the file.
  const bool last = from + 1 == parts.size();
  for (const std::filesystem::path& entry : entries_ignoring_case(folder, parts[from], last ? want : Want::FOLDER)) {
    if (last) return entry;
    // A miss below this entry goes on to the next spelling: with folders Act and act, a file held
    // only in act is still found.
    if (std::optional<std::filesystem::path> found = find_parts(entry, parts, from + 1, want)) return found;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> find_under(const std::filesystem::path& folder, std::string_view relative,
                                                Want want) {
  const std::vector<std::string> parts = components(relative);
  // find_parts reads parts[from] unchecked, so an empty list must stop here.
  if (parts.empty()) return std::nullopt;
  return find_parts(folder, parts, 0, want);
}

std::optional<std::filesystem::path> find_above(const std::filesystem::path& start, std::string_view relative,
                                                Want want) {
  std::error_code error;
  // A relative start such as "models" has an empty parent, so the climb would end after one folder
  // if it were not made absolute.
  std::filesystem::path folder = std::filesystem::absolute(start, error);
  if (error) folder = start;
  for (;;) {
    if (std::optional<std::filesystem::path> found = find_under(folder, relative, want)) return found;
    std::filesystem::path parent = folder.parent_path();
    // The parent of a root is the root itself, which ends the climb.
    if (parent == folder || parent.empty()) return std::nullopt;
    folder = parent;
  }
}

}  // namespace

std::optional<std::filesystem::path> find_ignoring_case(const std::filesystem::path& folder,
                                                        std::string_view relative) {
  return find_under(folder, relative, Want::FILE);
}

std::optional<std::filesystem::path> find_in_folder_or_above(const std::filesystem::path& start,
                                                             std::string_view relative) {
  return find_above(start, relative, Want::FILE);
}

std::optional<std::filesystem::path> find_folder_in_folder_or_above(const std::filesystem::path& start,
                                                                    std::string_view relative) {
  return find_above(start, relative, Want::FOLDER);
}

// The extension is compared as the end of the name, so it is given with its dot, as ".omf". A
// folder that cannot be opened gives an empty list, just as one without matches does.
std::vector<std::filesystem::path> files_with_extension(const std::filesystem::path& folder,
                                                        std::string_view extension) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (common::ends_with_ignoring_case(name, extension) && is(entry.path(), Want::FILE)) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace assets
