#pragma once
// What a model names, found and read, as a step of its own before anything
// is written: its motion files (motion_files.h) and its textures with their
// bump pairs (texture_images.h), through a Finder. The writer then takes
// the model and what was found, and never a finder: the model tools'
// export and the game folder conversion each find with a finder of their
// own (the folders on disk, the game folder's listing) and write the same.

#include <string>
#include <vector>

#include "assets/finder.h"
#include "assets/image_cache.h"
#include "assets/motion_files.h"
#include "assets/texture_images.h"
#include "ogf/model.h"

namespace assets {

// What to find for a model.
struct Wanted {
  // The motion files the model references.
  bool motion_references = true;
  // Motion files named apart from the model (the command line's), after
  // the references.
  std::vector<Location> more_motion_files;
  // The textures, in the order they are wanted: their images are made in
  // that order.
  std::vector<std::string> textures;
};

// What was found, and what was said of what was not.
struct ModelAssets {
  std::vector<MotionFile> motion_files;
  TextureImages textures;
};

ModelAssets find_assets(const ogf::Model& model, const Location& model_folder, const Wanted& wanted, Finder& finder,
                        ImageCache& cache);

}  // namespace assets
