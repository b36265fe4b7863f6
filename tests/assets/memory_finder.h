#pragma once
// A finder built in code: files held in memory, each a path below its root
// ("meshes/props/model.ogf") with its bytes, and nothing on disk. It
// answers as the finders on disk do (names in any case, a name under a
// folder or the nearest folder above it, the first of several names that
// differ only in case), and keeps every file it was asked to read, so that
// a test sees exactly what the step of finding read.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/finder.h"
#include "bumpmap/texture_descriptions.h"
#include "common/ascii_case.h"

class MemoryFinder final : public assets::Finder {
 public:
  // A file and its bytes; one added later under a name that differs only
  // in case comes after the first.
  void add(const std::string& path, std::vector<std::uint8_t> bytes) { files_[path] = std::move(bytes); }
  void add(const std::string& path, std::string_view text) {
    add(path, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  // A file that is listed, but whose reading fails as `contents` says.
  void refuse(const std::string& path, common::FileContents contents) {
    files_[path];
    refused_[path] = std::move(contents);
  }

  assets::Location location(const std::string& path) const {
    assets::Location location;
    location.path = path;
    location.shown = "memory:" + path;
    location.name = path.substr(path.rfind('/') + 1);
    location.identity = path;
    return location;
  }

  std::optional<assets::Location> find_file(const assets::Location& start, std::string_view relative) override {
    return nearest(start.path, relative, false);
  }
  std::optional<assets::Location> find_folder(const assets::Location& start, std::string_view relative) override {
    return nearest(start.path, relative, true);
  }
  std::vector<assets::Location> files_with_extension(const assets::Location& folder,
                                                     std::string_view extension) override {
    std::vector<assets::Location> found;
    for (const auto& [path, bytes] : files_)
      if (parent(path) == folder.path && common::ends_with_ignoring_case(path, extension))
        found.push_back(location(path));
    return found;
  }
  assets::Location folder_of(const assets::Location& found) override { return location(parent(found.path)); }
  assets::BumpPair find_bump(const assets::Location& textures_folder, std::string_view texture_name) override {
    std::unique_ptr<bumpmap::TextureDescriptions>& made = descriptions_[textures_folder.path];
    const std::string prefix = textures_folder.path.empty() ? "" : textures_folder.path + "/";
    if (made == nullptr) {
      std::vector<std::string> names;
      for (const auto& [path, bytes] : files_)
        if (path.rfind(prefix, 0) == 0) names.push_back(path.substr(prefix.size()));
      made = std::make_unique<bumpmap::TextureDescriptions>(
          names, [this, prefix](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
            common::FileContents contents = read(location(prefix + name));
            if (contents.failure) return std::nullopt;
            return contents.bytes;
          });
    }
    return assets::bump_pair_of(made->find_bump(texture_name),
                                [&](const std::string& name) { return location(prefix + name); });
  }
  common::FileContents read(const assets::Location& file) override {
    reads.push_back(file.path);
    common::FileContents contents;
    if (const auto refused = refused_.find(file.path); refused != refused_.end()) return refused->second;
    const auto found = files_.find(file.path);
    if (found == files_.end()) {
      contents.failure = common::FileFailure::system(ENOENT);
      return contents;
    }
    contents.opened = true;
    contents.bytes = found->second;
    contents.size = contents.bytes.size();
    return contents;
  }

  // Every file read, in order.
  std::vector<std::string> reads;

 private:
  static std::string parent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
  }
  static std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
  }
  // `relative` under `folder` or the nearest folder above it: the path
  // spelled as asked for first, else the first that matches in any case.
  std::optional<assets::Location> nearest(std::string folder, std::string_view relative, bool want_folder) const {
    std::string wanted;
    for (char c : relative) wanted += c == '\\' ? '/' : c;
    for (;;) {
      const std::string path = joined(folder, wanted);
      std::optional<std::string> match;
      for (const auto& [file, bytes] : files_) {
        const std::string candidate = want_folder ? folder_at(file, path.size()) : file;
        if (candidate.size() != path.size() || !common::equal_ignoring_case(candidate, path)) continue;
        if (candidate == path) {
          match = candidate;
          break;
        }
        if (!match) match = candidate;
      }
      if (match) return location(*match);
      if (folder.empty()) return std::nullopt;
      folder = parent(folder);
    }
  }
  // The folder of `file` whose path has `size` characters, or "".
  static std::string folder_at(const std::string& file, std::size_t size) {
    return size < file.size() && file[size] == '/' ? file.substr(0, size) : std::string();
  }

  std::map<std::string, std::vector<std::uint8_t>> files_;
  std::map<std::string, common::FileContents> refused_;
  std::map<std::string, std::unique_ptr<bumpmap::TextureDescriptions>> descriptions_;
};
