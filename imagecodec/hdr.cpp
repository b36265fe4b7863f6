// Radiance HDR (RGBE) files. The header starts "#?RADIANCE" or "#?RGBE";
// FORMAT, when given, must be 32-bit_rle_rgbe. Scanlines are read flat or
// with the new-style run-length encoding, in any of the eight orientations
// of the resolution line ("-Y h +X w" is the usual one), and delivered top
// to bottom as A32B32G32R32F with alpha 1.
//
// Not supported: the XYZE format (refused), the old-style run-length
// encoding of very early writers (a file that its repeat markers make
// shorter than its pixels is refused; otherwise the markers read as
// pixels), and the EXPOSURE, COLORCORR and PIXASPECT header lines (the
// values are delivered as stored).
//
// The writer writes "-Y h +X w" files, run-length encoded where the format
// allows (widths 8 to 32767) and flat otherwise; alpha cannot be kept and
// negative values are stored as 0.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "imagecodec/formats.h"

namespace imagecodec {

namespace {

// New-style run-length scanlines carry their length in 15 bits and need at
// least this many pixels to be told apart from flat ones.
constexpr std::uint32_t MIN_RLE_LENGTH = 8;
constexpr std::uint32_t MAX_RLE_LENGTH = 32767;
constexpr std::uint32_t MAX_RUN = 127;
constexpr std::uint32_t MAX_LITERAL = 128;
constexpr std::uint32_t MIN_WORTHWHILE_RUN = 4;
// A header this long is not a Radiance file.
constexpr std::size_t MAX_HEADER_BYTES = 64 * 1024;

struct HdrHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The resolution line: scanlines run along the second axis, and the first
  // axis says in which order they come.
  bool scanlines_are_rows = true;  // "Y" first
  bool rows_top_down = true;       // "-Y"
  bool columns_left_right = true;  // "+X"
  std::size_t data_offset = 0;
  std::uint32_t scanline_count() const { return scanlines_are_rows ? height : width; }
  std::uint32_t scanline_length() const { return scanlines_are_rows ? width : height; }
};

// Gives the next line (without its '\n') from file at pos; false when no
// line ends before the limit.
bool next_line(FileBytes file, std::size_t limit, std::size_t& pos, std::string_view& line) {
  std::size_t end = pos;
  while (end < limit && file[end] != '\n') ++end;
  if (end >= limit) return false;
  line = std::string_view(reinterpret_cast<const char*>(file.data()) + pos, end - pos);
  pos = end + 1;
  return true;
}

// Parses "[+-][XY] number" at the front of text.
ReadError parse_axis(std::string_view& text, char& sign, char& axis, std::uint32_t& size) {
  if (text.size() < 2 || (text[0] != '+' && text[0] != '-') || (text[1] != 'X' && text[1] != 'Y'))
    return ReadError::BAD_HEADER;
  sign = text[0];
  axis = text[1];
  text.remove_prefix(2);
  if (text.empty() || text[0] != ' ') return ReadError::BAD_HEADER;
  while (!text.empty() && text[0] == ' ') text.remove_prefix(1);
  std::uint64_t value = 0;
  std::size_t digits = 0;
  while (!text.empty() && text[0] >= '0' && text[0] <= '9') {
    value = value * 10 + (text[0] - '0');
    if (value > MAX_IMAGE_SIDE) return ReadError::SIDE_TOO_LARGE;
    text.remove_prefix(1);
    ++digits;
  }
  if (digits == 0) return ReadError::BAD_HEADER;
  size = static_cast<std::uint32_t>(value);
  return ReadError::NONE;
}

ReadError parse_resolution(std::string_view line, HdrHeader& header) {
  char sign1, axis1, sign2, axis2;
  std::uint32_t size1, size2;
  ReadError error = parse_axis(line, sign1, axis1, size1);
  if (error != ReadError::NONE) return error;
  while (!line.empty() && line[0] == ' ') line.remove_prefix(1);
  error = parse_axis(line, sign2, axis2, size2);
  if (error != ReadError::NONE) return error;
  while (!line.empty() && (line[0] == ' ' || line[0] == '\r')) line.remove_prefix(1);
  if (!line.empty() || axis1 == axis2) return ReadError::BAD_HEADER;
  header.scanlines_are_rows = axis1 == 'Y';
  char y_sign = axis1 == 'Y' ? sign1 : sign2;
  char x_sign = axis1 == 'X' ? sign1 : sign2;
  header.height = axis1 == 'Y' ? size1 : size2;
  header.width = axis1 == 'X' ? size1 : size2;
  header.rows_top_down = y_sign == '-';
  header.columns_left_right = x_sign == '+';
  return check_dimensions(header.width, header.height);
}

ReadError read_header(FileBytes file, HdrHeader& header) {
  if (!has_hdr_signature(file)) return ReadError::BAD_SIGNATURE;
  std::size_t limit = std::min(file.size(), MAX_HEADER_BYTES);
  // No line end before the limit: a file cut short, or too long a header.
  ReadError no_line_end = limit == file.size() ? ReadError::TRUNCATED : ReadError::BAD_HEADER;
  std::size_t pos = 0;
  std::string_view line;
  if (!next_line(file, limit, pos, line)) return no_line_end;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line != "#?RADIANCE" && line != "#?RGBE") return ReadError::BAD_SIGNATURE;
  // Header lines run up to an empty line.
  for (;;) {
    if (!next_line(file, limit, pos, line)) return no_line_end;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    constexpr std::string_view FORMAT_KEY = "FORMAT=";
    if (!line.starts_with(FORMAT_KEY)) continue;
    std::string_view format = line.substr(FORMAT_KEY.size());
    if (format == "32-bit_rle_xyze") return ReadError::UNSUPPORTED_PIXEL_FORMAT;
    if (format != "32-bit_rle_rgbe") return ReadError::BAD_HEADER;
  }
  if (!next_line(file, limit, pos, line)) return no_line_end;
  ReadError error = parse_resolution(line, header);
  if (error != ReadError::NONE) return error;
  header.data_offset = pos;
  return ReadError::NONE;
}

