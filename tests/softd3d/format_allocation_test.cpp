// A forged header that claims a huge image over a few bytes of data must be
// refused before the pixel memory is taken: the readers would fail later
// anyway, but only after allocating gigabytes. This binary counts the
// largest single allocation made through operator new.
#include <atomic>
#include <cstdlib>
#include <new>

#include <zlib.h>

#include "tests/softd3d/format_test_support.h"

namespace {
std::atomic<std::size_t> largest_allocation{0};

// Out of line, so that the compiler does not pair the inlined new and
// delete with malloc and free and warn about a mismatch that is not one.
[[gnu::noinline]] void* take_block(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
[[gnu::noinline]] void release_block(void* p) { std::free(p); }
}  // namespace

void* operator new(std::size_t size) {
  std::size_t seen = largest_allocation.load();
  while (size > seen && !largest_allocation.compare_exchange_weak(seen, size)) {
  }
  if (void* p = take_block(size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { release_block(p); }
void operator delete(void* p, std::size_t) noexcept { release_block(p); }

namespace {

using namespace format_test;

constexpr std::size_t SMALL_ALLOCATION = 1 << 20;

Bytes png_chunk(const char* type, const Bytes& data) {
  Bytes out;
  auto put32 = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  put32(static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(static_cast<std::uint32_t>(crc32(crc32(0, out.data() + 4, 4), data.data(), static_cast<uInt>(data.size()))));
  return out;
}

Bytes forged_png() {
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 32768 x 32768, 8-bit RGBA.
  for (const Bytes& chunk : {png_chunk("IHDR", {0, 0, 0x80, 0, 0, 0, 0x80, 0, 8, 6, 0, 0, 0}),
                             png_chunk("IDAT", {0x78, 0x9C, 0x63, 0, 0, 0, 1, 0, 1}), png_chunk("IEND", {})})
    file.insert(file.end(), chunk.begin(), chunk.end());
  return file;
}

Bytes forged_jpeg() {
  Bytes file = write_to_bytes(write_jpeg, make_natural_level(16, 16, false));
  for (std::size_t i = 0; i + 9 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == 0xC0) {
      // 32768 x 32768 in the frame header.
      file[i + 5] = 0x80;
      file[i + 6] = 0;
      file[i + 7] = 0x80;
      file[i + 8] = 0;
      break;
    }
  return file;
}

Bytes text_then(const std::string& text, const Bytes& tail) {
  Bytes file = bytes_of(text);
  file.insert(file.end(), tail.begin(), tail.end());
  return file;
}

TEST(FormatAllocation, ForgedHugeHeadersAreRefusedBeforeAllocating) {
  struct Case {
    const char* name;
    Bytes file;
    Reader reader;
  };
  std::vector<Case> cases = {
      {"png", forged_png(), read_png},
      {"jpeg", forged_jpeg(), read_jpeg},
      {"ppm", text_then("P6 32768 32768 255\n", {1, 2, 3}), read_ppm},
      {"plain ppm", bytes_of("P3 32768 32768 255\n1 2 3\n"), read_ppm},
      {"hdr", text_then("#?RADIANCE\n\n-Y 32768 +X 32768\n", {2, 2, 0x80, 0, 0xFF, 1}), read_hdr},
      {"pfm", text_then("PF\n32768 32768\n-1.0\n", {0, 0, 0x80, 0x3F}), read_pfm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image;
    largest_allocation = 0;
    EXPECT_EQ(c.reader(c.file, image), D3DXERR_INVALIDDATA);
    EXPECT_LT(largest_allocation.load(), SMALL_ALLOCATION);
  }
}

}  // namespace
