// Netpbm PPM and PGM files: P3 and P6 (colour, to R8G8B8), P2 and P5
// (grey, to L8), with comments in the header, maxval 1 to 65535 (two bytes
// a sample, most significant first, above 255) scaled to 8 bits with
// rounding.
//
// Not supported: the bitmap formats P1 and P4, PAM (P7) and the floating
// point variants (refused); of a file holding several images only the first
// is read. The writer writes P6 with maxval 255; alpha cannot be kept.

#include <string>

#include "imagecodec/formats.h"

namespace imagecodec {

namespace {

constexpr std::uint32_t MAX_MAXVAL = 65535;

struct PnmHeader {
  bool colour = false;
  bool plain = false;  // samples as decimal text (P2, P3)
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t maxval = 0;
  std::size_t raster_offset = 0;  // first byte of the samples
};

// What became of a decimal field.
enum class Field { READ, END_OF_FILE, NOT_A_NUMBER, ABOVE_LIMIT };

// A bounded cursor over the text parts of the file.
class TextCursor {
 public:
  explicit TextCursor(FileBytes file) : file_(file) {}

  std::size_t pos() const { return pos_; }
  std::size_t remaining() const { return file_.size() - pos_; }

  static bool is_space(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  }

  // Skips whitespace and '#' comments (to the end of their line).
  void skip_space_and_comments() {
    while (pos_ < file_.size()) {
      std::uint8_t c = file_[pos_];
      if (c == '#') {
        while (pos_ < file_.size() && file_[pos_] != '\n' && file_[pos_] != '\r') ++pos_;
      } else if (is_space(c)) {
        ++pos_;
      } else {
        return;
      }
    }
  }

  // Reads a decimal number of at most `limit`.
  Field read_number(std::uint32_t limit, std::uint32_t* value) {
    std::uint64_t v = 0;
    std::size_t start = pos_;
    while (pos_ < file_.size() && file_[pos_] >= '0' && file_[pos_] <= '9') {
      v = v * 10 + (file_[pos_] - '0');
      if (v > limit) return Field::ABOVE_LIMIT;
      ++pos_;
    }
    if (pos_ == start) return pos_ == file_.size() ? Field::END_OF_FILE : Field::NOT_A_NUMBER;
    *value = static_cast<std::uint32_t>(v);
    return Field::READ;
  }

  Field read_field(std::uint32_t limit, std::uint32_t* value) {
    skip_space_and_comments();
    return read_number(limit, value);
  }

  // The single whitespace byte that ends the header.
  bool read_one_space() {
    if (pos_ >= file_.size() || !is_space(file_[pos_])) return false;
    ++pos_;
    return true;
  }

