#pragma once
// The textures of a model's materials, found and decoded: textures/NAME.dds
// (NAME with slashes for its backslashes, without regard to case), looked
// for under the model's folder and each folder above it, its top level as
// PNG through an ImageCache, one image per texture however many meshes use
// it; and its bump pair, as the texture descriptions of the textures/
// folder in which the texture was found name it, as a normal map ("+Y up")
// and the gloss in the alpha of a white specular image.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/finder.h"
#include "assets/image_cache.h"
#include "assets/notes.h"

namespace assets {

// A texture's bump pair as images, by their index among the images.
struct BumpImages {
  std::uint32_t normal = 0;
  std::uint32_t specular = 0;
};

// What came of one texture: its image and its pair's, where they were
// made, and the notes of what was not, in the order they were found.
struct TextureAssets {
  std::optional<std::uint32_t> image;
  std::optional<BumpImages> bump;
  std::vector<Note> notes;
};

// An image made of a texture or a pair, and what it was made of.
enum class ImageRole { TEXTURE, BUMP_NORMAL, BUMP_SPECULAR };
struct FoundImage {
  ImageRole role = ImageRole::TEXTURE;
  std::string name;  // the texture's name, or for a pair's images the bump's (BUMP as its description writes it)
  std::shared_ptr<const std::vector<std::uint8_t>> png;
  Location file;                       // the texture, or the pair's _bump
  std::optional<Location> correction;  // the pair's _bump#, where it has one
};

struct TextureImages {
  std::map<std::string, TextureAssets> textures;  // by the texture's name
  std::vector<FoundImage> images;                 // in the order they were made
};

// The textures named, each once, in the order given (names found earlier
// come first among the images); an empty name is passed over.
TextureImages find_texture_images(const std::vector<std::string>& texture_names, const Location& model_folder,
                                  Finder& finder, ImageCache& cache);

}  // namespace assets
