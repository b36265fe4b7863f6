/*
 * Turns texture names into indexes of PNG images gathered for one document, remembering each
 * outcome, failures included, so that a name is searched for, decoded and reported once.
 * image_for() has to come first for a name: it records the folder that bump_images_for() starts
 * from. Both append to images_ and sources_ in step, so one index serves both lists until
 * take_images() moves the images out.
 */
#include "gltfwriter/texture_images.h"

#include "gltfwriter/gltf_texts.h"

#ifndef GLTF_WITHOUT_IMAGES
#include "bumpmap/texture_descriptions.h"
#include "gltfwriter/image_cache.h"
#endif

namespace gltfwriter {

namespace {

// The number of folders a texture name goes down: "fx\\glow" two.
std::size_t name_depth(std::string_view texture_name) {
  std::size_t depth = 0;
  bool in_part = false;
  for (char c : texture_name) {
    const bool separator = c == '\\' || c == '/';
    // A part counts at its first character, so leading, doubled or trailing separators add
    // nothing.
    if (!separator && !in_part) ++depth;
    in_part = !separator;
  }
  return depth;
}

}  // namespace

#ifdef GLTF_WITHOUT_IMAGES
// Completes the type that the header only declares, so that the unique_ptr can create and delete
// it in this build too.
class ImageCache {};
#endif

TextureImages::TextureImages(std::filesystem::path model_folder)
    : model_folder_(std::move(model_folder)),
      own_finder_(std::make_unique<FolderProbe>()),
      own_cache_(std::make_unique<ImageCache>()),
      finder_(own_finder_.get()),
      cache_(own_cache_.get()) {}

// The owning pointers stay null here, so destruction leaves the caller's finder and cache alone.
TextureImages::TextureImages(std::filesystem::path model_folder, AssetFinder& finder, ImageCache& cache)
    : model_folder_(std::move(model_folder)), finder_(&finder), cache_(&cache) {}

// Defined here because deleting own_cache_ needs the complete ImageCache.
TextureImages::~TextureImages() = default;

std::optional<BumpImages> TextureImages::bump_images_for(const std::string& texture_name,
                                                         common::BufferedWriter& console) {
  const auto folder = found_in_.find(texture_name);
  // Nothing is remembered for a name without a folder, so a call made too early does not spoil a
  // later one.
  if (folder == found_in_.end()) return std::nullopt;
  const auto known = bumps_looked_up_.find(texture_name);
  if (known != bumps_looked_up_.end()) return known->second;
  // The entry starts as none and is filled through this reference, so every early return below
  // leaves the failure remembered.
  std::optional<BumpImages>& images = bumps_looked_up_[texture_name];
#ifdef GLTF_WITHOUT_IMAGES
  (void)console;
#else
  const bumpmap::BumpLookup lookup = finder_->find_bump(folder->second, texture_name);
  switch (lookup.status) {
    case bumpmap::BumpStatus::NO_BUMP: return images;
    case bumpmap::BumpStatus::MISSING:
      gltf_text::bump_not_found(console, lookup.bump_name, texture_name);
      return images;
    case bumpmap::BumpStatus::DESCRIPTION_DAMAGED:
      gltf_text::description_damaged(console, bumpmap::path_below(folder->second, lookup.described_by).string(),
                                     bumpmap::thm_error_text(lookup.thm_error));
      return images;
    case bumpmap::BumpStatus::FOUND:
    case bumpmap::BumpStatus::FOUND_WITHOUT_CORRECTION: break;
  }
  const std::filesystem::path bump_file = bumpmap::path_below(folder->second, lookup.bump_file);
  const std::filesystem::path correction = lookup.status == bumpmap::BumpStatus::FOUND
                                               ? bumpmap::path_below(folder->second, lookup.correction_file)
                                               : std::filesystem::path();
  const std::shared_ptr<const BumpPairImages> pair = cache_->bump_pair(bump_file, correction);
  if (pair->decode.error != bumpmap::DecodeError::NONE) {
    gltf_text::bump_unreadable(console, lookup.bump_name);
    return images;
  }
  // A missing correction is only reported; the pair still gives its images.
  if (!pair->corrected) gltf_text::bump_without_correction(console, lookup.bump_name);
  if (!pair->encoded) {
    gltf_text::bump_unreadable(console, lookup.bump_name);
    return images;
  }
  // Both indexes are taken before the pushes and rely on their order: with 5 images held, the
  // normal map becomes 5 and the specular image 6.
  images = BumpImages{static_cast<std::uint32_t>(images_.size()), static_cast<std::uint32_t>(images_.size() + 1)};
  images_.push_back({lookup.bump_name + std::string(gltf_text::NORMAL_MAP_SUFFIX), pair->normal_png});
  images_.push_back({lookup.bump_name + std::string(gltf_text::GLOSS_SUFFIX), pair->specular_png});
  sources_.push_back({ImageRole::BUMP_NORMAL, bump_file, correction});
  sources_.push_back({ImageRole::BUMP_SPECULAR, bump_file, correction});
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
      finder_->find_file(model_folder_, "textures\\" + texture_name + ".dds");
  if (!path) {
    gltf_text::texture_not_found(console, texture_name);
    return image;
  }
  // The textures/ folder it was found in: its descriptions name the bump.
  std::filesystem::path textures_folder = path->parent_path();
  // parent_path() has already dropped the file name, so the count starts at 1: "fx\\glow" has
  // depth 2 and climbs once, from textures/fx to textures.
  for (std::size_t up = 1; up < name_depth(texture_name); ++up) textures_folder = textures_folder.parent_path();
  // Recorded before decoding, so the bump pair can be looked up even when the texture itself
  // cannot be read.
  found_in_[texture_name] = textures_folder;
#ifdef GLTF_WITHOUT_IMAGES
  gltf_text::texture_not_embeddable(console, texture_name);
#else
  const std::shared_ptr<const TextureImage> decoded = cache_->texture(*path);
  if (!decoded->encoded) {
    gltf_text::texture_unreadable(console, texture_name);
    return image;
  }
  image = static_cast<std::uint32_t>(images_.size());
  images_.push_back({texture_name, decoded->png});
  sources_.push_back({ImageRole::TEXTURE, *path, {}});
#endif
  return image;
}

}  // namespace gltfwriter