// The fewest bytes that one scanline of this length can take.
std::size_t least_scanline_bytes(std::uint32_t length) {
  if (length < MIN_RLE_LENGTH || length > MAX_RLE_LENGTH) return std::size_t{length} * 4;
  return 4 + 4 * 2 * ((std::size_t{length} + MAX_RUN - 1) / MAX_RUN);
}

// Why pixel data is too short. Very early writers marked a run by a pixel
// whose three mantissas are 1 (the exponent counts the repeats), which
// makes a file shorter than its flat pixels; such a file is valid, but that
// encoding is not read here.
ReadError refusal_of_short_data(FileBytes data) {
  bool new_style_runs = data.size() >= 4 && data[0] == 2 && data[1] == 2 && (data[2] & 0x80) == 0;
  if (new_style_runs) return ReadError::TRUNCATED;
  for (std::size_t pos = 0; pos + 4 <= data.size(); pos += 4)
    if (data[pos] == 1 && data[pos + 1] == 1 && data[pos + 2] == 1) return ReadError::UNSUPPORTED_ENCODING;
  return ReadError::TRUNCATED;
}

// Decodes one scanline of `length` RGBE pixels from data at pos.
ReadError decode_scanline(FileBytes data, std::size_t& pos, std::uint32_t length, std::uint8_t* rgbe) {
  std::size_t remaining = data.size() - pos;
  bool rle = length >= MIN_RLE_LENGTH && length <= MAX_RLE_LENGTH && remaining >= 4 &&
             data[pos] == 2 && data[pos + 1] == 2 && (data[pos + 2] & 0x80) == 0;
  if (!rle) {
    std::size_t bytes = std::size_t{length} * 4;
    if (remaining < bytes) return refusal_of_short_data(data);
    std::memcpy(rgbe, data.data() + pos, bytes);
    pos += bytes;
    return ReadError::NONE;
  }
  if (((std::uint32_t{data[pos + 2]} << 8) | data[pos + 3]) != length) return ReadError::BAD_PIXEL_DATA;
  pos += 4;
  // Each of the four components comes as its own run of runs.
  for (int component = 0; component < 4; ++component) {
    std::uint32_t x = 0;
    while (x < length) {
      if (pos >= data.size()) return ReadError::TRUNCATED;
      std::uint32_t code = data[pos++];
      if (code > 128) {
        std::uint32_t run = code - 128;
        if (run > length - x) return ReadError::BAD_PIXEL_DATA;
        if (pos >= data.size()) return ReadError::TRUNCATED;
        std::uint8_t value = data[pos++];
        for (std::uint32_t i = 0; i < run; ++i) rgbe[(x + i) * 4 + component] = value;
        x += run;
      } else {
        if (code == 0 || code > length - x) return ReadError::BAD_PIXEL_DATA;
        if (code > data.size() - pos) return ReadError::TRUNCATED;
        for (std::uint32_t i = 0; i < code; ++i) rgbe[(x + i) * 4 + component] = data[pos + i];
        pos += code;
        x += code;
      }
    }
  }
  return ReadError::NONE;
}

