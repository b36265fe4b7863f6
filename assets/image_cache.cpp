/*
 * Decodes textures and bump pairs into PNG and grey levels, and keeps the results under a byte
 * limit for several threads to share. The two lookups build a key and pass a decoding callback to
 * find_or_make, which returns a held value, waits for a thread already making it, or decodes with
 * the lock released. The slots, the order of use and the byte count must agree whenever the mutex
 * is free. Values are shared and const, so an evicted one lives on for those who hold it. Refused
 * images are kept too, which saves decoding a bad file again.
 */
#include "assets/image_cache.h"

#include <utility>

#include "imagecodec/codecs.h"
#include "imagecodec/formats.h"
#include "imagecodec/pixel_convert.h"

namespace assets {

namespace {

// The byte limit is measured by these sums, which leave out keys, slots and spare vector capacity.
std::size_t bytes_of(const TextureImage& image) { return sizeof image + image.png.size(); }
std::size_t bytes_of(const BumpPairImages& images) {
  return sizeof images + images.normal_png.size() + images.specular_png.size() + images.gloss.pixels.size() +
         images.height.pixels.size();
}

}  // namespace

TextureImage decode_texture_image(const common::FileContents& texture_file) {
  TextureImage out;
  imagecodec::ImageInfo info;
  imagecodec::Image image;
  out.refusal = imagecodec::read_image_contents(texture_file, info, &image, &out.file);
  // A file read without refusal but holding no levels also ends here, as does a failed conversion
  // below, so callers must test `encoded` and not `refusal` alone.
  if (out.refusal != imagecodec::ReadError::NONE || image.levels.empty()) return out;
  imagecodec::ImageLevel argb;
  if (!imagecodec::convert_level(image.format, image.levels.front(), D3DFMT_A8R8G8B8, argb)) return out;
  out.encoded = imagecodec::encode_png(argb, out.png) == imagecodec::WriteError::NONE;
  if (!out.encoded) out.png.clear();
  return out;
}

BumpPairImages decode_bump_pair_images(common::FileContents bump, common::FileContents* correction) {
  BumpPairImages out;
  bumpmap::DecodedBump decoded;
  out.decode = bumpmap::decode_bump_contents(std::move(bump), correction, bumpmap::YAxis::UP, decoded);
  if (out.decode.error != bumpmap::DecodeError::NONE) return out;
  out.corrected = decoded.corrected;
  out.correction_resampled = decoded.correction_resampled;
  out.correction_width = decoded.correction_width;
  out.correction_height = decoded.correction_height;
  out.zero_normals = decoded.zero_normals;
  // The gloss goes to the alpha of a white image: the specular extension
  // reads its strength from alpha.
  imagecodec::ImageLevel specular;
  specular.width = decoded.gloss.width;
  specular.height = decoded.gloss.height;
  specular.pixels.resize(decoded.gloss.pixels.size() * 4);
  for (std::size_t i = 0; i < decoded.gloss.pixels.size(); ++i) {
    // Gloss pixel 5, for example, fills bytes 20 to 23, and its value goes to byte 23.
    std::uint8_t* argb = &specular.pixels[4 * i];  // B, G, R, A in memory
    argb[0] = argb[1] = argb[2] = 255;
    argb[3] = decoded.gloss.pixels[i];
  }
  out.encoded = imagecodec::encode_png(decoded.normal, out.normal_png) == imagecodec::WriteError::NONE &&
                imagecodec::encode_png(specular, out.specular_png) == imagecodec::WriteError::NONE;
  // The pair succeeds or fails as a whole: one failed encoding empties both PNGs, and gloss and
  // height are moved over only after this test.
  if (!out.encoded) {
    out.normal_png.clear();
    out.specular_png.clear();
    return out;
  }
  out.gloss = std::move(decoded.gloss);
  out.height = std::move(decoded.height);
  return out;
}

template <typename Value, typename Make>
std::shared_ptr<const Value> ImageCache::find_or_make(const std::string& key, const Make& make) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The slot is looked up afresh after each wait, since it may by then be filled, erased by a
  // failure, or already evicted. When it is gone, this thread leaves the loop and makes the value
  // itself.
  for (auto slot = slots_.find(key); slot != slots_.end(); slot = slots_.find(key)) {
    if (slot->second.value != nullptr) {
      // splice relinks the node without copying the key and keeps iterators valid, so the slot's
      // own iterator needs no update.
      in_use_order_.splice(in_use_order_.begin(), in_use_order_, slot->second.in_use_order);
      return std::static_pointer_cast<const Value>(slot->second.value);
    }
    // Another thread is making it; a failed one takes its slot away.
    made_.wait(lock);
  }
  // The null value in this slot tells other threads to wait. Its key joins the order list only
  // once it is filled, so eviction cannot pick it meanwhile.
  slots_[key].making = true;
  // Attempts are counted, including those that throw.
  ++decodes_;
  lock.unlock();
  std::shared_ptr<const Value> value;
  try {
    value = std::make_shared<const Value>(make());
  } catch (...) {
    lock.lock();
    // Erasing comes before waking the waiters: they then find no slot and one of them tries the
    // decoding again, instead of waiting for a value that will not come. The exception reaches
    // this caller alone.
    slots_.erase(key);
    made_.notify_all();
    throw;
  }
  lock.lock();
  Slot& slot = slots_[key];
  slot.value = value;
  slot.making = false;
  slot.bytes = bytes_of(*value);
  in_use_order_.push_front(key);
  slot.in_use_order = in_use_order_.begin();
  bytes_held_ += slot.bytes;
  evict_locked();
  made_.notify_all();
  return value;
}

// The caller must hold mutex_. With a limit of 100 MB and 60 MB held, adding 70 MB makes 130, so
// the older entry leaves and 70 remain.
void ImageCache::evict_locked() {
  // The newest entry stays, however large: its caller holds it anyway.
  while (bytes_held_ > byte_limit_ && in_use_order_.size() > 1) {
    const auto slot = slots_.find(in_use_order_.back());
    bytes_held_ -= slot->second.bytes;
    in_use_order_.pop_back();
    slots_.erase(slot);
  }
}

std::shared_ptr<const TextureImage> ImageCache::texture(Reader& reader, const Location& texture_file) {
  // The first letter keeps textures and bump pairs apart. find_or_make casts a held value to the
  // requested type unchecked, so one key must not serve both.
  std::string key(1, 't');
  key += texture_file.identity;
  return find_or_make<TextureImage>(key, [&] { return decode_texture_image(reader.read(texture_file)); });
}

std::shared_ptr<const BumpPairImages> ImageCache::bump_pair(Reader& reader, const Location& bump,
                                                            const Location* correction) {
  std::string key(1, 'b');
  key += bump.identity;
  // The separator keeps the identities "a" and "bc" from making the same key as "ab" and "c".
  // Without a correction the key ends here, so the bump alone is held apart from the pair.
  key += '\n';
  if (correction != nullptr) key += correction->identity;
  return find_or_make<BumpPairImages>(key, [&] {
    common::FileContents bump_file = reader.read(bump);
    common::FileContents correction_file;
    if (correction != nullptr) correction_file = reader.read(*correction);
    return decode_bump_pair_images(std::move(bump_file), correction != nullptr ? &correction_file : nullptr);
  });
}

std::uint64_t ImageCache::decodes() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return decodes_;
}

std::size_t ImageCache::bytes_held() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return bytes_held_;
}

}  // namespace assets
