// PNG files through libpng. Every colour type and bit depth is read; 16-bit
// samples are scaled to 8 bits, and libpng's transforms put the pixels
// straight into the D3DFORMAT layout: grey -> L8, grey+alpha -> A8L8 (bytes
// L,A), RGB -> R8G8B8 (bytes B,G,R), RGBA -> A8R8G8B8 (bytes B,G,R,A); tRNS
// becomes alpha. Palettes are expanded here, to R8G8B8 or (with tRNS)
// A8R8G8B8, so that an index past the palette is refused.
//
// Not supported: gamma and colour-profile correction (gAMA, cHRM, iCCP and
// sRGB are read past, the samples are delivered as stored), and animation
// chunks (only the default image is read).
//
// The writer writes 8-bit RGB when every alpha is 255 and 8-bit RGBA
// otherwise, with zlib level 3 and the Sub filter (speed over the last
// tenth of size).

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "imagecodec/formats.h"

namespace imagecodec {

namespace {

// Deflate cannot expand by more than about 1032 to 1, so a file whose
// compressed stream is shorter than this share of the image is truncated;
// refusing it up front keeps a forged header from allocating gigabytes.
constexpr std::uint64_t MAX_DEFLATE_RATIO = 1032;

struct MemoryReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
  bool ran_out = false;  // libpng asked for bytes past the end
};

void read_from_memory(png_structp png, png_bytep out, png_size_t length) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (length > reader->size - reader->pos) {
    reader->ran_out = true;
    png_error(png, "truncated");
  }
  std::memcpy(out, reader->data + reader->pos, length);
  reader->pos += length;
}

// The layers above decide what to print; libpng never writes to stderr here.
void fail_quietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignore_warning(png_structp, png_const_charp) {}

// Owns libpng's read state; destroys it however the read ends.
class PngReadSession {
 public:
  explicit PngReadSession(FileBytes file) : reader_{file.data(), file.size(), 0} {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail_quietly, ignore_warning);
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
    if (info_ != nullptr) {
      png_set_read_fn(png_, &reader_, read_from_memory);
      png_set_user_limits(png_, MAX_IMAGE_SIDE, MAX_IMAGE_SIDE);
    }
  }
  ~PngReadSession() { png_destroy_read_struct(&png_, &info_, nullptr); }
  PngReadSession(const PngReadSession&) = delete;
  PngReadSession& operator=(const PngReadSession&) = delete;

  bool ready() const { return info_ != nullptr; }
  png_structp png() { return png_; }
  png_infop info() { return info_; }
  std::size_t file_size() const { return reader_.size; }
  bool ran_out() const { return reader_.ran_out; }

 private:
  MemoryReader reader_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// The format that holds the pixels after expansion, from the header read so far.
D3DFORMAT format_after_expansion(png_structp png, png_infop info) {
  bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  switch (png_get_color_type(png, info)) {
    case PNG_COLOR_TYPE_GRAY:
      return transparency ? D3DFMT_A8L8 : D3DFMT_L8;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return D3DFMT_A8L8;
    case PNG_COLOR_TYPE_PALETTE:
    case PNG_COLOR_TYPE_RGB:
      return transparency ? D3DFMT_A8R8G8B8 : D3DFMT_R8G8B8;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return D3DFMT_A8R8G8B8;
    default:
      return D3DFMT_UNKNOWN;
  }
}

// libpng reports errors by longjmp. Each guarded step below holds its
// setjmp in a frame of its own whose locals are plain values, so a jump
// skips no destructor and leaves no C++ object half-changed.

// Reads the header chunks up to the image data.
bool read_header_guarded(PngReadSession& session, std::uint32_t* width, std::uint32_t* height,
                         D3DFORMAT* format) {
  png_structp png = session.png();
  png_infop info = session.info();
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_read_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  *format = format_after_expansion(png, info);
  return true;
}

