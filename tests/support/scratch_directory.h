#pragma once
// A new, empty directory under the system's temporary folder, made with
// std::filesystem alone so that the tests build on every platform.

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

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
