// Portable float maps: "PF" (three floats a pixel, to A32B32G32R32F with
// alpha 1) and "Pf" (one float, to R32F). The sign of the scale gives the
// byte order (negative: little-endian); its size is not applied. Rows are
// stored bottom to top and delivered top to bottom.
//
// Not supported: the four-channel "PF4" variant (refused as unsupported).
//
// The writer writes "PF" little-endian (scale -1.0), rows bottom to top;
// alpha cannot be kept.

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "imagecodec/formats.h"

namespace imagecodec {

namespace {

struct PfmHeader {
  bool colour = false;
  bool little_endian = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t data_offset = 0;
  std::uint32_t channels() const { return colour ? 3 : 1; }
};

bool is_space(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A whitespace-separated token of the header, bounded by the file. Every
// token is followed by whitespace, so one that runs to the end of the file
// may have been cut.
bool next_token(FileBytes file, std::size_t& pos, std::string_view& token) {
  while (pos < file.size() && is_space(file[pos])) ++pos;
  std::size_t start = pos;
  while (pos < file.size() && !is_space(file[pos]) && pos - start < 64) ++pos;
  token = std::string_view(reinterpret_cast<const char*>(file.data()) + start, pos - start);
  return pos < file.size();
}

ReadError parse_side(std::string_view token, std::uint32_t& side) {
  if (token.empty()) return ReadError::BAD_HEADER;
  std::uint64_t value = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return ReadError::BAD_HEADER;
    value = value * 10 + (c - '0');
    if (value > MAX_IMAGE_SIDE) return ReadError::SIDE_TOO_LARGE;
  }
  side = static_cast<std::uint32_t>(value);
  return ReadError::NONE;
}

ReadError read_header(FileBytes file, PfmHeader& header) {
  if (!has_pfm_signature(file)) return ReadError::BAD_SIGNATURE;
  // "PF4" carries four channels a pixel.
  if (file[2] == '4') return ReadError::UNSUPPORTED_PIXEL_FORMAT;
  header.colour = file[1] == 'F';
  std::size_t pos = 2;
  std::string_view token;
  for (std::uint32_t* side : {&header.width, &header.height}) {
    if (!next_token(file, pos, token)) return ReadError::TRUNCATED;
    ReadError error = parse_side(token, *side);
    if (error != ReadError::NONE) return error;
  }
  if (!next_token(file, pos, token)) return ReadError::TRUNCATED;
  std::string_view scale_text = token;
  if (!scale_text.empty() && scale_text[0] == '+') scale_text.remove_prefix(1);
  double scale = 0.0;
  auto [end, ec] = std::from_chars(scale_text.data(), scale_text.data() + scale_text.size(), scale);
  if (ec != std::errc() || end != scale_text.data() + scale_text.size()) return ReadError::BAD_HEADER;
  // A zero or non-finite scale gives no byte order.
  if (scale == 0.0 || !std::isfinite(scale)) return ReadError::BAD_HEADER;
  header.little_endian = scale < 0.0;
  // Exactly one whitespace byte separates the header from the data.
  if (!is_space(file[pos])) return ReadError::BAD_HEADER;
  header.data_offset = pos + 1;
  return check_dimensions(header.width, header.height);
}

D3DFORMAT format_of(const PfmHeader& header) {
  return header.colour ? D3DFMT_A32B32G32R32F : D3DFMT_R32F;
}

float read_float(const std::uint8_t* bytes, bool little_endian) {
  std::uint32_t bits = little_endian ? common::load_u32(bytes)
                                     : std::uint32_t{bytes[3]} | (std::uint32_t{bytes[2]} << 8) |
                                           (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[0]} << 24);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

bool has_pfm_signature(FileBytes file) {
  if (file.size() < 3 || file[0] != 'P') return false;
  if (file[1] == 'F' && file[2] == '4') return file.size() >= 4 && is_space(file[3]);
  return (file[1] == 'F' || file[1] == 'f') && is_space(file[2]);
}

ReadError read_pfm_info(FileBytes file, ImageInfo& info) {
  PfmHeader header;
  ReadError error = read_header(file, header);
  if (error != ReadError::NONE) return error;
  info = ImageInfo{header.width, header.height, 1, format_of(header), FileFormat::PFM};
  return ReadError::NONE;
}

ReadError read_pfm(FileBytes file, Image& image) {
  PfmHeader header;
  ReadError error = read_header(file, header);
  if (error != ReadError::NONE) return error;
  std::size_t row_floats = std::size_t{header.width} * header.channels();
  FileBytes data = file.subspan(header.data_offset);
  if (data.size() / (row_floats * 4) < header.height) return ReadError::TRUNCATED;

  D3DFORMAT format = format_of(header);
  ImageLevel level;
  try {
    level.pixels.resize(level_size(format, header.width, header.height));
  } catch (const std::bad_alloc&) {
    return ReadError::OUT_OF_MEMORY;
  }
  std::size_t out_pitch = row_pitch(format, header.width);
  for (std::uint32_t stored_row = 0; stored_row < header.height; ++stored_row) {
    const std::uint8_t* in = data.data() + stored_row * row_floats * 4;
    std::uint8_t* out = level.pixels.data() + std::size_t{header.height - 1 - stored_row} * out_pitch;
    for (std::uint32_t x = 0; x < header.width; ++x) {
      float pixel[4] = {0.0f, 0.0f, 0.0f, 1.0f};
      for (std::uint32_t c = 0; c < header.channels(); ++c)
        pixel[c] = read_float(in + (std::size_t{x} * header.channels() + c) * 4, header.little_endian);
      std::size_t pixel_bytes = header.colour ? 16 : 4;
      std::memcpy(out + x * pixel_bytes, pixel, pixel_bytes);
    }
  }
  level.width = header.width;
  level.height = header.height;
  set_single_level(image, format, std::move(level));
  return ReadError::NONE;
}

WriteError write_pfm(const ImageLevel& level, const char* path) {
  if (!is_whole_level(level, D3DFMT_A32B32G32R32F)) return WriteError::INVALID_IMAGE;
  std::string header = "PF\n" + std::to_string(level.width) + " " + std::to_string(level.height) + "\n-1.0\n";
  std::vector<std::uint8_t> row(std::size_t{level.width} * 12);
  common::OutputFile file;
  if (!file.open(path)) return WriteError::CANNOT_CREATE_FILE;
  if (std::fwrite(header.data(), 1, header.size(), file.stream()) != header.size()) return WriteError::WRITE_FAILED;
  std::size_t in_pitch = row_pitch(D3DFMT_A32B32G32R32F, level.width);
  for (std::uint32_t stored_row = 0; stored_row < level.height; ++stored_row) {
    const std::uint8_t* in = level.pixels.data() + std::size_t{level.height - 1 - stored_row} * in_pitch;
    for (std::uint32_t x = 0; x < level.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        std::uint32_t bits;
        std::memcpy(&bits, in + std::size_t{x} * 16 + c * 4, sizeof bits);
        common::store_u32(&row[(std::size_t{x} * 3 + c) * 4], bits);
      }
    }
    if (std::fwrite(row.data(), 1, row.size(), file.stream()) != row.size()) return WriteError::WRITE_FAILED;
  }
  return keep_written_file(file);
}

}  // namespace imagecodec