float rgbe_component(std::uint8_t mantissa, float scale) { return (mantissa + 0.5f) * scale; }

}  // namespace

bool has_hdr_signature(FileBytes file) {
  std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  return text.starts_with("#?RADIANCE") || text.starts_with("#?RGBE");
}

ReadError read_hdr_info(FileBytes file, ImageInfo& info) {
  HdrHeader header;
  ReadError error = read_header(file, header);
  if (error != ReadError::NONE) return error;
  info = ImageInfo{header.width, header.height, 1, D3DFMT_A32B32G32R32F, FileFormat::HDR};
  return ReadError::NONE;
}

ReadError read_hdr(FileBytes file, Image& image) {
  HdrHeader header;
  ReadError error = read_header(file, header);
  if (error != ReadError::NONE) return error;
  std::uint32_t scanlines = header.scanline_count();
  std::uint32_t length = header.scanline_length();
  FileBytes data = file.subspan(header.data_offset);
  if (data.size() / least_scanline_bytes(length) < scanlines) return refusal_of_short_data(data);

  ImageLevel level;
  std::vector<std::uint8_t> rgbe;
  try {
    level.pixels.resize(level_size(D3DFMT_A32B32G32R32F, header.width, header.height));
    rgbe.resize(std::size_t{length} * 4);
  } catch (const std::bad_alloc&) {
    return ReadError::OUT_OF_MEMORY;
  }
  std::uint8_t* out = level.pixels.data();
  std::size_t pos = 0;
  for (std::uint32_t s = 0; s < scanlines; ++s) {
    error = decode_scanline(data, pos, length, rgbe.data());
    if (error != ReadError::NONE) return error;
    for (std::uint32_t i = 0; i < length; ++i) {
      std::uint32_t row = header.scanlines_are_rows ? s : i;
      std::uint32_t column = header.scanlines_are_rows ? i : s;
      if (!header.rows_top_down) row = header.height - 1 - row;
      if (!header.columns_left_right) column = header.width - 1 - column;
      const std::uint8_t* p = &rgbe[std::size_t{i} * 4];
      float pixel[4] = {0.0f, 0.0f, 0.0f, 1.0f};
      if (p[3] != 0) {
        float scale = std::ldexp(1.0f, int{p[3]} - (128 + 8));
        pixel[0] = rgbe_component(p[0], scale);
        pixel[1] = rgbe_component(p[1], scale);
        pixel[2] = rgbe_component(p[2], scale);
      }
      std::memcpy(out + (std::size_t{row} * header.width + column) * sizeof pixel, pixel, sizeof pixel);
    }
  }
  level.width = header.width;
  level.height = header.height;
  set_single_level(image, D3DFMT_A32B32G32R32F, std::move(level));
  return ReadError::NONE;
}

