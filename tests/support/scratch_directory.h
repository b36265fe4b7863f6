#pragma once
// A new, empty directory under the system's temporary folder for one test,
// made and removed with std::filesystem alone so that the tests build on
// every platform. It can also be the working directory while it lives, for
// the code that works in the current directory (the .x writer's temporary
// files, tinctor's default destination, relative paths).

#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

// Makes the directory and returns its path; never one that existed before.
inline std::filesystem::path make_scratch_directory(const std::string& prefix) {
  std::random_device seed;
  std::mt19937_64 names(seed());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path dir = base / (prefix + std::to_string(names()));
    std::error_code error;
    if (std::filesystem::create_directory(dir, error)) return dir;  // false: the name was taken
  }
  throw std::runtime_error("cannot create a scratch directory under " + base.string());
}

class ScratchDirectory {
 public:
  enum Use { PATH_ONLY, AS_WORKING_DIRECTORY };

  explicit ScratchDirectory(Use use = PATH_ONLY, const std::string& prefix = "asset_tools_test_")
      : path_(std::filesystem::absolute(make_scratch_directory(prefix))) {
    if (use == AS_WORKING_DIRECTORY) {
      previous_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  // Goes back to the former working directory, then removes the directory
  // and everything in it.
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
#if defined(_WIN32)
    // libstdc++'s remove_all does not walk paths beyond MAX_PATH in their
    // plain form on Windows; the extended-length form is tried first.
    const std::filesystem::path extended(L"\\\\?\\" + path_.lexically_normal().wstring());
    if (std::filesystem::remove_all(extended, ignored) != static_cast<std::uintmax_t>(-1)) return;
#endif
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // A file inside it, as a path string.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;  // empty unless it is the working directory
};
