#pragma once
// Whole files read and written in binary, for fixtures and results. Paths
// go to the streams as std::filesystem paths (wide on Windows).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Writes the bytes as the whole file; returns false when it cannot.
inline bool write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}
inline bool write_file(const std::filesystem::path& path, std::string_view text) {
  return write_file(path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}
inline bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  return write_file(path, std::span<const std::uint8_t>(bytes));
}

// The whole file, or nothing when it cannot be opened.
inline std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The whole file as bytes; empty when it cannot be opened.
inline std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path) {
  const std::string content = read_file(path).value_or("");
  return std::vector<std::uint8_t>(content.begin(), content.end());
}