 private:
  FileBytes file_;
  std::size_t pos_ = 0;
};

// The refusal for a field that was not read: a file that ends is cut
// short; otherwise `damage` names what is wrong.
ReadError refusal_of(Field field, ReadError damage) {
  return field == Field::END_OF_FILE ? ReadError::TRUNCATED : damage;
}

// A header field: a side or the maxval.
ReadError read_header_field(TextCursor& cursor, std::uint32_t limit, ReadError above_limit, std::uint32_t* value) {
  Field field = cursor.read_field(limit, value);
  if (field == Field::READ) return ReadError::NONE;
  return refusal_of(field, field == Field::ABOVE_LIMIT ? above_limit : ReadError::BAD_HEADER);
}

ReadError read_header(FileBytes file, PnmHeader& header) {
  if (!has_ppm_signature(file)) return ReadError::BAD_SIGNATURE;
  switch (file[1]) {
    case '2': header = {false, true}; break;
    case '3': header = {true, true}; break;
    case '5': header = {false, false}; break;
    case '6': header = {true, false}; break;
    default: return ReadError::UNSUPPORTED_PIXEL_FORMAT;  // bitmaps (P1, P4) and PAM (P7)
  }
  TextCursor cursor(file.subspan(2));
  ReadError error = read_header_field(cursor, MAX_IMAGE_SIDE, ReadError::SIDE_TOO_LARGE, &header.width);
  if (error == ReadError::NONE)
    error = read_header_field(cursor, MAX_IMAGE_SIDE, ReadError::SIDE_TOO_LARGE, &header.height);
  if (error == ReadError::NONE) error = read_header_field(cursor, MAX_MAXVAL, ReadError::BAD_HEADER, &header.maxval);
  if (error != ReadError::NONE) return error;
  if (header.maxval == 0) return ReadError::BAD_HEADER;
  if (!cursor.read_one_space()) return cursor.remaining() == 0 ? ReadError::TRUNCATED : ReadError::BAD_HEADER;
  header.raster_offset = 2 + cursor.pos();
  return check_dimensions(header.width, header.height);
}

D3DFORMAT format_of(const PnmHeader& header) { return header.colour ? D3DFMT_R8G8B8 : D3DFMT_L8; }

// Scales a sample of 0..maxval to 0..255, rounding to nearest.
std::uint8_t scale_to_byte(std::uint32_t sample, std::uint32_t maxval) {
  return static_cast<std::uint8_t>((sample * 255u + maxval / 2) / maxval);
}

// Samples arrive R,G,B; R8G8B8 stores B,G,R.
void store_sample(std::uint8_t* pixels, std::size_t index, bool colour, std::uint8_t value) {
  if (colour) index = index - index % 3 + (2 - index % 3);
  pixels[index] = value;
}

ReadError read_binary_samples(FileBytes raster, const PnmHeader& header, std::size_t sample_count,
                              std::uint8_t* pixels) {
  std::size_t bytes_per_sample = header.maxval > 255 ? 2 : 1;
  if (raster.size() / bytes_per_sample < sample_count) return ReadError::TRUNCATED;
  for (std::size_t i = 0; i < sample_count; ++i) {
    std::uint32_t sample = bytes_per_sample == 2 ? (std::uint32_t{raster[2 * i]} << 8) | raster[2 * i + 1]
                                                 : raster[i];
    if (sample > header.maxval) return ReadError::BAD_PIXEL_DATA;
    store_sample(pixels, i, header.colour, scale_to_byte(sample, header.maxval));
  }
  return ReadError::NONE;
}

ReadError read_plain_samples(FileBytes raster, const PnmHeader& header, std::size_t sample_count,
                             std::uint8_t* pixels) {
  TextCursor cursor(raster);
  for (std::size_t i = 0; i < sample_count; ++i) {
    std::uint32_t sample = 0;
    Field field = cursor.read_field(header.maxval, &sample);
    if (field != Field::READ) return refusal_of(field, ReadError::BAD_PIXEL_DATA);
    store_sample(pixels, i, header.colour, scale_to_byte(sample, header.maxval));
  }
  return ReadError::NONE;
}

}  // namespace

bool has_ppm_signature(FileBytes file) {
  // A comment may follow the magic number at once: "P6#made by hand\n...".
  return file.size() >= 3 && file[0] == 'P' && file[1] >= '1' && file[1] <= '7' &&
         (TextCursor::is_space(file[2]) || file[2] == '#');
}

ReadError read_ppm_info(FileBytes file, ImageInfo& info) {
  PnmHeader header;
  ReadError error = read_header(file, header);
  if (error != ReadError::NONE) return error;
  info = ImageInfo{header.width, header.height, 1, format_of(header), FileFormat::PPM};
  return ReadError::NONE;
}

ReadError read_ppm(FileBytes file, Image& image) {
  PnmHeader header;
  ReadError error = read_header(file, header);
  if (error != ReadError::NONE) return error;
  FileBytes raster = file.subspan(header.raster_offset);
  std::size_t sample_count = std::size_t{header.width} * header.height * (header.colour ? 3 : 1);
  // Plain samples take at least a digit and a separator each but the last.
  std::size_t least_bytes = header.plain ? 2 * sample_count - 1
                                         : sample_count * (header.maxval > 255 ? 2 : 1);
  if (raster.size() < least_bytes) return ReadError::TRUNCATED;

  ImageLevel level;
  try {
    level.pixels.resize(sample_count);
  } catch (const std::bad_alloc&) {
    return ReadError::OUT_OF_MEMORY;
  }
  error = header.plain ? read_plain_samples(raster, header, sample_count, level.pixels.data())
                       : read_binary_samples(raster, header, sample_count, level.pixels.data());
  if (error != ReadError::NONE) return error;
  level.width = header.width;
  level.height = header.height;
  set_single_level(image, format_of(header), std::move(level));
  return ReadError::NONE;
}

WriteError write_ppm(const ImageLevel& level, const char* path) {
  if (!is_whole_level(level, D3DFMT_A8R8G8B8)) return WriteError::INVALID_IMAGE;
  std::string out = "P6\n" + std::to_string(level.width) + " " + std::to_string(level.height) + "\n255\n";
  std::size_t header_size = out.size();
  std::size_t pixel_count = std::size_t{level.width} * level.height;
  try {
    out.resize(header_size + pixel_count * 3);
  } catch (const std::bad_alloc&) {
    return WriteError::OUT_OF_MEMORY;
  }
  const std::uint8_t* bgra = level.pixels.data();
  char* rgb = out.data() + header_size;
  for (std::size_t i = 0; i < pixel_count; ++i) {
    rgb[3 * i] = static_cast<char>(bgra[4 * i + 2]);
    rgb[3 * i + 1] = static_cast<char>(bgra[4 * i + 1]);
    rgb[3 * i + 2] = static_cast<char>(bgra[4 * i]);
  }
  common::OutputFile file;
  if (!file.open(path)) return WriteError::CANNOT_CREATE_FILE;
  if (std::fwrite(out.data(), 1, out.size(), file.stream()) != out.size()) return WriteError::WRITE_FAILED;
  return keep_written_file(file);
}

}  // namespace imagecodec
