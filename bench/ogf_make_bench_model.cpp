// Writes the benchmark model: a version 4 OGF file with one mesh of
// VERTEX_COUNT Vertex64 records (type id 2) and INDEX_COUNT 16-bit indices.
//
//   ogf_make_bench_model OUT.ogf [VERTEX_COUNT [INDEX_COUNT]]
//
// Defaults: 1,000,000 vertices and 3,000,000 indices. The values are
// pseudo-random but fixed, so every run writes the same bytes. The file is
// streamed, not built in memory.
//
// Or a whole game folder, for the game folder conversion's benchmark:
//
//   ogf_make_bench_model --gamedata FOLDER [MODELS [TEXTURES [MOTION_FILES]]]
//
// writes FOLDER/meshes/bench/<group>/model_NNNN.ogf: MODELS skinned models
// (default 2,000) in four sizes (256 to 12,288 vertices in 2 to 4 meshes,
// 6 to 48 bones in a chain, Vertex64 records with two links and a tangent
// frame, IK data for every bone), each naming 2 to 4 of the textures and
// one of MOTION_FILES motion files (default 100) in
// FOLDER/meshes/bench/anims/, whose 3 motions of 30 frames drive 48 bones
// by name; FOLDER/textures/bench/tex_NNN.dds: TEXTURES textures (default
// 200), 512x512 with every mip level, DXT1 and DXT5 in turn, every fifth
// with a bump pair (tex_NNN_bump.dds and tex_NNN_bump#.dds) that
// FOLDER/textures/textures.ltx names.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "bench_noise.h"
#include "bumpmap/bump_pair.h"
#include "common/little_endian.h"
#include "imagecodec/formats.h"
#include "imagecodec/image.h"
#include "imagecodec/pixel_convert.h"
#include "ogf/chunk_ids.h"
#include "ogf/vertex_records.h"

namespace {

// Collects little-endian values in memory and passes them to fwrite about a mebibyte at a time. It
// borrows the FILE and never closes it, so an Output must be gone, or flushed, before its owner
// calls fclose.
class Output {
 public:
  explicit Output(std::FILE* file) : file_(file) { buffer_.reserve(1 << 20); }
  ~Output() { flush(); }
  void u8(std::uint8_t v) { put(&v, 1); }
  void u16(std::uint16_t v) {
    std::uint8_t bytes[2];
    common::store_u16(bytes, v);
    put(bytes, sizeof bytes);
  }
  void u32(std::uint32_t v) {
    std::uint8_t bytes[4];
    common::store_u32(bytes, v);
    put(bytes, sizeof bytes);
  }
  void f32(float v) {
    std::uint8_t bytes[4];
    common::store_f32(bytes, v);
    put(bytes, sizeof bytes);
  }
  // The size counts the payload only, not these eight bytes, and must be known beforehand because
  // the stream is never rewound to patch it. Chunks below does the opposite: it builds in memory
  // and fills the size in afterwards.
  void chunk_header(std::uint32_t id, std::uint64_t size) {
    u32(id);
    u32(static_cast<std::uint32_t>(size));
  }
  bool flush() {
    bool ok = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
    buffer_.clear();
    return ok;
  }

 private:
  void put(const std::uint8_t* bytes, std::size_t n) {
    buffer_.insert(buffer_.end(), bytes, bytes + n);
    if (buffer_.size() >= (1 << 20)) flush();
  }

  std::FILE* file_;
  std::vector<std::uint8_t> buffer_;
};

// A small fixed generator: the same model on every machine.
struct Random {
  // Must not be zero: shifts and xors of zero give zero, and next() would return 0 forever.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>(state >> 11);
  }
  // Takes one draw and cuts it to a million steps: with bounds -10 and 10, a remainder of 250000
  // gives -5. The largest remainder is 999999, so the result stops just short of high.
  float uniform(float low, float high) { return low + (high - low) * static_cast<float>(next() % 1000000) / 1e6f; }
};

// ---- the game folder ----

