#pragma once
// The textures of a model's materials: textures/NAME.dds, looked for under
// the model's folder and each folder above it (NAME with slashes for its
// backslashes, without regard to case), decoded through the image codec
// library and kept as PNG files in memory, one per texture however many
// meshes use it. Where the files are found is an AssetFinder's answer, and
// the decoding goes through an ImageCache, which may be shared.
//
// A build without the image codec library (GLTF_WITHOUT_IMAGES) finds the
// textures but writes no image; it says so once per texture.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/buffered_writer.h"
#include "gltfwriter/asset_finder.h"
#include "gltfwriter/gltf_document.h"

namespace gltfwriter {

class ImageCache;

// A texture's bump pair as images: its normal map ("+Y up") and the gloss
// in the alpha of the specular image.
struct BumpImages {
  std::uint32_t normal = 0;
  std::uint32_t specular = 0;
};

// What an image of the document was made of.
enum class ImageRole { TEXTURE, BUMP_NORMAL, BUMP_SPECULAR };
struct ImageSource {
  ImageRole role = ImageRole::TEXTURE;
  std::filesystem::path file;        // the texture, or the pair's _bump
  std::filesystem::path correction;  // the pair's _bump#, when it has one
};

class TextureImages {
 public:
  // Textures found in the folders on disk, decoded for this export alone.
  explicit TextureImages(std::filesystem::path model_folder);
  // Found by `finder`, decoded through `cache`; both outlive this.
  TextureImages(std::filesystem::path model_folder, AssetFinder& finder, ImageCache& cache);

  // The image of the texture, by its index among the images; none when the
  // texture is not found or cannot be read, which is said on the console
  // the first time.
  std::optional<std::uint32_t> image_for(const std::string& texture_name, common::BufferedWriter& console);

  // The images of the texture's bump pair, as the texture descriptions of
  // the textures/ folder in which the texture was found name it (call
  // image_for() first); none where there is no pair, or it cannot be read,
  // which is said on the console the first time.
  std::optional<BumpImages> bump_images_for(const std::string& texture_name, common::BufferedWriter& console);

  std::vector<DocumentImage> take_images() { return std::move(images_); }
  // What each image was made of, in the order of the images.
  const std::vector<ImageSource>& image_sources() const { return sources_; }

  TextureImages(const TextureImages&) = delete;
  TextureImages& operator=(const TextureImages&) = delete;
  ~TextureImages();

 private:
  std::filesystem::path model_folder_;
  std::unique_ptr<AssetFinder> own_finder_;
  std::unique_ptr<ImageCache> own_cache_;
  AssetFinder* finder_;
  ImageCache* cache_;
  std::map<std::string, std::optional<std::uint32_t>> looked_up_;
  // The textures/ folder in which each texture was found.
  std::map<std::string, std::filesystem::path> found_in_;
  std::map<std::string, std::optional<BumpImages>> bumps_looked_up_;
  std::vector<DocumentImage> images_;
  std::vector<ImageSource> sources_;
};

}  // namespace gltfwriter