namespace {

// The largest value RGBE holds; larger ones (and infinities) are clamped.
constexpr float MAX_RGBE_VALUE = 1.7e38f;

float storable(float v) {
  if (!(v > 0.0f)) return 0.0f;  // negative, zero and NaN
  return v < MAX_RGBE_VALUE ? v : MAX_RGBE_VALUE;
}

// Takes one A32B32G32R32F pixel (floats R,G,B,A).
void float_to_rgbe(const std::uint8_t* pixel, std::uint8_t* rgbe) {
  float rgb[3];
  std::memcpy(rgb, pixel, sizeof rgb);
  float r = storable(rgb[0]), g = storable(rgb[1]), b = storable(rgb[2]);
  float largest = std::max(r, std::max(g, b));
  if (largest < 1e-38f) {
    rgbe[0] = rgbe[1] = rgbe[2] = rgbe[3] = 0;
    return;
  }
  int exponent = 0;
  float scale = std::frexp(largest, &exponent) * 256.0f / largest;
  rgbe[0] = static_cast<std::uint8_t>(std::min(r * scale, 255.0f));
  rgbe[1] = static_cast<std::uint8_t>(std::min(g * scale, 255.0f));
  rgbe[2] = static_cast<std::uint8_t>(std::min(b * scale, 255.0f));
  rgbe[3] = static_cast<std::uint8_t>(exponent + 128);
}

// Appends one component of a scanline as runs of equal bytes and literal
// stretches.
void encode_component(const std::uint8_t* rgbe, std::uint32_t length, int component, std::string& out) {
  auto at = [&](std::uint32_t x) { return rgbe[std::size_t{x} * 4 + component]; };
  auto run_at = [&](std::uint32_t x) {
    std::uint32_t run = 1;
    while (x + run < length && run < MAX_RUN && at(x + run) == at(x)) ++run;
    return run;
  };
  std::uint32_t x = 0;
  while (x < length) {
    std::uint32_t run = run_at(x);
    if (run >= MIN_WORTHWHILE_RUN) {
      out.push_back(static_cast<char>(128 + run));
      out.push_back(static_cast<char>(at(x)));
      x += run;
      continue;
    }
    // A literal stretch up to the next worthwhile run.
    std::uint32_t end = x + run;
    while (end < length && end - x < MAX_LITERAL) {
      std::uint32_t next = run_at(end);
      if (next >= MIN_WORTHWHILE_RUN) break;
      end = std::min(end + next, std::min(length, x + MAX_LITERAL));
    }
    out.push_back(static_cast<char>(end - x));
    for (std::uint32_t i = x; i < end; ++i) out.push_back(static_cast<char>(at(i)));
    x = end;
  }
}

}  // namespace

WriteError write_hdr(const ImageLevel& level, const char* path) {
  if (!is_whole_level(level, D3DFMT_A32B32G32R32F)) return WriteError::INVALID_IMAGE;
  std::string out = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(level.height) + " +X " +
                    std::to_string(level.width) + "\n";
  std::uint32_t width = level.width;
  bool rle = width >= MIN_RLE_LENGTH && width <= MAX_RLE_LENGTH;
  std::vector<std::uint8_t> rgbe(std::size_t{width} * 4);
  const std::uint8_t* in = level.pixels.data();
  common::OutputFile file;
  if (!file.open(path)) return WriteError::CANNOT_CREATE_FILE;
  for (std::uint32_t y = 0; y < level.height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x)
      float_to_rgbe(in + (std::size_t{y} * width + x) * 16, &rgbe[std::size_t{x} * 4]);
    if (rle) {
      out.push_back(2);
      out.push_back(2);
      out.push_back(static_cast<char>(width >> 8));
      out.push_back(static_cast<char>(width & 0xFF));
      for (int component = 0; component < 4; ++component) encode_component(rgbe.data(), width, component, out);
    } else {
      out.append(reinterpret_cast<const char*>(rgbe.data()), rgbe.size());
    }
    // Written in slices so that a large image never needs its whole file in memory.
    if (out.size() >= (1u << 20) || y + 1 == level.height) {
      if (std::fwrite(out.data(), 1, out.size(), file.stream()) != out.size()) return WriteError::WRITE_FAILED;
      out.clear();
    }
  }
  return keep_written_file(file);
}

}  // namespace imagecodec
