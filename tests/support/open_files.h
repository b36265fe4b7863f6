#pragma once
// The number of files this process holds open, for the tests that check a
// run leaves none open behind it: the entries of /proc/self/fd (Linux).
// Where there is no such folder (Windows, where Wine would show the host's
// own descriptors, and systems without procfs) there is no count, and the
// tests that need it skip.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <system_error>

inline std::optional<std::size_t> count_open_files() {
#if defined(_WIN32)
  return std::nullopt;
#else
  // The listing's own descriptor is among the entries, every time alike.
  std::error_code error;
  std::filesystem::directory_iterator entry("/proc/self/fd", error);
  std::size_t count = 0;
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) ++count;
  if (error) return std::nullopt;
  return count;
#endif
}
