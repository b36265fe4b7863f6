// Portable float maps: "PF" (three floats a pixel, to A32B32G32R32F with
// alpha 1) and "Pf" (one float, to R32F). The sign of the scale gives the
// byte order (negative: little-endian); its size is not applied. Rows are
// stored bottom to top and delivered top to bottom.
//
// Not supported: the four-channel "PF4" variant (refused).
//
// The writer writes "PF" little-endian (scale -1.0), rows bottom to top;
// alpha cannot be kept.

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "softd3d/formats.h"

namespace {

// The fields are meaningful only after read_header has returned true; data_offset counts from the
// start of the file.
struct PfmHeader {
  bool colour = false;
  bool little_endian = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t data_offset = 0;
  std::uint32_t channels() const { return colour ? 3 : 1; }
};

bool is_space(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A whitespace-separated token of the header, bounded by the file.
std::string_view next_token(FileBytes file, std::size_t& pos) {
  while (pos < file.size() && is_space(file[pos])) ++pos;
  // The token is a view into the file, not a copy, and is empty at the end of the data. The
  // 64-byte cap splits a longer run, leaving its rest to be read next.
  std::size_t start = pos;
  while (pos < file.size() && !is_space(file[pos]) && pos - start < 64) ++pos;
  return std::string_view(reinterpret_cast<const char*>(file.data()) + start, pos - start);
}

// Accepts plain decimal digits only, so a sign or a fraction is refused. Zero passes here and is
// left to the dimension check that ends read_header.
bool parse_side(std::string_view token, std::uint32_t& side) {
  if (token.empty()) return false;
  std::uint64_t value = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    // Testing after every digit stops a long number early; 64 digits would otherwise wrap the
    // 64-bit value.
    if (value > MAX_IMAGE_SIDE) return false;
  }
  side = static_cast<std::uint32_t>(value);
  return true;
}

bool read_header(FileBytes file, PfmHeader& header) {
  std::size_t pos = 0;
  // The whitespace test on the third byte is what turns "PF4" away.
  if (file.size() < 3 || file[0] != 'P' || (file[1] != 'F' && file[1] != 'f') || !is_space(file[2]))
    return false;
  header.colour = file[1] == 'F';
  // Starts on the whitespace after the magic, which next_token skips.
  pos = 2;
  if (!parse_side(next_token(file, pos), header.width)) return false;
  if (!parse_side(next_token(file, pos), header.height)) return false;
  std::string_view scale_text = next_token(file, pos);
  // std::from_chars does not accept a leading plus, so "+1.0" has to lose it first.
  if (!scale_text.empty() && scale_text[0] == '+') scale_text.remove_prefix(1);
  double scale = 0.0;
  auto [end, ec] = std::from_chars(scale_text.data(), scale_text.data() + scale_text.size(), scale);
  // The whole token must be consumed: "1.0x" parses as 1.0 but stops short of the end and is
  // refused.
  if (ec != std::errc() || end != scale_text.data() + scale_text.size()) return false;
  // A zero or non-finite scale gives no byte order.
  if (scale == 0.0 || !std::isfinite(scale)) return false;
  header.little_endian = scale < 0.0;
  // Exactly one whitespace byte separates the header from the data.
  if (pos >= file.size() || !is_space(file[pos])) return false;
  // Further whitespace must not be skipped, since a pixel byte may have the same value as a space
  // or newline. For "PF\n2 2\n-1.0\n" the scale ends at offset 11, so the data starts at 12.
  header.data_offset = pos + 1;
  return dimensions_acceptable(header.width, header.height);
}

D3DFORMAT format_of(const PfmHeader& header) {
  return header.colour ? D3DFMT_A32B32G32R32F : D3DFMT_R32F;
}

// Assembles the bits in the file's byte order: big-endian 3F 80 00 00 gives 0x3F800000, which is
// 1.0.
float read_float(const std::uint8_t* bytes, bool little_endian) {
  std::uint32_t bits = little_endian ? common::load_u32(bytes)
                                     : std::uint32_t{bytes[3]} | (std::uint32_t{bytes[2]} << 8) |
                                           (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[0]} << 24);
  float value;
  // Copying the bits avoids the aliasing and alignment trouble of a pointer cast.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

// Checks the header only, so a file with too few pixel bytes passes here and fails in read_pfm.
HRESULT read_pfm_info(FileBytes file, ImageInfo& info) {
  PfmHeader header;
  if (!read_header(file, header)) return D3DXERR_INVALIDDATA;
  info = ImageInfo{header.width, header.height, 1, format_of(header), FileFormat::PFM};
  return D3D_OK;
}

HRESULT read_pfm(FileBytes file, Image& image) {
  PfmHeader header;
  if (!read_header(file, header)) return D3DXERR_INVALIDDATA;
  std::size_t row_floats = std::size_t{header.width} * header.channels();
  FileBytes data = file.subspan(header.data_offset);
  // Counts the whole rows present before anything is allocated; dividing avoids a product that
  // could overflow. A 2x2 colour file has 24-byte rows: 47 bytes hold one row and are refused, 50
  // hold two and the surplus is ignored. The width must not be zero here.
  if (data.size() / (row_floats * 4) < header.height) return D3DXERR_INVALIDDATA;

  D3DFORMAT format = format_of(header);
  ImageLevel level;
  try {
    level.pixels.resize(level_size(format, header.width, header.height));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  std::size_t out_pitch = row_pitch(format, header.width);
  for (std::uint32_t stored_row = 0; stored_row < header.height; ++stored_row) {
    const std::uint8_t* in = data.data() + stored_row * row_floats * 4;
    // Mirrors the row order: with a height of 4, stored row 0 lands in output row 3.
    std::uint8_t* out = level.pixels.data() + std::size_t{header.height - 1 - stored_row} * out_pitch;
    for (std::uint32_t x = 0; x < header.width; ++x) {
      // The loop below overwrites three values for colour, leaving alpha at 1, and just the first
      // for "Pf".
      float pixel[4] = {0.0f, 0.0f, 0.0f, 1.0f};
      for (std::uint32_t c = 0; c < header.channels(); ++c)
        pixel[c] = read_float(in + (std::size_t{x} * header.channels() + c) * 4, header.little_endian);
      // Four floats for colour, including the added alpha, or the single float of R32F.
      std::size_t pixel_bytes = header.colour ? 16 : 4;
      std::memcpy(out + x * pixel_bytes, pixel, pixel_bytes);
    }
  }
  level.width = header.width;
  level.height = header.height;
  // Comes last because the level's pixels are moved away; a failed read returns earlier and leaves
  // the image untouched.
  set_single_level(image, format, std::move(level));
  return D3D_OK;
}

// Writes to a stream the caller has opened and leaves it open. A failure part way through can
// leave an incomplete file behind.
HRESULT write_pfm(const ImageLevel& level, std::FILE* file) {
  if (file == nullptr || !is_whole_level(level, D3DFMT_A32B32G32R32F)) return D3DERR_INVALIDCALL;
  std::string header = "PF\n" + std::to_string(level.width) + " " + std::to_string(level.height) + "\n-1.0\n";
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) return E_FAIL;
  // One row of three 4-byte floats a pixel, reused for every row.
  std::vector<std::uint8_t> row(std::size_t{level.width} * 12);
  std::size_t in_pitch = row_pitch(D3DFMT_A32B32G32R32F, level.width);
  for (std::uint32_t stored_row = 0; stored_row < level.height; ++stored_row) {
    // The same mirroring as in read_pfm, so the bottom row goes out first.
    const std::uint8_t* in = level.pixels.data() + std::size_t{level.height - 1 - stored_row} * in_pitch;
    for (std::uint32_t x = 0; x < level.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        std::uint32_t bits;
        // Steps over 16 bytes a pixel but takes only the first 12, which drops alpha. Moving raw
        // bits keeps every value exact, NaNs included.
        std::memcpy(&bits, in + std::size_t{x} * 16 + c * 4, sizeof bits);
        common::store_u32(&row[(std::size_t{x} * 3 + c) * 4], bits);
      }
    }
    if (std::fwrite(row.data(), 1, row.size(), file) != row.size()) return E_FAIL;
  }
  // Buffered bytes may reach the disk only now, so a full disk can first show up here.
  if (std::fflush(file) != 0) return E_FAIL;
  return D3D_OK;
}