// Why libpng refused the header: the file ends inside it, the IHDR chunk
// (which must come first) declares a size out of bounds (libpng checks the
// sides against the user limits set above), or other damage.
ReadError refusal_of_header(const PngReadSession& session, FileBytes file) {
  if (session.ran_out()) return ReadError::TRUNCATED;
  constexpr std::size_t IHDR_TYPE_OFFSET = 12, IHDR_WIDTH_OFFSET = 16, IHDR_HEIGHT_OFFSET = 20;
  if (file.size() >= IHDR_HEIGHT_OFFSET + 4 && std::memcmp(file.data() + IHDR_TYPE_OFFSET, "IHDR", 4) == 0) {
    ReadError size_error =
        check_dimensions(png_get_uint_32(file.data() + IHDR_WIDTH_OFFSET), png_get_uint_32(file.data() + IHDR_HEIGHT_OFFSET));
    if (size_error != ReadError::NONE) return size_error;
  }
  return ReadError::BAD_HEADER;
}

// Reads the header; the sides and the format of the delivered pixels. The
// header query and the reader both take the header through here.
ReadError read_header(PngReadSession& session, FileBytes file, std::uint32_t* width, std::uint32_t* height,
                      D3DFORMAT* format) {
  if (!has_png_signature(file)) return ReadError::BAD_SIGNATURE;
  if (!session.ready()) return ReadError::OUT_OF_MEMORY;
  if (!read_header_guarded(session, width, height, format)) return refusal_of_header(session, file);
  if (*format == D3DFMT_UNKNOWN) return ReadError::BAD_HEADER;
  return check_dimensions(*width, *height);
}

// Bytes of the filtered image data as stored, before any expansion.
std::uint64_t stored_image_bytes(png_structp png, png_infop info) {
  std::uint64_t bits_per_pixel =
      std::uint64_t{png_get_bit_depth(png, info)} * png_get_channels(png, info);
  std::uint64_t row_bytes = (std::uint64_t{png_get_image_width(png, info)} * bits_per_pixel + 7) / 8;
  return (row_bytes + 1) * png_get_image_height(png, info);
}

// Sets the transforms that land the rows in the D3DFORMAT layout and
// returns the bytes of one delivered row.
// Palette images are delivered as one index byte a pixel, expanded here
// afterwards: libpng would expand an index past the palette to black
// without an error.
bool set_transforms_guarded(PngReadSession& session, bool palettized, std::size_t* row_bytes) {
  png_structp png = session.png();
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  if (palettized)
    png_set_packing(png);
  else
    png_set_expand(png);
  png_set_scale_16(png);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, session.info());
  *row_bytes = png_get_rowbytes(png, session.info());
  return true;
}

bool read_rows_guarded(PngReadSession& session, png_bytepp rows) {
  if (setjmp(png_jmpbuf(session.png())) != 0) return false;
  // The chunks after the image data are not needed, so a file cut after
  // its last row still gives its pixels.
  png_read_image(session.png(), rows);
  return true;
}

// Expands rows of index bytes (at the start of each row) in place, from the
// right, into B,G,R or B,G,R,A. False when an index lies past the palette.
bool expand_palette_rows(PngReadSession& session, png_bytepp rows, std::uint32_t width,
                         std::uint32_t height, bool with_alpha) {
  png_colorp palette = nullptr;
  int palette_size = 0;
  if (png_get_PLTE(session.png(), session.info(), &palette, &palette_size) == 0) return false;
  png_bytep alphas = nullptr;
  int alpha_count = 0;
  if (with_alpha) png_get_tRNS(session.png(), session.info(), &alphas, &alpha_count, nullptr);
  std::size_t bytes_per_pixel = with_alpha ? 4 : 3;
  for (std::uint32_t y = 0; y < height; ++y) {
    png_bytep row = rows[y];
    for (std::uint32_t x = width; x-- > 0;) {
      int index = row[x];
      if (index >= palette_size) return false;
      png_bytep out = row + x * bytes_per_pixel;
      out[0] = palette[index].blue;
      out[1] = palette[index].green;
      out[2] = palette[index].red;
      if (with_alpha) out[3] = index < alpha_count ? alphas[index] : 255;
    }
  }
  return true;
}

}  // namespace

