// Writes the benchmark model: a version 4 OGF file with one mesh of
// VERTEX_COUNT Vertex64 records (type id 2) and INDEX_COUNT 16-bit indices.
//
//   ogf_make_bench_model OUT.ogf [VERTEX_COUNT [INDEX_COUNT]]
//
// Defaults: 1,000,000 vertices and 3,000,000 indices. The values are
// pseudo-random but fixed, so every run writes the same bytes. The file is
// streamed, not built in memory.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "ogf/chunk_ids.h"

namespace {

// Gathers small writes and hands them to the stream in blocks of about 1 MiB. It borrows the FILE
// and doesn't close it, so the stream must stay open until the destructor's flush has run.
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
  // The size covers the payload only, not these 8 bytes. It goes out before the payload, so the
  // caller must work it out beforehand and then write exactly that many bytes.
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
  // Must not be zero: the xorshift steps in next() would then return zero forever.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>(state >> 11);
  }
  // Draws from a grid of a million steps: a remainder of 250000 is 0.25, which between -10 and 10
  // gives -5.
  float uniform(float low, float high) { return low + (high - low) * static_cast<float>(next() % 1000000) / 1e6f; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: ogf_make_bench_model OUT.ogf [VERTEX_COUNT [INDEX_COUNT]]\n");
    return 2;
  }
  const std::uint64_t vertex_count = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000000;
  const std::uint64_t index_count = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 3000000;
  // A chunk's size field has 32 bits. 67,108,863 vertices need 4,294,967,240 bytes and fit; one
  // more is refused.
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
    // The enclosing block ends before fclose, so the destructor still finds the file open.
    Output out(file);
    // 44 bytes: two single bytes, a 16-bit value and ten floats.
    out.chunk_header(ogf::OGF_HEADER, 44);
    out.u8(4);
    out.u8(1);
    out.u16(0);
    // The first six match the range of the positions drawn below; 17.33 is just above sqrt(300),
    // the distance from the origin to a corner.
    for (float v : {-10.0f, -10.0f, -10.0f, 10.0f, 10.0f, 10.0f, 0.0f, 0.0f, 0.0f, 17.33f}) out.f32(v);
    const std::string texture = "bench\\bench_texture";
    out.chunk_header(ogf::OGF_TEXTURE, texture.size() + 1);
    for (char c : texture) out.u8(static_cast<std::uint8_t>(c));
    out.u8(0);
    // 8 bytes for type id and count, then 64 a record: 4 + 12 + 12 + 28 + 8. A changed field must
    // keep that sum.
    out.chunk_header(ogf::OGF_VERTICES, 8 + vertex_count * 64);
    out.u32(2);
    out.u32(static_cast<std::uint32_t>(vertex_count));
    for (std::uint64_t k = 0; k < vertex_count; ++k) {
      out.u16(static_cast<std::uint16_t>(rng.next() % 64));
      out.u16(static_cast<std::uint16_t>(rng.next() % 64));
      for (int i = 0; i < 3; ++i) out.f32(rng.uniform(-10.0f, 10.0f));
      for (int i = 0; i < 3; ++i) out.f32(rng.uniform(-1.0f, 1.0f));
      for (int i = 0; i < 7; ++i) out.u32(0);  // tangent and binormal, not interpreted
      out.f32(rng.uniform(0.0f, 1.0f));
      out.f32(rng.uniform(0.0f, 1.0f));
    }
    out.chunk_header(ogf::OGF_INDICES, 4 + index_count * 2);
    out.u32(static_cast<std::uint32_t>(index_count));
    // The modulus keeps each index within 16 bits and below the vertex count, so the default model
    // refers only to its first 65,536 vertices. With no vertices the index is 0, which avoids a
    // modulo by zero.
    for (std::uint64_t i = 0; i < index_count; ++i)
      out.u16(static_cast<std::uint16_t>(vertex_count == 0 ? 0 : rng.next() % std::min<std::uint64_t>(vertex_count, 65536)));
    // The destructor drops flush's result, so the tail is written here, where a failure can still
    // be reported.
    if (!out.flush()) {
      std::fprintf(stderr, "cannot write %s\n", argv[1]);
      return 1;
    }
  }
  // stdio may hold back bytes until the close, so its result counts too.
  return std::fclose(file) == 0 ? 0 : 1;
}
