#pragma once
// The files a conversion wrote into OUT, for the tests of fictor gamedata:
// which are there, and which a run wrote again.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

// The regular files below a folder, relative to it, with "/".
inline std::vector<std::string> files_below(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    // Lexically: a run still writing renames its temporary files away.
    if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(folder).generic_string());
  std::sort(files.begin(), files.end());
  return files;
}

// Every file of OUT set to a time a month ago, as the file system holds it
// (Windows keeps times in steps of 100 ns).
using Times = std::map<std::string, std::filesystem::file_time_type>;
inline Times age_every_file(const std::filesystem::path& out) {
  const std::filesystem::file_time_type aged = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 30);
  Times times;
  for (const std::string& file : files_below(out)) {
    std::filesystem::last_write_time(out / file, aged);
    times[file] = std::filesystem::last_write_time(out / file);
  }
  return times;
}

// The files of OUT written since they were aged.
inline std::set<std::string> written_since_aged(const std::filesystem::path& out, const Times& aged) {
  std::set<std::string> written;
  for (const std::string& file : files_below(out)) {
    const auto before = aged.find(file);
    if (before == aged.end() || std::filesystem::last_write_time(out / file) != before->second) written.insert(file);
  }
  return written;
}
