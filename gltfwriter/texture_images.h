#pragma once
// The textures of a model's materials: textures/NAME.dds, looked for under
// the model's folder and each folder above it (NAME with slashes for its
// backslashes, without regard to case), decoded through the image codec
// library and kept as PNG files in memory, one per texture however many
// meshes use it.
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
#include "gltfwriter/gltf_document.h"

namespace gltfwriter {

// A texture's bump pair as images: its normal map ("+Y up") and the gloss
// in the alpha of the specular image.
struct BumpImages {
  std::uint32_t normal = 0;
  std::uint32_t specular = 0;
};

class TextureImages {
 public:
  explicit TextureImages(std::filesystem::path model_folder);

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

  TextureImages(const TextureImages&) = delete;
  TextureImages& operator=(const TextureImages&) = delete;
  ~TextureImages();

 private:
  struct Descriptions;
  const Descriptions* descriptions_of(const std::filesystem::path& textures_folder);

  std::filesystem::path model_folder_;
  std::map<std::string, std::optional<std::uint32_t>> looked_up_;
  // The textures/ folder in which each texture was found.
  std::map<std::string, std::filesystem::path> found_in_;
  std::map<std::string, std::optional<BumpImages>> bumps_looked_up_;
  std::map<std::filesystem::path, std::unique_ptr<Descriptions>> descriptions_;
  std::vector<DocumentImage> images_;
};

}  // namespace gltfwriter
