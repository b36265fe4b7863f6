// Two kinds of forged header must be refused before the pixel memory is
// taken: one that declares the largest size over a few bytes of data (the
// readers would fail later anyway, but only after allocating), and one that
// declares a side above MAX_IMAGE_SIDE in an otherwise readable file. This
// binary counts the largest single allocation made through operator new.
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/imagecodec/format_test_support.h"
#include "tests/support/byte_builder.h"

using namespace imagecodec;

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

// A PNG of width x height pixels over the given image data.
Bytes png_over(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth, std::uint8_t colour_type,
               const Bytes& image_data) {
  return png_file({png_ihdr(width, height, bit_depth, colour_type), png_chunk("IDAT", image_data),
                   png_chunk("IEND", {})});
}

// A real 128 x 128 JPEG whose frame header is made to declare width x height.
Bytes jpeg_file(std::uint32_t width, std::uint32_t height) {
  return with_jpeg_frame_size(write_to_bytes(write_jpeg, make_natural_level(128, 128, false)),
                                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
}

TEST(FormatAllocation, LargestSizeOverTinyDataIsRefusedBeforeAllocating) {
  struct Case {
    const char* name;
    Bytes file;
    Reader reader;
  };
  std::vector<Case> cases = {
      // 16384 x 16384, 8-bit RGBA, over one deflated row.
      {"png", png_over(16384, 16384, 8, 6, {0x78, 0x9C, 0x63, 0, 0, 0, 1, 0, 1}), read_png},
      {"jpeg", jpeg_file(16384, 16384), read_jpeg},
      {"ppm", text_then("P6 16384 16384 255\n", {1, 2, 3}), read_ppm},
      {"plain ppm", bytes_of("P3 16384 16384 255\n1 2 3\n"), read_ppm},
      {"hdr", text_then("#?RADIANCE\n\n-Y 16384 +X 16384\n", {2, 2, 0x40, 0, 0xFF, 1}), read_hdr},
      {"pfm", text_then("PF\n16384 16384\n-1.0\n", {0, 0, 0x80, 0x3F}), read_pfm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image;
    largest_allocation = 0;
    EXPECT_EQ(c.reader(c.file, image), ReadError::TRUNCATED);
    EXPECT_LT(largest_allocation.load(), SMALL_ALLOCATION);
  }
}

// Files of width x height pixels that each reader would read in full but
// for their size. The JPEG is the exception: its data is for 128 x 128, so
// without the side limit it would be refused too, but only once the pixel
// memory is taken.
// Stored rather than deflated, so that the deflate ratio check has nothing
// to say about it.
Bytes png_grey(std::uint32_t width, std::uint32_t height) {
  Bytes rows(std::size_t{width + 1} * height, 0);  // filter byte 0, grey 0
  uLongf stored_size = compressBound(static_cast<uLong>(rows.size()));
  Bytes stored(stored_size);
  EXPECT_EQ(compress2(stored.data(), &stored_size, rows.data(), static_cast<uLong>(rows.size()), Z_NO_COMPRESSION),
            Z_OK);
  stored.resize(stored_size);
  return png_over(width, height, 8, 0, stored);
}

Bytes bmp_8bit(std::uint32_t width, std::uint32_t height, std::uint32_t compression, std::size_t data_bytes) {
  ByteBuilder b;
  std::uint32_t offset = 14 + 40 + 4;  // one palette entry
  b.text("BM").u32(offset + static_cast<std::uint32_t>(data_bytes)).u32(0).u32(offset).u32(40);
  b.u32(width).u32(height).u16(1).u16(8).u32(compression).u32(0).u32(2835).u32(2835).u32(1).u32(0);
  b.u32(0x00808080);
  if (compression == 1)
    b.bytes({0, 1});  // RLE8: end of bitmap at once
  else
    b.fill(data_bytes);
  return b.data();
}
Bytes bmp_plain(std::uint32_t width, std::uint32_t height) {
  return bmp_8bit(width, height, 0, std::size_t{(width + 3) / 4 * 4} * height);
}
Bytes bmp_rle8(std::uint32_t width, std::uint32_t height) { return bmp_8bit(width, height, 1, 2); }

Bytes tga_grey_rle(std::uint32_t width, std::uint32_t height) {
  ByteBuilder b;
  b.u8(0).u8(0).u8(11).u16(0).u16(0).u8(0).u16(0).u16(0).u16(width).u16(height).u8(8).u8(0x20);
  for (std::size_t packets = (std::size_t{width} * height + 127) / 128; packets > 0; --packets) b.u8(0xFF).u8(0x80);
  return b.data();
}

Bytes dds_l8(std::uint32_t width, std::uint32_t height) {
  ByteBuilder b;
  b.text("DDS ").u32(124).u32(0x100F).u32(height).u32(width).u32(width).u32(0).u32(0).fill(44);
  b.u32(32).u32(0x20000).u32(0).u32(8).u32(0xFF).u32(0).u32(0).u32(0);  // luminance
  b.u32(0x1000).fill(16);
  b.fill(std::size_t{width} * height, 0x80);
  return b.data();
}

Bytes header_then_zeros(const std::string& header, std::size_t zeros) {
  return ByteBuilder().text(header).fill(zeros).data();
}
Bytes ppm_p5(std::uint32_t width, std::uint32_t height) {
  return header_then_zeros("P5 " + std::to_string(width) + " " + std::to_string(height) + " 255\n",
                           std::size_t{width} * height);
}
// Flat scanlines of zeros: a zero first byte is no run-length marker.
Bytes hdr_flat(std::uint32_t width, std::uint32_t height) {
  return header_then_zeros(
      "#?RADIANCE\n\n-Y " + std::to_string(height) + " +X " + std::to_string(width) + "\n",
      std::size_t{width} * height * 4);
}
Bytes pfm_grey(std::uint32_t width, std::uint32_t height) {
  return header_then_zeros("Pf\n" + std::to_string(width) + " " + std::to_string(height) + "\n-1.0\n",
                           std::size_t{width} * height * 4);
}

TEST(FormatAllocation, SidesAboveTheLimitAreRefusedBeforeAllocating) {
  struct Case {
    const char* name;
    Bytes (*make)(std::uint32_t width, std::uint32_t height);
    InfoReader read_info;
    Reader read;
  };
  const Case cases[] = {
      {"png", png_grey, read_png_info, read_png},
      {"jpeg", jpeg_file, read_jpeg_info, read_jpeg},
      {"bmp", bmp_plain, read_bmp_info, read_bmp},
      {"bmp rle8", bmp_rle8, read_bmp_info, read_bmp},
      {"tga rle", tga_grey_rle, read_tga_info, read_tga},
      {"dds", dds_l8, read_dds_info, read_dds},
      {"ppm", ppm_p5, read_ppm_info, read_ppm},
      {"hdr", hdr_flat, read_hdr_info, read_hdr},
      {"pfm", pfm_grey, read_pfm_info, read_pfm},
  };
  // The other side: enough that the pixels would take more than
  // SMALL_ALLOCATION in every format.
  constexpr std::uint32_t OTHER_SIDE = 128;
  constexpr std::uint32_t OVER = 16385;
  struct Size {
    std::uint32_t width, height;
  };
  for (const Case& c : cases) {
    for (Size over : {Size{OVER, OTHER_SIDE}, Size{OTHER_SIDE, OVER}}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(over.width) + " x " + std::to_string(over.height));
      Bytes file = c.make(over.width, over.height);
      ImageInfo info{};
      Image image;
      largest_allocation = 0;
      EXPECT_EQ(c.read_info(file, info), ReadError::SIDE_TOO_LARGE);
      EXPECT_EQ(c.read(file, image), ReadError::SIDE_TOO_LARGE);
      EXPECT_LT(largest_allocation.load(), SMALL_ALLOCATION);
    }
    // At the limit, the header query accepts the same file. Nothing is decoded.
    SCOPED_TRACE(std::string(c.name) + " at the limit");
    ImageInfo info{};
    ASSERT_EQ(c.read_info(c.make(16384, OTHER_SIDE), info), ReadError::NONE);
    EXPECT_EQ(info.width, 16384u);
    EXPECT_EQ(info.height, OTHER_SIDE);
    ASSERT_EQ(c.read_info(c.make(OTHER_SIDE, 16384), info), ReadError::NONE);
    EXPECT_EQ(info.height, 16384u);
  }
}

}  // namespace