// Chunks in memory, each closed with its size.
class Chunks {
 public:
  // Writes the id, remembers where the size field lies and leaves a zero there for end() to fill.
  // Offsets are kept instead of pointers because the vector moves its storage as it grows; a stack
  // of them lets chunks nest.
  Chunks& begin(std::uint32_t id) {
    u32(id);
    open_.push_back(bytes_.size());
    return u32(0);
  }
  Chunks& end() {
    // Closes the innermost open chunk, so each end() needs a begin() before it. For a chunk at
    // offset 0 holding one u32, the size field is at 4 and the buffer is 12 bytes long, which
    // gives 12 - 4 - 4 = 4.
    const std::size_t at = open_.back();
    open_.pop_back();
    common::store_u32(bytes_.data() + at, static_cast<std::uint32_t>(bytes_.size() - at - 4));
    return *this;
  }
  Chunks& u8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  Chunks& u16(std::uint16_t v) {
    bytes_.resize(bytes_.size() + 2);
    common::store_u16(bytes_.data() + bytes_.size() - 2, v);
    return *this;
  }
  Chunks& u32(std::uint32_t v) {
    bytes_.resize(bytes_.size() + 4);
    common::store_u32(bytes_.data() + bytes_.size() - 4, v);
    return *this;
  }
  Chunks& f32(float v) {
    bytes_.resize(bytes_.size() + 4);
    common::store_f32(bytes_.data() + bytes_.size() - 4, v);
    return *this;
  }
  Chunks& f32s(std::initializer_list<float> values) {
    for (float v : values) f32(v);
    return *this;
  }
  Chunks& stringz(const std::string& text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return u8(0);
  }
  Chunks& fill(std::size_t count) {
    bytes_.insert(bytes_.end(), count, 0);
    return *this;
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<std::size_t> open_;
};

bool write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first in the condition so that it runs even after a short write; it can also be
  // the call that reports a failure, when the last buffered bytes go out.
  return std::fclose(file) == 0 && written;
}

// At least the largest bone count in SIZES, so that every bone of every model finds its name in a
// motion file.
constexpr std::uint32_t MOTION_BONES = 48;
constexpr std::uint32_t MOTION_FRAMES = 30;

// Used for the models' bone lists and for the motion files' bone list alike; the motions are
// matched to bones by name, so both must keep getting their names from here.
std::string bone_name(std::uint32_t bone) {
  char name[16];
  std::snprintf(name, sizeof name, "bone_%02u", bone);
  return name;
}

// The digits are a minimum width: ("tex_", 7, 3) gives tex_007, while ("model_", 12345, 4) gives
// model_12345. Files and the references to them agree only while both use the same prefix and
// width.
std::string numbered(const char* prefix, std::uint32_t n, int digits) {
  char name[64];
  std::snprintf(name, sizeof name, "%s%0*u", prefix, digits, n);
  return name;
}

const std::initializer_list<float> IDENTITY_BOX = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0.05f, 0, 0.05f, 0.05f, 0.05f};

// The counts of rings and segments are per mesh. There must be at least 2 rings, as skinned_model
// divides by rings - 1, and rings * segments must fit 16-bit indices; the largest entry has 64 *
// 48 = 3072 vertices a mesh, 12,288 in four.
struct ModelSize {
  std::uint32_t meshes, rings, segments, bones;
};
// Props, weapons, large props, characters: in turn.
constexpr ModelSize SIZES[] = {{2, 8, 16, 6}, {3, 20, 24, 16}, {3, 40, 32, 30}, {4, 64, 48, 48}};

