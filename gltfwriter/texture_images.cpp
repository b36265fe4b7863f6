/*
 * Turns a texture name into an index into images_, decoding the texture's file and encoding it
 * again as PNG the first time the name is asked for. image_for records each name's outcome in
 * looked_up_, failures included, so a repeated request does no file work and prints nothing. The
 * indices count from the start of images_, so take_images belongs after the last lookup.
 */
#include "gltfwriter/texture_images.h"

#include "gltfwriter/asset_lookup.h"
#include "gltfwriter/gltf_texts.h"

#ifndef GLTF_WITHOUT_IMAGES
#include "imagecodec/codecs.h"
#include "imagecodec/pixel_convert.h"
#endif

namespace gltfwriter {

namespace {

#ifndef GLTF_WITHOUT_IMAGES
// The texture's top level as a PNG file; false when it cannot be read.
bool png_of(const std::filesystem::path& path, std::vector<std::uint8_t>& png) {
  imagecodec::ImageInfo info;
  imagecodec::Image image;
  if (imagecodec::read_image_file(path.string().c_str(), info, &image) != imagecodec::ReadError::NONE) return false;
  if (image.levels.empty()) return false;
  imagecodec::ImageLevel argb;
  if (!imagecodec::convert_level(image.format, image.levels.front(), D3DFMT_A8R8G8B8, argb)) return false;
  return imagecodec::encode_png(argb, png) == imagecodec::WriteError::NONE;
}
#endif

}  // namespace

std::optional<std::uint32_t> TextureImages::image_for(const std::string& texture_name,
                                                      common::BufferedWriter& console) {
  if (texture_name.empty()) return std::nullopt;
  const auto known = looked_up_.find(texture_name);
  if (known != looked_up_.end()) return known->second;
  // operator[] inserts an empty optional before any step can fail, so every early return below
  // leaves a remembered miss.
  std::optional<std::uint32_t>& image = looked_up_[texture_name];
  const std::optional<std::filesystem::path> path =
      find_in_folder_or_above(model_folder_, "textures\\" + texture_name + ".dds");
  if (!path) {
    gltf_text::texture_not_found(console, texture_name);
    return image;
  }
#ifdef GLTF_WITHOUT_IMAGES
  gltf_text::texture_not_embeddable(console, texture_name);
#else
  DocumentImage decoded{texture_name, {}};
  if (!png_of(*path, decoded.png)) {
    gltf_text::texture_unreadable(console, texture_name);
    return image;
  }
  // Taken before the push, so the first stored image gets index 0.
  image = static_cast<std::uint32_t>(images_.size());
  images_.push_back(std::move(decoded));
#endif
  return image;
}

}  // namespace gltfwriter
