#pragma once
// Little-endian bytes for file fixtures built inside the tests, and a
// scratch directory for the tests that go through real files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "imagecodec/formats.h"

class ByteBuilder {
 public:
  ByteBuilder& u8(std::uint32_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  ByteBuilder& u16(std::uint32_t v) { return u8(v).u8(v >> 8); }
  ByteBuilder& u32(std::uint32_t v) { return u16(v).u16(v >> 16); }
  ByteBuilder& bytes(std::initializer_list<std::uint8_t> values) {
    bytes_.insert(bytes_.end(), values);
    return *this;
  }
  ByteBuilder& bytes(const std::vector<std::uint8_t>& values) {
    bytes_.insert(bytes_.end(), values.begin(), values.end());
    return *this;
  }
  ByteBuilder& text(std::string_view s) {
    // Byte by byte: GCC 12 warns falsely (-Wstringop-overflow) on a range
    // insert into an empty vector.
    for (char c : s) bytes_.push_back(static_cast<std::uint8_t>(c));
    return *this;
  }
  ByteBuilder& fill(std::size_t count, std::uint8_t value = 0) {
    bytes_.insert(bytes_.end(), count, value);
    return *this;
  }
  // Overwrites a 32-bit field written earlier.
  ByteBuilder& patch_u32(std::size_t offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
    return *this;
  }
  std::size_t size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& data() const { return bytes_; }
  imagecodec::FileBytes span() const { return imagecodec::FileBytes(bytes_.data(), bytes_.size()); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A directory of its own per test (and per purpose, when a test holds more
// than one), removed afterwards.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& purpose = "") {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "scratch_" + std::string(test->test_suite_name()) + "_" + test->name();
    if (!purpose.empty()) name += "_" + purpose;
    std::replace(name.begin(), name.end(), '/', '_');
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

inline std::vector<std::uint8_t> read_file(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  std::uint8_t buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(file);
  return bytes;
}
