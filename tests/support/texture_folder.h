#pragma once
// Texture files for the writers' tests. The writers look for a model's
// textures under fixed templates: vortig under
// "R:\STK\SDK_STK1\level_editor\gamedata\textures\%s.dds", vortan under
// "D:\_\2013\vortan\textures\%s.png".
// On Linux these are file names in the working directory, which a test in
// its scratch directory makes freely. On Windows they are absolute paths on
// drives R: and D:: a test can use them only where the drive exists, and
// skips otherwise:
//
//   TextureFolder textures("R:\\STK\\SDK_STK1\\level_editor\\gamedata\\textures\\", ".dds");
//   SKIP_WITHOUT_TEXTURE_FOLDER(textures);
//   ASSERT_TRUE(textures.create("wood"));
//
// The files and folders it makes are removed again when it goes, and it
// never writes over a file that is there already.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tests/support/files.h"

class TextureFolder {
 public:
  // head: the template up to the texture name; tail: what follows the name.
  TextureFolder(std::string_view head, std::string_view tail) : head_(head), tail_(tail) {}
  ~TextureFolder() {
    std::error_code ignored;
    for (auto made = made_.rbegin(); made != made_.rend(); ++made) std::filesystem::remove(*made, ignored);
  }
  TextureFolder(const TextureFolder&) = delete;
  TextureFolder& operator=(const TextureFolder&) = delete;

  // Why no texture can be made here; empty when it can.
  std::string unavailable() const {
#if defined(_WIN32)
    if (head_.size() < 3 || head_[1] != ':') return "not a path on a drive: " + head_;
    const std::string drive = head_.substr(0, 2);
    std::error_code error;
    if (!std::filesystem::is_directory(drive + "\\", error))
      return "drive " + drive + " is absent: the writer looks for its textures under " + head_;
#endif
    return std::string();
  }

  // The path under which the writer looks for the texture of that name.
  std::string path_of(std::string_view name) const { return head_ + std::string(name) + tail_; }

  // Makes the texture of that name exist, with the folders its name holds.
  // False when a file is already there or it cannot be written.
  bool create(std::string_view name, std::string_view content = "texture") {
    const std::filesystem::path path = native(path_of(name));
    std::error_code error;
    if (std::filesystem::exists(path, error)) return false;
    std::vector<std::filesystem::path> missing;
    for (auto folder = path.parent_path(); !folder.empty() && !std::filesystem::exists(folder, error);
         folder = folder.parent_path()) {
      missing.push_back(folder);
      if (folder == folder.parent_path()) break;
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
      if (!std::filesystem::create_directory(*folder, error)) return false;
      made_.push_back(*folder);
    }
    if (!write_file(path, content)) return false;
    made_.push_back(path);
    return true;
  }

 private:
  // On Windows the extended-length form, so that the long names of the
  // tests (beyond MAX_PATH) can be made and removed like the others.
  static std::filesystem::path native(const std::string& path) {
#if defined(_WIN32)
    return std::filesystem::path(L"\\\\?\\" + std::filesystem::absolute(path).lexically_normal().wstring());
#else
    return path;
#endif
  }

  std::string head_;
  std::string tail_;
  std::vector<std::filesystem::path> made_;  // in the order they were made
};

// Skips the test, with the reason as its note, where textures cannot be made.
#define SKIP_WITHOUT_TEXTURE_FOLDER(folder) \
  switch (0)                                \
  case 0:                                   \
  default:                                  \
    if (const std::string why = (folder).unavailable(); !why.empty()) GTEST_SKIP() << why