bool has_png_signature(FileBytes file) { return file.size() >= 8 && png_sig_cmp(file.data(), 0, 8) == 0; }

ReadError read_png_info(FileBytes file, ImageInfo& info) {
  PngReadSession session(file);
  std::uint32_t width = 0, height = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  ReadError error = read_header(session, file, &width, &height, &format);
  if (error != ReadError::NONE) return error;
  info = ImageInfo{width, height, 1, format, FileFormat::PNG};
  return ReadError::NONE;
}

ReadError read_png(FileBytes file, Image& image) {
  PngReadSession session(file);
  std::uint32_t width = 0, height = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  ReadError error = read_header(session, file, &width, &height, &format);
  if (error != ReadError::NONE) return error;
  // Transforms change the colour type that libpng reports; keep the stored one.
  bool palettized = png_get_color_type(session.png(), session.info()) == PNG_COLOR_TYPE_PALETTE;
  if (stored_image_bytes(session.png(), session.info()) / MAX_DEFLATE_RATIO > session.file_size())
    return ReadError::TRUNCATED;
  std::size_t delivered_row_bytes = 0;
  if (!set_transforms_guarded(session, palettized, &delivered_row_bytes)) return ReadError::BAD_HEADER;
  std::size_t pitch = row_pitch(format, width);
  if (delivered_row_bytes != (palettized ? width : pitch)) return ReadError::READER_DISAGREES;

  ImageLevel level;
  std::vector<png_bytep> rows;
  try {
    level.pixels.resize(level_size(format, width, height));
    rows.resize(height);
  } catch (const std::bad_alloc&) {
    return ReadError::OUT_OF_MEMORY;
  }
  for (std::uint32_t y = 0; y < height; ++y) rows[y] = level.pixels.data() + std::size_t{y} * pitch;
  if (!read_rows_guarded(session, rows.data()))
    return session.ran_out() ? ReadError::TRUNCATED : ReadError::BAD_PIXEL_DATA;
  if (palettized &&
      !expand_palette_rows(session, rows.data(), width, height, format == D3DFMT_A8R8G8B8))
    return ReadError::BAD_PIXEL_DATA;

  level.width = width;
  level.height = height;
  set_single_level(image, format, std::move(level));
  return ReadError::NONE;
}

namespace {

class PngWriteSession {
 public:
  PngWriteSession() {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail_quietly, ignore_warning);
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
  }
  ~PngWriteSession() { png_destroy_write_struct(&png_, &info_); }
  PngWriteSession(const PngWriteSession&) = delete;
  PngWriteSession& operator=(const PngWriteSession&) = delete;

