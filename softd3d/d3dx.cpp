// The D3DX9 file operations: a file is read, recognised by its content
// (never by its name) and decoded through the image codecs' table of
// formats, then converted level by level into the texture's format. The
// codecs' reasons for a refusal become HRESULTs here and nowhere else.
//
// Does not resize: an explicit Width or Height other than the file's is
// refused. ColorKey and the filter arguments are ignored; missing mip
// levels are always made with the 2x2 box filter.

#include <new>

#include "imagecodec/codecs.h"
#include "imagecodec/formats.h"
#include "imagecodec/pixel_convert.h"
#include "softd3d/d3dx9.h"
#include "softd3d/texture.h"

namespace {

using imagecodec::FileFormat;
using imagecodec::Image;
using imagecodec::ImageInfo;
using imagecodec::ImageLevel;
using imagecodec::ReadError;
using imagecodec::WriteError;

// The D3DX result of a refused read: a file that cannot be opened is an
// invalid call, every unreadable, unrecognised, damaged or unsupported file
// is invalid data.
HRESULT hresult_of(ReadError error) {
  switch (error) {
    case ReadError::NONE:
      return D3D_OK;
    case ReadError::CANNOT_OPEN_FILE:
      return D3DERR_INVALIDCALL;
    case ReadError::OUT_OF_MEMORY:
      return E_OUTOFMEMORY;
    default:
      return D3DXERR_INVALIDDATA;
  }
}

HRESULT hresult_of(WriteError error) {
  switch (error) {
    case WriteError::NONE:
      return D3D_OK;
    case WriteError::INVALID_IMAGE:
    case WriteError::CANNOT_CREATE_FILE:
      return D3DERR_INVALIDCALL;
    case WriteError::OUT_OF_MEMORY:
      return E_OUTOFMEMORY;
    case WriteError::WRITE_FAILED:
      break;
  }
  return E_FAIL;
}

// The D3DX name of each file format.
struct FileFormatName {
  D3DXIMAGE_FILEFORMAT d3dx;
  FileFormat format;
};
constexpr FileFormatName FILE_FORMAT_NAMES[] = {
    {D3DXIFF_BMP, FileFormat::BMP}, {D3DXIFF_JPG, FileFormat::JPG}, {D3DXIFF_TGA, FileFormat::TGA},
    {D3DXIFF_PNG, FileFormat::PNG}, {D3DXIFF_DDS, FileFormat::DDS}, {D3DXIFF_PPM, FileFormat::PPM},
    {D3DXIFF_DIB, FileFormat::DIB}, {D3DXIFF_HDR, FileFormat::HDR}, {D3DXIFF_PFM, FileFormat::PFM},
};

D3DXIMAGE_FILEFORMAT d3dx_name_of(FileFormat format) {
  for (const FileFormatName& name : FILE_FORMAT_NAMES)
    if (name.format == format) return name.d3dx;
  return D3DXIFF_BMP;  // every FileFormat has its row
}

FileFormat file_format_of(D3DXIMAGE_FILEFORMAT d3dx_name) {
  for (const FileFormatName& name : FILE_FORMAT_NAMES)
    if (name.d3dx == d3dx_name) return name.format;
  return FileFormat::BMP;  // every name up to D3DXIFF_PFM has its row
}

// A 2D texture file as the D3DX query describes it.
D3DXIMAGE_INFO d3dx_info_of(const ImageInfo& info) {
  return D3DXIMAGE_INFO{info.width,  info.height,      1, info.mip_levels,
                        info.format, D3DRTYPE_TEXTURE, d3dx_name_of(info.file_format)};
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

}  // namespace

HRESULT D3DXGetImageInfoFromFileA(const char* pSrcFile, D3DXIMAGE_INFO* pSrcInfo) {
  if (pSrcFile == nullptr || pSrcInfo == nullptr) return D3DERR_INVALIDCALL;
  try {
    ImageInfo info;
    HRESULT hr = hresult_of(imagecodec::read_image_file(pSrcFile, info, nullptr));
    if (hr == D3D_OK) *pSrcInfo = d3dx_info_of(info);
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
    ImageInfo info;
    Image source;
    HRESULT hr = hresult_of(imagecodec::read_image_file(pSrcFile, info, &source));
    if (hr != D3D_OK) return hr;
    if (!is_size_as_file(Width, info.width) || !is_size_as_file(Height, info.height)) return D3DERR_INVALIDCALL;
    D3DFORMAT format = Format;
    if (format == D3DFMT_UNKNOWN || format == static_cast<D3DFORMAT>(D3DX_DEFAULT)) format = source.format;
    if (!imagecodec::is_supported_format(format)) return D3DERR_INVALIDCALL;
    std::uint32_t full = imagecodec::full_mip_count(info.width, info.height);
    std::uint32_t level_count = (MipLevels == 0 || MipLevels == D3DX_DEFAULT || MipLevels > full) ? full : MipLevels;

    Image texture_image;
    hr = build_levels(source, level_count, format, texture_image);
    if (hr != D3D_OK) return hr;
    *ppTexture = new softd3d::SoftTexture(std::move(texture_image));
    // Kept as designed: the record describes the file that was read, not the
    // texture made from it, so its level count and format are the file's own
    // whatever was asked for; tinctor's recompress pass takes the source's
    // level count and pixel format from it.
    if (pSrcInfo != nullptr) *pSrcInfo = d3dx_info_of(info);
    return D3D_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT D3DXSaveTextureToFileA(const char* pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, IDirect3DTexture9* pSrcTexture,
                               const PALETTEENTRY*) {
  softd3d::SoftTexture* texture = pSrcTexture != nullptr ? softd3d::as_soft_texture(pSrcTexture) : nullptr;
  if (pDestFile == nullptr || texture == nullptr || DestFormat > D3DXIFF_PFM) return D3DERR_INVALIDCALL;
  const Image& image = texture->image();
  if (image.levels.empty()) return D3DERR_INVALIDCALL;
  // The writer checks the texture's levels before it creates the file and
  // removes what it wrote when it fails, so a refused or failed save
  // leaves no file behind.
  try {
    return hresult_of(imagecodec::codec_of(file_format_of(DestFormat)).write(image, pDestFile));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
