/*
 * Turns texture names into one list of images and, under each name, the indices of its images
 * there and notes of what failed. A texture's file is looked up first, since the folder it lies in
 * decides which descriptions are searched for its bump pair. A failure is recorded as a note and
 * the next name goes on.
 */
#include "assets/texture_images.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

namespace assets {

namespace {

// The number of folders a texture name goes down: "fx\\glow" two.
std::size_t name_depth(std::string_view texture_name) {
  std::size_t depth = 0;
  bool in_part = false;
  for (char c : texture_name) {
    const bool separator = c == '\\' || c == '/';
    // Counted where a part begins, so leading, doubled and trailing separators add nothing:
    // "fx//glow/" is still two.
    if (!separator && !in_part) ++depth;
    in_part = !separator;
  }
  return depth;
}

class TextureFinder {
 public:
  TextureFinder(const Location& model_folder, Finder& finder, ImageCache& cache)
      : model_folder_(model_folder), finder_(finder), cache_(cache) {}

  void find(const std::string& name) {
    // Made before the lookup, so that a texture not found still has an entry to carry its note.
    TextureAssets& texture = found_.textures[name];
    const std::optional<Location> file = finder_.find_file(model_folder_, "textures\\" + name + ".dds");
    if (!file) {
      texture.notes.push_back(Note::of(Note::Kind::TEXTURE_NOT_FOUND, name));
      return;
    }
    const std::shared_ptr<const TextureImage> decoded = cache_.texture(finder_, *file);
    if (decoded->encoded) {
      texture.image = image_count();
      // The pointer aims at the PNG bytes but shares ownership of the whole decoded object, so
      // they are not copied and live as long as the image does.
      found_.images.push_back({ImageRole::TEXTURE,
                               name,
                               std::shared_ptr<const std::vector<std::uint8_t>>(decoded, &decoded->png),
                               *file,
                               {}});
    } else {
      texture.notes.push_back(Note::of(Note::Kind::TEXTURE_UNREADABLE, name));
    }
    // The textures/ folder it was found in: its descriptions name the bump.
    Location textures_folder = *file;
    // One step up for each part of the name: from textures\fx\glow.dds past fx to textures. A name
    // without parts still takes one step, off the file itself.
    for (std::size_t up = std::max<std::size_t>(name_depth(name), 1); up > 0; --up)
      textures_folder = finder_.folder_of(textures_folder);
    find_bump(name, textures_folder, texture);
  }

  TextureImages take() { return std::move(found_); }

 private:
  std::uint32_t image_count() const { return static_cast<std::uint32_t>(found_.images.size()); }

  void find_bump(const std::string& name, const Location& textures_folder, TextureAssets& texture) {
    const BumpPair lookup = finder_.find_bump(textures_folder, name);
    switch (lookup.status) {
      case bumpmap::BumpStatus::NO_BUMP: return;
      case bumpmap::BumpStatus::MISSING: {
        Note note = Note::of(Note::Kind::BUMP_NOT_FOUND, lookup.bump_name);
        note.texture = name;
        texture.notes.push_back(std::move(note));
        return;
      }
      case bumpmap::BumpStatus::DESCRIPTION_DAMAGED: {
        Note note = Note::of(Note::Kind::DESCRIPTION_DAMAGED, lookup.described_by ? lookup.described_by->shown : "");
        note.thm_error = lookup.thm_error;
        texture.notes.push_back(std::move(note));
        return;
      }
      case bumpmap::BumpStatus::FOUND:
      case bumpmap::BumpStatus::FOUND_WITHOUT_CORRECTION: break;
    }
    // Kept only for FOUND; otherwise the pair is decoded without one and both images record none.
    const std::optional<Location> correction =
        lookup.status == bumpmap::BumpStatus::FOUND ? lookup.correction : std::nullopt;
    const std::shared_ptr<const BumpPairImages> pair =
        cache_.bump_pair(finder_, *lookup.bump, correction ? &*correction : nullptr);
    if (pair->decode.error != bumpmap::DecodeError::NONE) {
      texture.notes.push_back(Note::of(Note::Kind::BUMP_UNREADABLE, lookup.bump_name));
      return;
    }
    // Noted before the encoding is checked, so a pair that is uncorrected and also not encoded
    // gets both notes.
    if (!pair->corrected) texture.notes.push_back(Note::of(Note::Kind::BUMP_WITHOUT_CORRECTION, lookup.bump_name));
    if (!pair->encoded) {
      texture.notes.push_back(Note::of(Note::Kind::BUMP_UNREADABLE, lookup.bump_name));
      return;
    }
    // Both indices are taken before either image is added, so the normal map must go in first:
    // with 5 images present they are 5 and 6.
    texture.bump = BumpImages{image_count(), image_count() + 1};
    found_.images.push_back({ImageRole::BUMP_NORMAL, lookup.bump_name,
                             std::shared_ptr<const std::vector<std::uint8_t>>(pair, &pair->normal_png), *lookup.bump,
                             correction});
    found_.images.push_back({ImageRole::BUMP_SPECULAR, lookup.bump_name,
                             std::shared_ptr<const std::vector<std::uint8_t>>(pair, &pair->specular_png), *lookup.bump,
                             correction});
  }

  const Location& model_folder_;
  Finder& finder_;
  ImageCache& cache_;
  TextureImages found_;
};

}  // namespace

TextureImages find_texture_images(const std::vector<std::string>& texture_names, const Location& model_folder,
                                  Finder& finder, ImageCache& cache) {
  TextureFinder textures(model_folder, finder, cache);
  // Names already handled: a, b, a looks up a and b once each, which keeps images and notes from
  // doubling.
  std::set<std::string> done;
  for (const std::string& name : texture_names)
    if (!name.empty() && done.insert(name).second) textures.find(name);
  return textures.take();
}

}  // namespace assets
