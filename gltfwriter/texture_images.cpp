#include "gltfwriter/texture_images.h"

#include "gltfwriter/asset_lookup.h"
#include "gltfwriter/gltf_texts.h"

#ifndef GLTF_WITHOUT_IMAGES
#include "bumpmap/bump_pair.h"
#include "bumpmap/texture_descriptions.h"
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

// The number of folders a texture name goes down: "fx\\glow" two.
std::size_t name_depth(std::string_view texture_name) {
  std::size_t depth = 0;
  bool in_part = false;
  for (char c : texture_name) {
    const bool separator = c == '\\' || c == '/';
    if (!separator && !in_part) ++depth;
    in_part = !separator;
  }
  return depth;
}

}  // namespace

#ifdef GLTF_WITHOUT_IMAGES
struct TextureImages::Descriptions {};
#else
struct TextureImages::Descriptions {
  explicit Descriptions(const std::filesystem::path& folder) : lookup(folder) {}
  bumpmap::TextureDescriptions lookup;
};
#endif

TextureImages::TextureImages(std::filesystem::path model_folder) : model_folder_(std::move(model_folder)) {}
TextureImages::~TextureImages() = default;

const TextureImages::Descriptions* TextureImages::descriptions_of(const std::filesystem::path& textures_folder) {
  std::unique_ptr<Descriptions>& known = descriptions_[textures_folder];
  if (known == nullptr) known = std::make_unique<Descriptions>(textures_folder);
  return known.get();
}

std::optional<BumpImages> TextureImages::bump_images_for(const std::string& texture_name,
                                                         common::BufferedWriter& console) {
  const auto folder = found_in_.find(texture_name);
  if (folder == found_in_.end()) return std::nullopt;
  const auto known = bumps_looked_up_.find(texture_name);
  if (known != bumps_looked_up_.end()) return known->second;
  std::optional<BumpImages>& images = bumps_looked_up_[texture_name];
#ifdef GLTF_WITHOUT_IMAGES
  (void)console;
#else
  const bumpmap::BumpLookup lookup = descriptions_of(folder->second)->lookup.find_bump(texture_name);
  switch (lookup.status) {
    case bumpmap::BumpStatus::NO_BUMP: return images;
    case bumpmap::BumpStatus::MISSING:
      gltf_text::bump_not_found(console, lookup.bump_name, texture_name);
      return images;
    case bumpmap::BumpStatus::DESCRIPTION_DAMAGED:
      gltf_text::description_damaged(console, lookup.described_by.string(), bumpmap::thm_error_text(lookup.thm_error));
      return images;
    case bumpmap::BumpStatus::FOUND:
    case bumpmap::BumpStatus::FOUND_WITHOUT_CORRECTION: break;
  }
  bumpmap::DecodedBump decoded;
  const std::string correction =
      lookup.status == bumpmap::BumpStatus::FOUND ? lookup.correction_file.string() : std::string();
  if (bumpmap::decode_bump_files(lookup.bump_file.string(), correction, bumpmap::YAxis::UP, decoded).error !=
      bumpmap::DecodeError::NONE) {
    gltf_text::bump_unreadable(console, lookup.bump_name);
    return images;
  }
  if (!decoded.corrected) gltf_text::bump_without_correction(console, lookup.bump_name);
  // The gloss goes to the alpha of a white image: the specular extension
  // reads its strength from alpha.
  imagecodec::ImageLevel specular;
  specular.width = decoded.gloss.width;
  specular.height = decoded.gloss.height;
  specular.pixels.resize(decoded.gloss.pixels.size() * 4);
  for (std::size_t i = 0; i < decoded.gloss.pixels.size(); ++i) {
    std::uint8_t* argb = &specular.pixels[4 * i];  // B, G, R, A in memory
    argb[0] = argb[1] = argb[2] = 255;
    argb[3] = decoded.gloss.pixels[i];
  }
  DocumentImage normal_png{lookup.bump_name + std::string(gltf_text::NORMAL_MAP_SUFFIX), {}};
  DocumentImage specular_png{lookup.bump_name + std::string(gltf_text::GLOSS_SUFFIX), {}};
  if (imagecodec::encode_png(decoded.normal, normal_png.png) != imagecodec::WriteError::NONE ||
      imagecodec::encode_png(specular, specular_png.png) != imagecodec::WriteError::NONE) {
    gltf_text::bump_unreadable(console, lookup.bump_name);
    return images;
  }
  images = BumpImages{static_cast<std::uint32_t>(images_.size()), static_cast<std::uint32_t>(images_.size() + 1)};
  images_.push_back(std::move(normal_png));
  images_.push_back(std::move(specular_png));
#endif
  return images;
}

std::optional<std::uint32_t> TextureImages::image_for(const std::string& texture_name,
                                                      common::BufferedWriter& console) {
  if (texture_name.empty()) return std::nullopt;
  const auto known = looked_up_.find(texture_name);
  if (known != looked_up_.end()) return known->second;
  std::optional<std::uint32_t>& image = looked_up_[texture_name];
  const std::optional<std::filesystem::path> path =
      find_in_folder_or_above(model_folder_, "textures\\" + texture_name + ".dds");
  if (!path) {
    gltf_text::texture_not_found(console, texture_name);
    return image;
  }
  // The textures/ folder it was found in: its descriptions name the bump.
  std::filesystem::path textures_folder = path->parent_path();
  for (std::size_t up = 1; up < name_depth(texture_name); ++up) textures_folder = textures_folder.parent_path();
  found_in_[texture_name] = textures_folder;
#ifdef GLTF_WITHOUT_IMAGES
  gltf_text::texture_not_embeddable(console, texture_name);
#else
  DocumentImage decoded{texture_name, {}};
  if (!png_of(*path, decoded.png)) {
    gltf_text::texture_unreadable(console, texture_name);
    return image;
  }
  image = static_cast<std::uint32_t>(images_.size());
  images_.push_back(std::move(decoded));
#endif
  return image;
}

}  // namespace gltfwriter