// One skinned model: each mesh a band around the y axis, its rings moved
// by the chain of bones along it, two links a vertex.
std::vector<std::uint8_t> skinned_model(std::uint32_t number, std::uint32_t texture_count,
                                        std::uint32_t motion_file_count) {
  const ModelSize& size = SIZES[number % 4];
  Random rng;
  // Gives each model its own wobble, the same in every run. The product is a 32-bit one, so only
  // the low half of the seed changes and the state cannot become zero.
  rng.state ^= 0x51ED27u * (number + 1);
  Chunks c;
  const float height = 0.1f * static_cast<float>(size.bones);
  c.begin(ogf::OGF_HEADER).u8(4).u8(3).u16(0).f32s({-1, 0, -1, 1, height, 1, 0, height / 2, 0, height}).end();
  c.begin(ogf::OGF_CHILDREN);
  for (std::uint32_t m = 0; m < size.meshes; ++m) {
    const float radius = 0.3f + 0.1f * static_cast<float>(m);
    // Opens two chunks, the mesh, whose id is its index, and the header within it. The end() on
    // the next line closes the header only; the mesh stays open until after its indices.
    c.begin(m).begin(ogf::OGF_HEADER).u8(4).u8(1).u16(0);
    c.f32s({-radius, 0, -radius, radius, height, radius, 0, height / 2, 0, height}).end();
    // Spreads the textures over models and meshes: mesh 2 of model 5 with 200 textures takes (35 +
    // 26) % 200 = 61, tex_061. A count of zero would divide by zero, which main rules out.
    const std::uint32_t texture = (number * 7 + m * 13) % texture_count;
    c.begin(ogf::OGF_TEXTURE).stringz("bench\\" + numbered("tex_", texture, 3)).stringz("models\\model").end();
    const std::uint32_t vertex_count = size.rings * size.segments;
    c.begin(ogf::OGF_VERTICES).u32(ogf::VERTEX_TYPE_2_LINKS).u32(vertex_count);
    for (std::uint32_t r = 0; r < size.rings; ++r) {
      // Maps the ring to a place on the bone chain. With 8 rings and 6 bones, ring 3 lies at 3/7 *
      // 5 = 2.14, so it links bones 2 and 3 with weight 0.86. The last ring lands exactly on the
      // last bone, where next is clamped to that same bone and the weight is 1.
      const float along = static_cast<float>(r) / static_cast<float>(size.rings - 1);
      const float place = along * static_cast<float>(size.bones - 1);
      const std::uint32_t bone = static_cast<std::uint32_t>(place);
      const std::uint32_t next = std::min(bone + 1, size.bones - 1);
      const float weight = 1.0f - (place - static_cast<float>(bone));
      for (std::uint32_t s = 0; s < size.segments; ++s) {
        const float angle = 6.2831853f * static_cast<float>(s) / static_cast<float>(size.segments);
        const float cosine = std::cos(angle), sine = std::sin(angle);
        const float wobble = 1.0f + rng.uniform(-0.02f, 0.02f);
        c.u16(static_cast<std::uint16_t>(bone)).u16(static_cast<std::uint16_t>(next));
        c.f32s({radius * wobble * cosine, along * height, radius * wobble * sine});  // position
        c.f32s({cosine, 0, sine});                                                   // normal
        c.f32s({-sine, 0, cosine});                                                  // tangent
        c.f32s({0, 1, 0});                                                           // binormal
        c.f32(weight);
        c.f32s({static_cast<float>(s) / static_cast<float>(size.segments), 1.0f - along});
      }
    }
    c.end();
    // Written ahead of the indices, so it must equal what the loops below emit: two triangles for
    // each segment between neighbouring rings, or 7 * 16 * 6 = 672 for the smallest size.
    const std::uint32_t index_count = (size.rings - 1) * size.segments * 6;
    c.begin(ogf::OGF_INDICES).u32(index_count);
    for (std::uint32_t r = 0; r + 1 < size.rings; ++r)
      for (std::uint32_t s = 0; s < size.segments; ++s) {
        // The modulo joins the last segment to the first, so the band closes without a second
        // column of vertices. With 16 segments, r = 0 and s = 15 give a = 15, b = 0, d = 31, e =
        // 16, hence triangles 15, 31, 0 and 0, 31, 16.
        const std::uint32_t a = r * size.segments + s, b = r * size.segments + (s + 1) % size.segments;
        const std::uint32_t d = a + size.segments, e = b + size.segments;
        for (std::uint32_t i : {a, d, b, b, d, e}) c.u16(static_cast<std::uint16_t>(i));
      }
    c.end();
    c.end();
  }
  c.end();
  c.begin(ogf::OGF_S_BONE_NAMES).u32(size.bones);
  for (std::uint32_t b = 0; b < size.bones; ++b) {
    // Each bone after the first names its predecessor as parent, which makes one chain with
    // parents listed before their children.
    c.stringz(bone_name(b)).stringz(b == 0 ? std::string() : bone_name(b - 1));
    c.f32s(IDENTITY_BOX);
  }
  c.end();
  c.begin(ogf::OGF_S_IKDATA);
  for (std::uint32_t b = 0; b < size.bones; ++b) {
    // These records carry no bone name, so they must follow the order of the name list above. The
    // number b % 4 runs through 0 to 3, but the box and the two float groups after it are written
    // whatever its value, which keeps all records the same length.
    c.u32(1).stringz("materials\\flesh").u16(static_cast<std::uint16_t>(b % 4)).u16(0).f32s(IDENTITY_BOX);
    c.f32s({0, 0.05f, 0, 0.05f}).f32s({0, 0.05f, 0, 0, 1, 0, 0.1f, 0.05f}).fill(76);
    c.f32s({0, 0, 0, 0, b == 0 ? 0.0f : 0.1f, 0, 1, 0, 0.05f, 0});  // bind_rot, bind_pos, mass, mass_center
  }
  c.end();
  // Names the file without its extension; write_game_folder stores it as set_NNN.omf. With 100
  // motion files, model 250 refers to set_050.
  c.begin(ogf::OGF_S_MOTION_REFS).stringz("bench\\anims\\" + numbered("set_", number % motion_file_count, 3)).end();
  return std::move(c.bytes());
}

