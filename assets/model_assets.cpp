#include "assets/model_assets.h"

namespace assets {

ModelAssets find_assets(const ogf::Model& model, const Location& model_folder, const Wanted& wanted, Finder& finder,
                        ImageCache& cache) {
  ModelAssets found;
  // Motion files first, then textures: the order in which a listing
  // records the questions asked.
  found.motion_files =
      find_motion_files(model, model_folder, wanted.motion_references, wanted.more_motion_files, finder);
  found.textures = find_texture_images(wanted.textures, model_folder, finder, cache);
  return found;
}

}  // namespace assets
