// DDS files with the legacy 124-byte header: DXT1 to DXT5, the 8-bit and
// 16-bit RGB, luminance and alpha formats named by bit masks, and the
// float formats named by their D3DFORMAT code in the FourCC field, each
// with an optional mip chain.
//
// Does not support cube maps, volume textures or the "DX10" extended
// header: such files are refused as unsupported. Rows are taken as
// tightly packed whatever the pitch field says, as D3DX writes them.

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "common/byte_cursor.h"
#include "common/little_endian.h"
#include "imagecodec/formats.h"

namespace imagecodec {

namespace {

// Compared and stored through the little-endian load and store helpers, so the file begins with
// the bytes "DDS " in that order on disk.
constexpr std::uint32_t DDS_MAGIC = make_fourcc('D', 'D', 'S', ' ');
constexpr std::uint32_t DX10_FOURCC = make_fourcc('D', 'X', '1', '0');
constexpr std::uint32_t DDS_HEADER_SIZE = 124;
constexpr std::uint32_t DDS_PIXELFORMAT_SIZE = 32;
// The magic's 4 bytes and the header's 124 make 128. Level data starts at this offset, and the
// writer's header buffer has exactly this size.
constexpr std::size_t DDS_DATA_OFFSET = 4 + DDS_HEADER_SIZE;

// Bits of the header's flags field. Reading consults only DDSD_DEPTH and DDSD_MIPMAPCOUNT; the
// others are just written, so a file that lacks them is still accepted.
constexpr std::uint32_t DDSD_CAPS = 0x1;
constexpr std::uint32_t DDSD_HEIGHT = 0x2;
constexpr std::uint32_t DDSD_WIDTH = 0x4;
constexpr std::uint32_t DDSD_PITCH = 0x8;
constexpr std::uint32_t DDSD_PIXELFORMAT = 0x1000;
constexpr std::uint32_t DDSD_MIPMAPCOUNT = 0x20000;
constexpr std::uint32_t DDSD_LINEARSIZE = 0x80000;
constexpr std::uint32_t DDSD_DEPTH = 0x800000;

// Bits of the pixel format's flags. When reading, DDPF_FOURCC chooses between code and masks and
// the two alpha bits decide whether the alpha mask counts; DDPF_RGB and DDPF_LUMINANCE are not
// tested.
constexpr std::uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr std::uint32_t DDPF_ALPHA = 0x2;
constexpr std::uint32_t DDPF_FOURCC = 0x4;
constexpr std::uint32_t DDPF_RGB = 0x40;
constexpr std::uint32_t DDPF_LUMINANCE = 0x20000;

constexpr std::uint32_t DDSCAPS_COMPLEX = 0x8;
constexpr std::uint32_t DDSCAPS_TEXTURE = 0x1000;
constexpr std::uint32_t DDSCAPS_MIPMAP = 0x400000;
constexpr std::uint32_t DDSCAPS2_CUBEMAP = 0x200;
constexpr std::uint32_t DDSCAPS2_VOLUME = 0x200000;

// One row serves both directions. Writing stores all the fields, while recognition compares the
// bit count and masks and ignores `flags`. No two rows may share a bit count and all four masks,
// or the later one could never be recognised.
struct MaskedFormat {
  D3DFORMAT format;
  std::uint32_t flags, bit_count, r_mask, g_mask, b_mask, a_mask;
};

// The formats named by bit masks, as written and as recognised.
constexpr MaskedFormat MASKED_FORMATS[] = {
    {D3DFMT_A8R8G8B8, DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {D3DFMT_X8R8G8B8, DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {D3DFMT_A8B8G8R8, DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {D3DFMT_X8B8G8R8, DDPF_RGB, 32, 0xFF, 0xFF00, 0xFF0000, 0},
    {D3DFMT_R8G8B8, DDPF_RGB, 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {D3DFMT_R5G6B5, DDPF_RGB, 16, 0xF800, 0x7E0, 0x1F, 0},
    {D3DFMT_X1R5G5B5, DDPF_RGB, 16, 0x7C00, 0x3E0, 0x1F, 0},
    {D3DFMT_A1R5G5B5, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {D3DFMT_A4R4G4B4, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0xF00, 0xF0, 0xF, 0xF000},
    {D3DFMT_L8, DDPF_LUMINANCE, 8, 0xFF, 0, 0, 0},
    {D3DFMT_A8L8, DDPF_LUMINANCE | DDPF_ALPHAPIXELS, 16, 0xFF, 0, 0, 0xFF00},
    {D3DFMT_A8, DDPF_ALPHA, 8, 0, 0, 0, 0xFF},
};

// Formats that have no masks carry their D3DFORMAT code as the FourCC.
bool is_numeric_fourcc_format(D3DFORMAT format) {
  return format == D3DFMT_R32F || format == D3DFMT_A32B32G32R32F;
}

// What the rest of the reader needs, with `level_count` already limited to levels that can exist
// and that the file holds.
struct DdsHeader {
  std::uint32_t width = 0, height = 0, level_count = 1;
  D3DFORMAT format = D3DFMT_UNKNOWN;
};

// Both the query and the reader go through this function, so they accept the same files and report
// the same errors. `header` is assigned only after every check has passed and keeps its old values
// on failure.
ReadError parse_header(FileBytes file, DdsHeader& header) {
  if (!has_dds_signature(file)) return ReadError::BAD_SIGNATURE;
  common::ByteCursor cur(file);
  std::uint32_t size, flags, height, width, pitch, depth, mip_count;
  if (!cur.skip(4) || !cur.read_u32(&size)) return ReadError::TRUNCATED;
  if (size != DDS_HEADER_SIZE) return ReadError::BAD_HEADER;
  // The 11 skipped words bring the cursor to byte 76, where the pixel format begins: 4 for the
  // magic, 4 for the size, 24 for six fields and 44 skipped. The pitch is read just to move past
  // it.
  if (!cur.read_u32(&flags) || !cur.read_u32(&height) || !cur.read_u32(&width) || !cur.read_u32(&pitch) ||
      !cur.read_u32(&depth) || !cur.read_u32(&mip_count) || !cur.skip(11 * 4))
    return ReadError::TRUNCATED;
  std::uint32_t pf_size, pf_flags, fourcc, bit_count, r_mask, g_mask, b_mask, a_mask;
  if (!cur.read_u32(&pf_size) || !cur.read_u32(&pf_flags) || !cur.read_u32(&fourcc) || !cur.read_u32(&bit_count) ||
      !cur.read_u32(&r_mask) || !cur.read_u32(&g_mask) || !cur.read_u32(&b_mask) || !cur.read_u32(&a_mask))
    return ReadError::TRUNCATED;
  std::uint32_t caps, caps2;
  // Skipping the last three words proves that all 128 header bytes are present, which the
  // subtraction from the file size further down relies on.
  if (!cur.read_u32(&caps) || !cur.read_u32(&caps2) || !cur.skip(3 * 4)) return ReadError::TRUNCATED;
  // Some writers leave the pixel-format size at zero; any other wrong
  // value means the header is not what we think it is.
  if (pf_size != DDS_PIXELFORMAT_SIZE && pf_size != 0) return ReadError::BAD_HEADER;
  if ((caps2 & (DDSCAPS2_CUBEMAP | DDSCAPS2_VOLUME)) != 0) return ReadError::UNSUPPORTED_TEXTURE_KIND;
  // The depth flag alone does not make a volume: a depth of 0 or 1 is taken as a flat texture.
  if ((flags & DDSD_DEPTH) != 0 && depth > 1) return ReadError::UNSUPPORTED_TEXTURE_KIND;
  ReadError size_error = check_dimensions(width, height);
  if (size_error != ReadError::NONE) return size_error;

  D3DFORMAT format = D3DFMT_UNKNOWN;
  // A FourCC takes precedence: when its flag is set, the masks are not looked at, even if the code
  // turns out to be unknown.
  if ((pf_flags & DDPF_FOURCC) != 0) {
    auto named = static_cast<D3DFORMAT>(fourcc);
    if (is_block_compressed(named) || is_numeric_fourcc_format(named)) format = named;
  } else {
    // An alpha mask counts only when a flag announces alpha. A 32-bit file with red 0xFF0000,
    // green 0xFF00, blue 0xFF and alpha mask 0xFF000000 but neither alpha flag therefore matches
    // D3DFMT_X8R8G8B8, not D3DFMT_A8R8G8B8.
    std::uint32_t alpha = (pf_flags & (DDPF_ALPHAPIXELS | DDPF_ALPHA)) != 0 ? a_mask : 0;
    for (const MaskedFormat& m : MASKED_FORMATS) {
      if (m.bit_count == bit_count && m.r_mask == r_mask && m.g_mask == g_mask && m.b_mask == b_mask &&
          m.a_mask == alpha) {
        format = m.format;
        break;
      }
    }
  }
  if (format == D3DFMT_UNKNOWN) {
    bool extended_header = (pf_flags & DDPF_FOURCC) != 0 && fourcc == DX10_FOURCC;
    return extended_header ? ReadError::UNSUPPORTED_HEADER : ReadError::UNSUPPORTED_PIXEL_FORMAT;
  }

  std::uint32_t level_count = 1;
  // Either the flag or the mipmap capability is enough to make the count valid, since one may be
  // set without the other. A count of 0 still means the top level alone.
  if (((flags & DDSD_MIPMAPCOUNT) != 0 || (caps & DDSCAPS_MIPMAP) != 0) && mip_count > 1) level_count = mip_count;
  // A count past 1x1 names levels that cannot exist; the real ones come first.
  std::uint32_t full = full_mip_count(width, height);
  if (level_count > full) level_count = full;

  std::size_t needed = 0;
  // An 8x8 DXT1 file with four levels needs 32 + 8 + 8 + 8 = 56 bytes, because levels smaller than
  // a block still take a whole one.
  for (std::uint32_t j = 0; j < level_count; ++j)
    needed += level_size(format, mip_side(width, j), mip_side(height, j));
  // The file is known to hold the full header, so this cannot wrap below zero. Bytes beyond the
  // last level are allowed.
  if (needed > file.size() - DDS_DATA_OFFSET) return ReadError::TRUNCATED;

  header.width = width;
  header.height = height;
  header.level_count = level_count;
  header.format = format;
  return ReadError::NONE;
}

}  // namespace

// The length test must come first, because the load reads four bytes.
bool has_dds_signature(FileBytes file) { return file.size() >= 4 && common::load_u32(file.data()) == DDS_MAGIC; }

// Although no pixels are copied, a file too short for its levels fails here too. `info` is left
// alone on failure.
ReadError read_dds_info(FileBytes file, ImageInfo& info) {
  DdsHeader header;
  ReadError error = parse_header(file, header);
  if (error != ReadError::NONE) return error;
  info = ImageInfo{header.width, header.height, header.level_count, header.format, FileFormat::DDS};
  return ReadError::NONE;
}

// Builds the levels in a local image and moves it out at the end, so `image` is unchanged when the
// header is refused.
ReadError read_dds(FileBytes file, Image& image) {
  DdsHeader header;
  ReadError error = parse_header(file, header);
  if (error != ReadError::NONE) return error;
  Image result;
  result.format = header.format;
  result.levels.resize(header.level_count);
  // Levels follow one another without padding, largest first, so each one's offset is the sum of
  // the sizes before it.
  std::size_t offset = DDS_DATA_OFFSET;
  for (std::uint32_t j = 0; j < header.level_count; ++j) {
    ImageLevel& level = result.levels[j];
    level.width = mip_side(header.width, j);
    level.height = mip_side(header.height, j);
    std::size_t size = level_size(header.format, level.width, level.height);
    // parse_header checked that every level lies within the file.
    level.pixels.assign(file.begin() + static_cast<std::ptrdiff_t>(offset),
                        file.begin() + static_cast<std::ptrdiff_t>(offset + size));
    offset += size;
  }
  image = std::move(result);
  return ReadError::NONE;
}

namespace {

// True when the levels are a mip chain from the top level down, each whole:
// what the header's one size and level count can describe.
bool is_whole_chain(const Image& image) {
  // Needs at least one level; the caller tests for an empty list before calling.
  const ImageLevel& top = image.levels[0];
  // An 8x8 image can have at most four levels: 8, 4, 2 and 1 pixels a side. Any more would be cut
  // off by parse_header when the file is read back.
  if (image.levels.size() > full_mip_count(top.width, top.height)) return false;
  for (std::uint32_t j = 0; j < image.levels.size(); ++j) {
    const ImageLevel& level = image.levels[j];
    if (level.width != mip_side(top.width, j) || level.height != mip_side(top.height, j) ||
        !is_whole_level(level, image.format))
      return false;
  }
  return true;
}

}  // namespace

namespace {

// The 128 bytes in front of the levels; INVALID_IMAGE for an image that a
// DDS file cannot hold.
WriteError make_dds_header(const Image& image, std::uint8_t (&header)[DDS_DATA_OFFSET]) {
  if (image.levels.empty() || !is_supported_format(image.format) || !is_whole_chain(image))
    return WriteError::INVALID_IMAGE;
  const ImageLevel& top = image.levels[0];
  auto level_count = static_cast<std::uint32_t>(image.levels.size());
  bool compressed = is_block_compressed(image.format);

  // Fields not stored below must read as zero. Among them are the depth and the second
  // capabilities word, where stray bits could make the reader refuse the file as a volume or cube
  // map.
  std::fill(std::begin(header), std::end(header), std::uint8_t{0});
  common::store_u32(header, DDS_MAGIC);
  common::store_u32(header + 4, DDS_HEADER_SIZE);
  std::uint32_t flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT |
                        (compressed ? DDSD_LINEARSIZE : DDSD_PITCH);
  common::store_u32(header + 8, flags);
  common::store_u32(header + 12, top.height);
  common::store_u32(header + 16, top.width);
  // This one field has two meanings, told apart by the flag chosen above: the byte size of the
  // whole top level for block formats, the bytes in one row for the rest. For D3DFMT_A8R8G8B8 at
  // width 8 it is 32.
  common::store_u32(header + 20, static_cast<std::uint32_t>(compressed ? level_size(image.format, top.width, top.height)
                                                             : row_pitch(image.format, top.width)));
  common::store_u32(header + 28, level_count);

  std::uint8_t* pf = header + 76;
  common::store_u32(pf, DDS_PIXELFORMAT_SIZE);
  // These formats are stored as their own D3DFORMAT value, the same value parse_header casts back.
  // The bit count and masks stay zero.
  if (compressed || is_numeric_fourcc_format(image.format)) {
    common::store_u32(pf + 4, DDPF_FOURCC);
    common::store_u32(pf + 8, image.format);
  } else {
    const MaskedFormat* masked = nullptr;
    for (const MaskedFormat& m : MASKED_FORMATS)
      if (m.format == image.format) masked = &m;
    // Reached by a supported format that is neither stored as a code nor listed in the table, as
    // the header has no way to name it.
    if (masked == nullptr) return WriteError::INVALID_IMAGE;
    common::store_u32(pf + 4, masked->flags);
    common::store_u32(pf + 12, masked->bit_count);
    common::store_u32(pf + 16, masked->r_mask);
    common::store_u32(pf + 20, masked->g_mask);
    common::store_u32(pf + 24, masked->b_mask);
    common::store_u32(pf + 28, masked->a_mask);
  }
  // The mipmap bits are set only for a real chain, although the level count and its flag are
  // written even for a single level.
  std::uint32_t caps = DDSCAPS_TEXTURE | (level_count > 1 ? DDSCAPS_COMPLEX | DDSCAPS_MIPMAP : 0);
  common::store_u32(header + 108, caps);
  return WriteError::NONE;
}

// Writes at the stream's current position and stops at the first short write, leaving what was
// already written. It neither flushes nor closes the stream.
WriteError write_dds_bytes(const Image& image, const std::uint8_t (&header)[DDS_DATA_OFFSET], std::FILE* stream) {
  if (std::fwrite(header, 1, sizeof header, stream) != sizeof header) return WriteError::WRITE_FAILED;
  for (const ImageLevel& level : image.levels) {
    if (std::fwrite(level.pixels.data(), 1, level.pixels.size(), stream) != level.pixels.size())
      return WriteError::WRITE_FAILED;
  }
  return WriteError::NONE;
}

}  // namespace

WriteError write_dds(const Image& image, const char* path) {
  std::uint8_t header[DDS_DATA_OFFSET];
  // The header is built before the file is opened, so an image that is refused creates nothing at
  // `path`.
  if (WriteError refused = make_dds_header(image, header); refused != WriteError::NONE) return refused;
  common::OutputFile file;
  if (!file.open(path)) return WriteError::CANNOT_CREATE_FILE;
  // Only a file that took every byte goes on to keep_written_file, whose result is then the result
  // of the whole write.
  if (WriteError failed = write_dds_bytes(image, header, file.stream()); failed != WriteError::NONE) return failed;
  return keep_written_file(file);
}

// The stream remains the caller's to flush and close. Success means that fwrite accepted the
// bytes; an error in writing out buffered data can still appear later.
WriteError write_dds(const Image& image, std::FILE* stream) {
  std::uint8_t header[DDS_DATA_OFFSET];
  if (WriteError refused = make_dds_header(image, header); refused != WriteError::NONE) return refused;
  return write_dds_bytes(image, header, stream);
}

}  // namespace imagecodec
