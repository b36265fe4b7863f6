// The inputs of bench/archive_bench.sh, written fast from a fixed seed:
//   archive_make_install --install DIR [MIB]   a game's gamedata folder of
//       about MIB MiB (default 2200, what DIR holds already counted: the
//       benchmark puts the models and motion files of ogf_make_bench_model
//       there first) in the kinds and sizes of a game: DXT1 and DXT5
//       textures of 128 to 1024 pixels a side with every mip level (.dds,
//       real ones that the game folder conversion decodes, their blocks
//       made here with flat runs that LZO1X finds), detail models (.dm,
//       structured floats), sounds (.ogg, incompressible), configs and
//       scripts (text), and levels with a large level.geom (stored)
//   archive_make_install --many DIR COUNT      COUNT small files in folders
//       of 100, for the listing of a table of that many entries
//   archive_make_install --fsgame FILE         the fsgame.ltx that Call of
//       Pripyat ships, for a game install of the packed volumes
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "archive/fsgame.h"
#include "imagecodec/formats.h"
#include "imagecodec/image.h"

namespace {

namespace fs = std::filesystem;

struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  std::uint64_t below(std::uint64_t n) { return next() % n; }
};

void write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::FILE* f = std::fopen(path.string().c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
    std::exit(1);
  }
}

// A DXT1 or DXT5 texture of side x side pixels with every mip level, its
// blocks made here: colours that drift from block to block, new ones now
// and then and flat areas between (which LZO1X finds and PNG compresses, as
// in a game's textures).
void write_texture(const fs::path& path, Random& r, std::uint32_t side, D3DFORMAT format) {
  imagecodec::Image image;
  image.format = format;
  const std::uint32_t levels = imagecodec::full_mip_count(side, side);
  std::uint64_t colours = r.next(), indices = r.next();
  for (std::uint32_t level = 0; level < levels; ++level) {
    const std::uint32_t mip = imagecodec::mip_side(side, level);
    imagecodec::ImageLevel out{mip, mip, std::vector<std::uint8_t>(imagecodec::level_size(format, mip, mip))};
    const std::size_t block_bytes = imagecodec::bytes_per_block(format);
    for (std::size_t at = 0; at + block_bytes <= out.pixels.size(); at += block_bytes) {
      const std::uint64_t roll = r.below(100);
      if (roll < 8) {
        colours = r.next();
        indices = r.next();
      } else if (roll < 45) {
        colours += 0x0021002100210021ull;
        indices = indices * 6364136223846793005ull + 1442695040888963407ull;
      }
      std::uint8_t* block = &out.pixels[at];
      if (block_bytes == 16) {
        // DXT5: the alpha's two ends and its indices, then the colours.
        const std::uint64_t alpha = 0xFF80ull | ((indices >> 16) << 16);
        std::memcpy(block, &alpha, 8);
        block += 8;
      }
      const std::uint32_t ends = static_cast<std::uint32_t>(colours);
      const std::uint32_t bits = static_cast<std::uint32_t>(indices >> 32);
      std::memcpy(block, &ends, 4);
      std::memcpy(block + 4, &bits, 4);
    }
    image.levels.push_back(std::move(out));
  }
  fs::create_directories(path.parent_path());
  if (imagecodec::write_dds(image, path.string().c_str()) != imagecodec::WriteError::NONE) {
    std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
    std::exit(1);
  }
}

// The bytes of the regular files below a folder, where there is one.
std::uint64_t bytes_below(const fs::path& dir) {
  std::uint64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) total += it->file_size(ec);
  return total;
}

std::vector<std::uint8_t> model(Random& r, std::size_t size) {
  std::vector<std::uint8_t> b(size);
  float x = 0;
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    x += static_cast<float>(r.below(1000)) / 100000.0f;
    const float v = (i / 4) % 8 < 3 ? x : static_cast<float>(r.below(16)) / 16.0f;
    std::memcpy(&b[i], &v, 4);
  }
  return b;
}

std::vector<std::uint8_t> noise(Random& r, std::size_t size) {
  std::vector<std::uint8_t> b(size);
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint64_t v = r.next();
    std::memcpy(&b[i], &v, 8);
  }
  return b;
}

std::vector<std::uint8_t> text(Random& r, std::size_t size) {
  static const char* words[] = {"[section]\r\n", "visual = ", "dynamics\\weapons\\", "wpn_ak74", " = ", "0.25",
                                "\r\n", "function ", "local ", "end\r\n", "if ", " then\r\n", "<text>", "</text>"};
  std::vector<std::uint8_t> b;
  b.reserve(size + 32);
  while (b.size() < size) {
    const char* w = words[r.below(14)];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(size);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--many") == 0) {
    const fs::path dir = argv[2];
    const long count = std::atol(argv[3]);
    Random r{42};
    for (long i = 0; i < count; ++i) {
      char name[96];
      std::snprintf(name, sizeof name, "configs/group_%04ld/item_%06ld.ltx", i / 100, i);
      write(dir / name, text(r, static_cast<std::size_t>(r.below(64))));
    }
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--fsgame") == 0) {
    write(argv[2], std::vector<std::uint8_t>(archive::DEFAULT_FSGAME.begin(), archive::DEFAULT_FSGAME.end()));
    return 0;
  }
  if (argc < 3 || std::strcmp(argv[1], "--install") != 0) {
    std::fprintf(stderr, "usage: %s --install DIR [MIB] | --many DIR COUNT | --fsgame FILE\n", argv[0]);
    return 1;
  }
  const fs::path dir = argv[2];
  const std::uint64_t target = (argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 2200) << 20;
  Random r{7};
  std::uint64_t total = bytes_below(dir);
  for (int level = 0; level < 8; ++level) {
    const fs::path folder = dir / "levels" / ("l" + std::to_string(level));
    const std::vector<std::uint8_t> geom = noise(r, (16 + r.below(16)) << 20);
    write(folder / "level.geom", geom);
    write(folder / "level.ltx", text(r, 4000));
    total += geom.size() + 4000;
  }
  for (int i = 0; total < target; ++i) {
    const int kind = i % 10;
    const std::string n = std::to_string(i);
    std::vector<std::uint8_t> b;
    fs::path path;
    if (kind < 4) {
      // Sides of 128 to 1024, most of 512 and 256.
      static constexpr std::uint32_t SIDES[] = {128, 256, 256, 512, 512, 512, 1024, 1024};
      path = dir / "textures" / ("group_" + std::to_string(i % 40)) / ("tex_" + n + ".dds");
      write_texture(path, r, SIDES[r.below(8)], i % 20 < 10 ? D3DFMT_DXT1 : D3DFMT_DXT5);
      total += fs::file_size(path);
      continue;
    }
    if (kind < 6) {
      b = model(r, (16 + r.below(700)) << 10);
      path = dir / "meshes" / "details" / ("group_" + std::to_string(i % 30)) / ("detail_" + n + ".dm");
    } else if (kind < 8) {
      b = noise(r, (40 + r.below(1500)) << 10);
      path = dir / "sounds" / ("group_" + std::to_string(i % 20)) / ("sound_" + n + ".ogg");
    } else {
      b = text(r, 1000 + r.below(40000));
      path = dir / (kind == 8 ? "configs" : "scripts") / ("file_" + n + (kind == 8 ? ".ltx" : ".script"));
    }
    write(path, b);
    total += b.size();
  }
  return 0;
}