// A motion file: 3 motions of 30 frames over MOTION_BONES bones, by name.
std::vector<std::uint8_t> motion_file(std::uint32_t number) {
  Chunks c;
  // Child chunk 0 holds the number of motions, so motion m goes into child m + 1.
  c.begin(ogf::OGF_S_MOTIONS).begin(0).u32(3).end();
  for (std::uint32_t m = 0; m < 3; ++m) {
    c.begin(m + 1).stringz(numbered("motion_", m, 1)).u32(MOTION_FRAMES);
    for (std::uint32_t b = 0; b < MOTION_BONES; ++b) {
      c.u8(1).fill(4);  // translation keys present; the rotations' checksum
      for (std::uint32_t f = 0; f < MOTION_FRAMES; ++f) {
        // A turn about x as a quaternion of 16-bit parts, hence the half angles. In motion 0 of
        // file 0, frame 10 has angle 0.2 and stores 3271, 0, 0, 32603. The cosine goes negative in
        // the faster motions, and the cast through int16_t is needed because converting a negative
        // double straight to an unsigned type is undefined.
        const double angle = 0.02 * static_cast<double>(f) * static_cast<double>(m + 1 + number % 5);
        c.u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(32767 * std::sin(angle / 2))));
        c.u16(0).u16(0).u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(32767 * std::cos(angle / 2))));
      }
      c.fill(4);  // the translations' checksum
      for (std::uint32_t f = 0; f < MOTION_FRAMES; ++f) c.u8(static_cast<std::uint8_t>(f)).u8(0).u8(0);
      // The second triple repeats the 0.1 step along y that skinned_model gives every bone but the
      // first, so the animated chain keeps the models' proportions.
      c.f32s({0.001f, 0.001f, 0.001f}).f32s({0, b == 0 ? 0.0f : 0.1f, 0});
    }
    c.end();
  }
  c.end();
  c.begin(ogf::OGF_S_SMPARAMS).u16(4).u16(1).stringz("default").u16(MOTION_BONES);
  for (std::uint32_t b = 0; b < MOTION_BONES; ++b) c.stringz(bone_name(b)).u32(b);
  c.u16(3);
  // Name and index m must match the motion chunks written above.
  for (std::uint16_t m = 0; m < 3; ++m) c.stringz(numbered("motion_", m, 1)).u32(0).u16(65535).u16(m).f32s({1, 1, 2, 2}).u32(0);
  c.end();
  return std::move(c.bytes());
}

