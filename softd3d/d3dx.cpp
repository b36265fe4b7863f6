// The D3DX9 file operations: a file is read into memory once, recognised
// by its content (never by its name), decoded by its format's reader,
// then converted level by level into the texture's format.
//
// Does not resize: an explicit Width or Height other than the file's is
// refused. ColorKey and the filter arguments are ignored; missing mip
// levels are always made with the 2x2 box filter.

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "softd3d/d3dx9.h"
#include "softd3d/formats.h"
#include "softd3d/pixel_convert.h"
#include "softd3d/texture.h"

namespace {

struct FileReader {
  HRESULT (*read_info)(FileBytes, D3DXIMAGE_INFO&);
  HRESULT (*read)(FileBytes, Image&);
};

bool starts_with(FileBytes file, const char* text) {
  std::size_t length = std::strlen(text);
  return file.size() >= length && std::memcmp(file.data(), text, length) == 0;
}

bool is_blank(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The reader of the file's format, by its opening bytes; TGA has no
// signature, so it comes last and is taken when its header is plausible.
bool choose_reader(FileBytes file, FileReader& reader) {
  static const std::uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (starts_with(file, "DDS ")) {
    reader = {read_dds_info, read_dds};
  } else if (file.size() >= 8 && std::memcmp(file.data(), PNG_SIGNATURE, 8) == 0) {
    reader = {read_png_info, read_png};
  } else if (file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF) {
    reader = {read_jpeg_info, read_jpeg};
  } else if (has_bmp_signature(file)) {
    reader = {read_bmp_info, read_bmp};
  } else if (file.size() >= 3 && file[0] == 'P' &&
             (file[1] == '2' || file[1] == '3' || file[1] == '5' || file[1] == '6') && is_blank(file[2])) {
    reader = {read_ppm_info, read_ppm};
  } else if (starts_with(file, "#?RADIANCE") || starts_with(file, "#?RGBE")) {
    reader = {read_hdr_info, read_hdr};
  } else if (file.size() >= 3 && file[0] == 'P' && (file[1] == 'F' || file[1] == 'f') && is_blank(file[2])) {
    reader = {read_pfm_info, read_pfm};
  } else {
    D3DXIMAGE_INFO ignored;
    if (read_tga_info(file, ignored) != D3D_OK) return false;
    reader = {read_tga_info, read_tga};
  }
  return true;
}

HRESULT read_whole_file(const char* path, std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return D3DERR_INVALIDCALL;
  HRESULT hr = D3D_OK;
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    hr = D3DXERR_INVALIDDATA;
  } else {
    bytes.resize(static_cast<std::size_t>(size));
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) hr = D3DXERR_INVALIDDATA;
  }
  std::fclose(file);
  return hr;
}

// Reads and decodes a file; `info` describes it as stored.
HRESULT load_file(const char* path, D3DXIMAGE_INFO& info, Image* image) {
  std::vector<std::uint8_t> bytes;
  HRESULT hr = read_whole_file(path, bytes);
  if (hr != D3D_OK) return hr;
  FileReader reader;
  if (!choose_reader(bytes, reader)) return D3DXERR_INVALIDDATA;
  hr = reader.read_info(bytes, info);
  if (hr != D3D_OK || image == nullptr) return hr;
  hr = reader.read(bytes, *image);
  if (hr != D3D_OK) return hr;
  // A reader that disagrees with its own header is a fault of ours, not
  // of the file; refuse rather than hand out a malformed texture.
  if (image->levels.empty() || image->format != info.Format) return D3DXERR_INVALIDDATA;
  for (const ImageLevel& level : image->levels)
    if (level.pixels.size() != level_size(image->format, level.width, level.height)) return D3DXERR_INVALIDDATA;
  return D3D_OK;
}

bool is_float_format(D3DFORMAT format) { return format == D3DFMT_R32F || format == D3DFMT_A32B32G32R32F; }

