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
#include <optional>
#include <string>
#include <vector>

#include "common/buffered_writer.h"
#include "gltfwriter/gltf_document.h"

namespace gltfwriter {

class TextureImages {
 public:
  explicit TextureImages(std::filesystem::path model_folder) : model_folder_(std::move(model_folder)) {}

  // The image of the texture, by its index among the images; none when the
  // texture is not found or cannot be read, which is said on the console
  // the first time.
  std::optional<std::uint32_t> image_for(const std::string& texture_name, common::BufferedWriter& console);

  std::vector<DocumentImage> take_images() { return std::move(images_); }

 private:
  std::filesystem::path model_folder_;
  std::map<std::string, std::optional<std::uint32_t>> looked_up_;
  std::vector<DocumentImage> images_;
};

}  // namespace gltfwriter