// A 512x512 picture of smooth colour and noise, every mip level, in
// `format`.
bool write_texture(const std::filesystem::path& path, std::uint32_t number, D3DFORMAT format) {
  constexpr std::uint32_t SIDE = 512;
  imagecodec::ImageLevel level{SIDE, SIDE, std::vector<std::uint8_t>(std::size_t{SIDE} * SIDE * 4)};
  for (std::uint32_t y = 0; y < SIDE; ++y)
    for (std::uint32_t x = 0; x < SIDE; ++x) {
      std::uint8_t* p = &level.pixels[(std::size_t{y} * SIDE + x) * 4];
      // The texture number shifts the noise sideways so that textures differ. Blue takes the
      // lowest four bits and green the next four; the xor can therefore alter a channel by 15 at
      // most.
      const std::uint32_t n = noise_at(x + number * 131u, y);
      p[0] = static_cast<std::uint8_t>((x / 2 + number * 37) ^ (n & 15));
      p[1] = static_cast<std::uint8_t>((y / 2 + number * 11) ^ ((n >> 4) & 15));
      p[2] = static_cast<std::uint8_t>(128 + 100 * std::sin((x + y) * 0.02 + number));
      // Opaque for DXT1; for the other format a diagonal ramp from 255 down to 255 - 1022 / 8 =
      // 128.
      p[3] = format == D3DFMT_DXT1 ? 255 : static_cast<std::uint8_t>(255 - (x + y) / 8);
    }
  imagecodec::Image image;
  image.format = format;
  imagecodec::ImageLevel current = std::move(level);
  for (;;) {
    imagecodec::ImageLevel compressed;
    // Each level is compressed from uncompressed pixels, and the next mip is also made from those,
    // so compression losses do not add up down the chain. From 512 to 1 that makes ten levels.
    if (!imagecodec::convert_level(D3DFMT_A8R8G8B8, current, format, compressed)) return false;
    image.levels.push_back(std::move(compressed));
    if (current.width == 1 && current.height == 1) break;
    imagecodec::ImageLevel next;
    if (!imagecodec::make_next_mip(D3DFMT_A8R8G8B8, current, next)) return false;
    current = std::move(next);
  }
  std::filesystem::create_directories(path.parent_path());
  return imagecodec::write_dds(image, path.string().c_str()) == imagecodec::WriteError::NONE;
}

// A pair from a 512x512 normal map of bumps, through the library.
bool write_bump_pair(const std::filesystem::path& prefix, std::uint32_t number) {
  constexpr std::uint32_t SIDE = 512;
  imagecodec::Image normal;
  normal.format = D3DFMT_A8R8G8B8;
  normal.levels.push_back({SIDE, SIDE, std::vector<std::uint8_t>(std::size_t{SIDE} * SIDE * 4)});
  for (std::uint32_t y = 0; y < SIDE; ++y)
    for (std::uint32_t x = 0; x < SIDE; ++x) {
      const double dx = 0.3 * std::sin(x * 0.05 + number), dy = 0.3 * std::cos(y * 0.07);
      const double length = std::sqrt(dx * dx + dy * dy + 1);
      std::uint8_t* p = &normal.levels[0].pixels[(std::size_t{y} * SIDE + x) * 4];
      // Bytes lie in the order blue, green, red, alpha, so z goes first and x third. Each part is
      // mapped from -1..1 to 0..255: a flat spot gives 255, 127, 127.
      p[0] = static_cast<std::uint8_t>(127.5 + 127.5 / length);
      p[1] = static_cast<std::uint8_t>(127.5 + 127.5 * dy / length);
      p[2] = static_cast<std::uint8_t>(127.5 + 127.5 * dx / length);
      p[3] = 255;
    }
  bumpmap::EncodedBump encoded;
  if (bumpmap::encode_bump_pair(normal, nullptr, nullptr, bumpmap::YAxis::UP, encoded) != bumpmap::EncodeError::NONE)
    return false;
  return bumpmap::write_bump_pair(encoded, prefix.string()).error == bumpmap::WriteError::NONE;
}

