#pragma once
// The images the export makes of textures, decoded once and kept for as
// long as a bound on their bytes allows: a texture's top level as PNG, and
// a bump pair's normal map ("+Y up") and specular image (the gloss in the
// alpha of white) as PNG, with its gloss and height as grey levels for
// whoever writes them too. Each is kept under its files' identities
// (finder.h), and its files are read through the Reader of whoever asks
// first. The model tools keep one cache per export; the game folder
// conversion shares one between its workers, so that a texture named by a
// thousand models is read and decoded once.
//
// Thread-safe: a texture asked for by several threads at once is decoded
// by the first, and the others wait for it. The least recently used
// entries leave when the bytes held pass the bound; one asked for again is
// decoded again.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/finder.h"
#include "bumpmap/bump_pair.h"
#include "common/file_open.h"
#include "imagecodec/image.h"
#include "imagecodec/refusal.h"

namespace assets {

// A texture's top level as the export embeds it and the game folder
// conversion writes it.
struct TextureImage {
  imagecodec::ReadError refusal = imagecodec::ReadError::NONE;  // why it could not be read
  common::FileFailure file;                                     // for a file that gave no bytes to decode: why, in full
  bool encoded = false;                                         // false: refused, or PNG encoding failed
  std::vector<std::uint8_t> png;
};

// A bump pair as the export and the game folder conversion write it.
struct BumpPairImages {
  bumpmap::DecodeResult decode;            // the decoder's refusal, if any
  bool encoded = false;                    // both PNG files made
  std::vector<std::uint8_t> normal_png;    // "+Y up", as `fictor bump decode` writes it
  std::vector<std::uint8_t> specular_png;  // white, the gloss in alpha (KHR_materials_specular)
  imagecodec::ImageLevel gloss;            // L8
  imagecodec::ImageLevel height;           // L8
  bool corrected = false;
  bool correction_resampled = false;
  std::uint32_t correction_width = 0, correction_height = 0;
  std::uint64_t zero_normals = 0;
};

// The decoding itself, uncached, of files as they were read: one function
// each, so that every file made of a texture is the same bytes whoever
// makes it. `correction` null: the _bump alone.
TextureImage decode_texture_image(const common::FileContents& texture_file);
BumpPairImages decode_bump_pair_images(common::FileContents bump, common::FileContents* correction);

class ImageCache {
 public:
  static constexpr std::size_t DEFAULT_BYTE_LIMIT = std::size_t{256} << 20;
  explicit ImageCache(std::size_t byte_limit = DEFAULT_BYTE_LIMIT) : byte_limit_(byte_limit) {}
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  // The image of a texture file; read through `reader` unless it is held.
  std::shared_ptr<const TextureImage> texture(Reader& reader, const Location& texture_file);
  // The images of a pair; `correction` null: the _bump alone.
  std::shared_ptr<const BumpPairImages> bump_pair(Reader& reader, const Location& bump, const Location* correction);

  // How many decodes were made, and the bytes held now (for the tests and
  // the benchmark).
  std::uint64_t decodes() const;
  std::size_t bytes_held() const;

 private:
  struct Slot {
    std::shared_ptr<const void> value;  // null while it is being made
    std::size_t bytes = 0;
    bool making = false;
    std::list<std::string>::iterator in_use_order;
  };
  template <typename Value, typename Make>
  std::shared_ptr<const Value> find_or_make(const std::string& key, const Make& make);
  void evict_locked();

  const std::size_t byte_limit_;
  mutable std::mutex mutex_;
  std::condition_variable made_;
  std::unordered_map<std::string, Slot> slots_;
  std::list<std::string> in_use_order_;  // the most recently used first
  std::size_t bytes_held_ = 0;
  std::uint64_t decodes_ = 0;
};

}  // namespace assets