// Builds `level_count` levels in `format` from the stored levels of
// `source`, taking over those already in `format`. Levels past the stored
// ones are box-filtered from the level before them in full precision
// (8-bit ARGB, or float for float sources), never from a block-compressed
// result.
HRESULT build_levels(Image& source, std::uint32_t level_count, D3DFORMAT format, Image& result) {
  result.format = format;
  result.levels.resize(level_count);
  auto stored = static_cast<std::uint32_t>(source.levels.size());
  D3DFORMAT filter_format = is_float_format(source.format) ? D3DFMT_A32B32G32R32F : D3DFMT_A8R8G8B8;
  ImageLevel base;
  for (std::uint32_t j = 0; j < level_count; ++j) {
    if (j < stored) {
      // The last stored level stays when the box filter starts from it.
      bool needed_later = j + 1 == stored && level_count > stored;
      if (source.format == format && !needed_later) {
        result.levels[j] = std::move(source.levels[j]);
      } else if (!convert_level(source.format, source.levels[j], format, result.levels[j])) {
        return D3DERR_INVALIDCALL;
      }
      continue;
    }
    if (j == stored && !convert_level(source.format, source.levels[j - 1], filter_format, base))
      return D3DERR_INVALIDCALL;
    ImageLevel next;
    if (!make_next_mip(filter_format, base, next)) return D3DERR_INVALIDCALL;
    base = std::move(next);
    if (!convert_level(filter_format, base, format, result.levels[j])) return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

bool is_size_as_file(UINT requested, UINT file_side) {
  return requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_DEFAULT || requested == 0 || requested == file_side;
}

HRESULT write_file(D3DXIMAGE_FILEFORMAT format, const Image& image, const ImageLevel& top, std::FILE* file) {
  switch (format) {
    case D3DXIFF_BMP:
      return write_bmp(top, file);
    case D3DXIFF_DIB:
      return write_dib(top, file);
    case D3DXIFF_JPG:
      return write_jpeg(top, file);
    case D3DXIFF_TGA:
      return write_tga(top, file);
    case D3DXIFF_PNG:
      return write_png(top, file);
    case D3DXIFF_DDS:
      return write_dds(image, file);
    case D3DXIFF_PPM:
      return write_ppm(top, file);
    case D3DXIFF_HDR:
      return write_hdr(top, file);
    case D3DXIFF_PFM:
      return write_pfm(top, file);
  }
  return D3DERR_INVALIDCALL;
}

}  // namespace

HRESULT D3DXGetImageInfoFromFileA(const char* pSrcFile, D3DXIMAGE_INFO* pSrcInfo) {
  if (pSrcFile == nullptr || pSrcInfo == nullptr) return D3DERR_INVALIDCALL;
  try {
    D3DXIMAGE_INFO info{};
    HRESULT hr = load_file(pSrcFile, info, nullptr);
    if (hr == D3D_OK) *pSrcInfo = info;
    return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* pDevice, const char* pSrcFile, UINT Width, UINT Height,
                                     UINT MipLevels, DWORD, D3DFORMAT Format, D3DPOOL, DWORD, DWORD, D3DCOLOR,
                                     D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY*, IDirect3DTexture9** ppTexture) {
  if (ppTexture != nullptr) *ppTexture = nullptr;
  if (pDevice == nullptr || pSrcFile == nullptr || ppTexture == nullptr) return D3DERR_INVALIDCALL;
  try {
    D3DXIMAGE_INFO info{};
    Image source;
    HRESULT hr = load_file(pSrcFile, info, &source);
    if (hr != D3D_OK) return hr;
    if (!is_size_as_file(Width, info.Width) || !is_size_as_file(Height, info.Height)) return D3DERR_INVALIDCALL;
    D3DFORMAT format = Format;
    if (format == D3DFMT_UNKNOWN || format == static_cast<D3DFORMAT>(D3DX_DEFAULT)) format = source.format;
    if (!is_supported_format(format)) return D3DERR_INVALIDCALL;
    std::uint32_t full = full_mip_count(info.Width, info.Height);
    std::uint32_t level_count = (MipLevels == 0 || MipLevels == D3DX_DEFAULT || MipLevels > full) ? full : MipLevels;

    Image texture_image;
    hr = build_levels(source, level_count, format, texture_image);
    if (hr != D3D_OK) return hr;
    *ppTexture = new SoftTexture(std::move(texture_image));
    if (pSrcInfo != nullptr) *pSrcInfo = info;
    return D3D_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT D3DXSaveTextureToFileA(const char* pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, IDirect3DTexture9* pSrcTexture,
                               const PALETTEENTRY*) {
  SoftTexture* texture = pSrcTexture != nullptr ? as_soft_texture(pSrcTexture) : nullptr;
  if (pDestFile == nullptr || texture == nullptr || DestFormat > D3DXIFF_PFM) return D3DERR_INVALIDCALL;
  const Image& image = texture->image();
  if (image.levels.empty()) return D3DERR_INVALIDCALL;
  try {
    // Everything that can fail before writing happens before the file is
    // created, so a refused save leaves no file behind.
    ImageLevel converted;
    const ImageLevel* top = &image.levels[0];
    if (DestFormat != D3DXIFF_DDS) {
      D3DFORMAT writer_format =
          (DestFormat == D3DXIFF_HDR || DestFormat == D3DXIFF_PFM) ? D3DFMT_A32B32G32R32F : D3DFMT_A8R8G8B8;
      if (image.format != writer_format) {
        if (!convert_level(image.format, image.levels[0], writer_format, converted)) return D3DERR_INVALIDCALL;
        top = &converted;
      }
    }
    std::FILE* file = std::fopen(pDestFile, "wb");
    if (file == nullptr) return D3DERR_INVALIDCALL;
    HRESULT hr = E_FAIL;
    try {
      hr = write_file(DestFormat, image, *top, file);
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
    if (std::fclose(file) != 0 && hr == D3D_OK) hr = E_FAIL;
    // A half-written file would pass for a good one later.
    if (hr != D3D_OK) std::remove(pDestFile);
    return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