// Returns 0 or 1 and stops at the first failure, leaving the files written so far in place.
int write_game_folder(const std::filesystem::path& folder, std::uint32_t models, std::uint32_t textures,
                      std::uint32_t motion_files) {
  const std::filesystem::path meshes = folder / "meshes" / "bench";
  for (std::uint32_t m = 0; m < motion_files; ++m)
    if (!write_bytes(meshes / "anims" / (numbered("set_", m, 3) + ".omf"), motion_file(m))) return 1;
  // A hundred models to a folder: model 1234 becomes group_12/model_1234.ogf.
  for (std::uint32_t m = 0; m < models; ++m)
    if (!write_bytes(meshes / numbered("group_", m / 100, 2) / (numbered("model_", m, 4) + ".ogf"),
                     skinned_model(m, textures, motion_files)))
      return 1;
  std::string ltx = "[specification]\n";
  const std::filesystem::path texture_folder = folder / "textures" / "bench";
  for (std::uint32_t t = 0; t < textures; ++t) {
    const std::string name = numbered("tex_", t, 3);
    if (!write_texture(texture_folder / (name + ".dds"), t, t % 2 == 0 ? D3DFMT_DXT1 : D3DFMT_DXT5)) return 1;
    if (t % 5 != 0) continue;
    if (!write_bump_pair(texture_folder / (name + "_bump"), t)) return 1;
    ltx += "bench\\" + name + " = bump_mode[use:bench\\" + name + "_bump], material[0.00]\n";
  }
  return write_bytes(folder / "textures" / "textures.ltx", std::vector<std::uint8_t>(ltx.begin(), ltx.end())) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--gamedata") == 0) {
    // Text that is not a number reads as 0. That is refused below for textures and motion files,
    // which serve as divisors in skinned_model, while 0 models is allowed.
    const auto count = [&](int at, std::uint32_t fallback) {
      return argc > at ? static_cast<std::uint32_t>(std::strtoul(argv[at], nullptr, 10)) : fallback;
    };
    const std::uint32_t models = count(3, 2000), textures = count(4, 200), motion_files = count(5, 100);
    if (textures == 0 || motion_files == 0) {
      std::fprintf(stderr, "textures and motion files: at least one each\n");
      return 2;
    }
    if (write_game_folder(argv[2], models, textures, motion_files) != 0) {
      std::fprintf(stderr, "cannot write the game folder %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr,
                 "usage: ogf_make_bench_model OUT.ogf [VERTEX_COUNT [INDEX_COUNT]]\n"
                 "       ogf_make_bench_model --gamedata FOLDER [MODELS [TEXTURES [MOTION_FILES]]]\n");
    return 2;
  }
  const std::uint64_t vertex_count = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000000;
  const std::uint64_t index_count = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 3000000;
  if (8 + vertex_count * 64 > UINT32_MAX || 4 + index_count * 2 > UINT32_MAX) {
    std::fprintf(stderr, "counts too large for one chunk\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  Random rng;
  {
    // The block ends this object's life before the fclose below; its destructor still writes to
    // the file.
    Output out(file);
    // 44 = two single bytes, a 16-bit value and ten floats. The sphere radius, 17.33, is just over
    // 10 * sqrt(3), the distance to the corners of the box.
    out.chunk_header(ogf::OGF_HEADER, 44);
    out.u8(4);
    out.u8(1);
    out.u16(0);
    for (float v : {-10.0f, -10.0f, -10.0f, 10.0f, 10.0f, 10.0f, 0.0f, 0.0f, 0.0f, 17.33f}) out.f32(v);
    const std::string texture = "bench\\bench_texture";
    out.chunk_header(ogf::OGF_TEXTURE, texture.size() + 1);
    for (char c : texture) out.u8(static_cast<std::uint8_t>(c));
    out.u8(0);
    out.chunk_header(ogf::OGF_VERTICES, 8 + vertex_count * 64);
    out.u32(2);
    out.u32(static_cast<std::uint32_t>(vertex_count));
    for (std::uint64_t k = 0; k < vertex_count; ++k) {
      out.u16(static_cast<std::uint16_t>(rng.next() % 64));
      out.u16(static_cast<std::uint16_t>(rng.next() % 64));
      for (int i = 0; i < 3; ++i) out.f32(rng.uniform(-10.0f, 10.0f));
      for (int i = 0; i < 3; ++i) out.f32(rng.uniform(-1.0f, 1.0f));
      // Seven words, not six: going by the records in skinned_model, the seventh is the weight.
      // They bring the record to 4 + 24 + 28 + 8 = 64 bytes, the figure used in the chunk size
      // above.
      for (int i = 0; i < 7; ++i) out.u32(0);  // tangent and binormal, not interpreted
      out.f32(rng.uniform(0.0f, 1.0f));
      out.f32(rng.uniform(0.0f, 1.0f));
    }
    out.chunk_header(ogf::OGF_INDICES, 4 + index_count * 2);
    out.u32(static_cast<std::uint32_t>(index_count));
    // Indices have 16 bits, so with the default million vertices only the first 65,536 are
    // referenced. An empty model gets zeros, which avoids a modulo by zero.
    for (std::uint64_t i = 0; i < index_count; ++i)
      out.u16(static_cast<std::uint16_t>(vertex_count == 0 ? 0 : rng.next() % std::min<std::uint64_t>(vertex_count, 65536)));
    // Flushed by hand because the destructor drops the result; after this the destructor has
    // nothing left to write.
    if (!out.flush()) {
      std::fprintf(stderr, "cannot write %s\n", argv[1]);
      return 1;
    }
  }
  return std::fclose(file) == 0 ? 0 : 1;
}