  bool ready() const { return info_ != nullptr; }
  png_structp png() { return png_; }
  png_infop info() { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

bool alpha_all_opaque(const ImageLevel& level) {
  const std::uint8_t* pixels = level.pixels.data();
  std::size_t count = std::size_t{level.width} * level.height;
  for (std::size_t i = 0; i < count; ++i)
    if (pixels[i * 4 + 3] != 255) return false;
  return true;
}

// On a noisy 2048x2048 texture, level 3 with the Sub filter writes a file
// about 13% larger than level 6 in a quarter of its time, and smaller than
// libpng's adaptive filter choice at either level.
constexpr int PNG_ZLIB_LEVEL = 3;

void append_to_memory(png_structp png, png_bytep data, png_size_t length) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  try {
    bytes->insert(bytes->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}
void flush_memory(png_structp) {}

// What the rows given to libpng hold and what the file stores.
enum class PngLayout { RGB_FROM_BGRA, RGBA_FROM_BGRA, GREY };

// Writes to the file, or to memory when file is null.
bool write_guarded(PngWriteSession& session, const ImageLevel& level, PngLayout layout, png_bytepp rows,
                   std::FILE* file, std::vector<std::uint8_t>* memory) {
  png_structp png = session.png();
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  if (file != nullptr)
    png_init_io(png, file);
  else
    png_set_write_fn(png, memory, append_to_memory, flush_memory);
  const int colour_type = layout == PngLayout::GREY             ? PNG_COLOR_TYPE_GRAY
                          : layout == PngLayout::RGB_FROM_BGRA ? PNG_COLOR_TYPE_RGB
                                                                : PNG_COLOR_TYPE_RGB_ALPHA;
  png_set_IHDR(png, session.info(), level.width, level.height, 8, colour_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, PNG_ZLIB_LEVEL);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, session.info());
  if (layout != PngLayout::GREY) png_set_bgr(png);
  // The source rows are B,G,R,A; for an opaque image the fourth byte is
  // dropped on the way out.
  if (layout == PngLayout::RGB_FROM_BGRA) png_set_filler(png, 0, PNG_FILLER_AFTER);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

PngLayout colour_layout(const ImageLevel& level) {
  return alpha_all_opaque(level) ? PngLayout::RGB_FROM_BGRA : PngLayout::RGBA_FROM_BGRA;
}

// The rows of an A8R8G8B8 (or L8) level, as libpng takes them.
bool row_pointers(const ImageLevel& level, std::vector<png_bytep>& rows, D3DFORMAT format = D3DFMT_A8R8G8B8) {
  try {
    rows.resize(level.height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::size_t pitch = row_pitch(format, level.width);
  for (std::uint32_t y = 0; y < level.height; ++y)
    rows[y] = const_cast<png_bytep>(level.pixels.data() + std::size_t{y} * pitch);
  return true;
}

}  // namespace

WriteError write_png(const ImageLevel& level, const char* path) {
  if (!is_whole_level(level, D3DFMT_A8R8G8B8)) return WriteError::INVALID_IMAGE;
  PngWriteSession session;
  if (!session.ready()) return WriteError::OUT_OF_MEMORY;
  const PngLayout layout = colour_layout(level);
  std::vector<png_bytep> rows;
  if (!row_pointers(level, rows)) return WriteError::OUT_OF_MEMORY;

  common::OutputFile file;
  if (!file.open(path)) return WriteError::CANNOT_CREATE_FILE;
  if (!write_guarded(session, level, layout, rows.data(), file.stream(), nullptr)) return WriteError::WRITE_FAILED;
  return keep_written_file(file);
}

WriteError encode_png(const ImageLevel& level, std::vector<std::uint8_t>& bytes) {
  return encode_png(level, D3DFMT_A8R8G8B8, bytes);
}

WriteError encode_png(const ImageLevel& level, D3DFORMAT format, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if ((format != D3DFMT_A8R8G8B8 && format != D3DFMT_L8) || !is_whole_level(level, format))
    return WriteError::INVALID_IMAGE;
  PngWriteSession session;
  if (!session.ready()) return WriteError::OUT_OF_MEMORY;
  std::vector<png_bytep> rows;
  if (!row_pointers(level, rows, format)) return WriteError::OUT_OF_MEMORY;
  const PngLayout layout = format == D3DFMT_L8 ? PngLayout::GREY : colour_layout(level);
  if (!write_guarded(session, level, layout, rows.data(), nullptr, &bytes)) {
    bytes.clear();
    return WriteError::WRITE_FAILED;
  }
  return WriteError::NONE;
}

WriteError write_png(const ImageLevel& level, D3DFORMAT format, std::FILE* stream) {
  if ((format != D3DFMT_A8R8G8B8 && format != D3DFMT_L8) || !is_whole_level(level, format))
    return WriteError::INVALID_IMAGE;
  PngWriteSession session;
  if (!session.ready()) return WriteError::OUT_OF_MEMORY;
  std::vector<png_bytep> rows;
  if (!row_pointers(level, rows, format)) return WriteError::OUT_OF_MEMORY;
  const PngLayout layout = format == D3DFMT_L8 ? PngLayout::GREY : colour_layout(level);
  if (!write_guarded(session, level, layout, rows.data(), stream, nullptr)) return WriteError::WRITE_FAILED;
  return std::fflush(stream) == 0 ? WriteError::NONE : WriteError::WRITE_FAILED;
}

}  // namespace imagecodec
