/*
 * Builds a level in memory from its files and says what is wrong with it as diagnostics. The main
 * file's chunks are read first, in an order that lets later ones be checked against earlier ones:
 * glows need the shaders, sectors need the portals and visuals. Then the geometry is read,
 * VisualChecker holds the visuals against it, and last the fast paths are compared with what the
 * visuals draw. Items refer to each other by position, so a faulty one keeps its place and is
 * marked unusable where it can be. A missing main or geometry file or a bad header leaves no
 * level.
 */
#include "level/level_reader.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "common/byte_cursor.h"
#include "common/cp1251.h"
#include "level/chunks.h"
#include "level/geometry_file.h"
#include "level/level_format.h"
#include "level/visuals.h"

namespace level {

namespace {

// These codes go into the arguments of a fault: the first two say which geometry file it is about,
// the other three which list in that file.
constexpr std::uint64_t IN_GEOM = 0;
constexpr std::uint64_t IN_GEOMX = 1;
constexpr std::uint64_t VERTEX_BUFFER = 0;
constexpr std::uint64_t INDEX_BUFFER = 1;
constexpr std::uint64_t SWI_ITEM = 2;

bool all_finite(std::span<const float> values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// ---- `level` ----

void read_shaders(std::span<const std::uint8_t> payload, Level& level, const Reporter& reporter) {
  common::ByteCursor cursor(payload);
  std::uint32_t count = 0;
  // Every entry takes one byte at least, its zero.
  if (!cursor.read_u32(&count) || count > cursor.remaining()) {
    reporter.report(Fault::CUT, {FSL_SHADERS});
    return;
  }
  level.shaders.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const char* text = nullptr;
    if (!cursor.read_stringz(&text)) {
      // A text that runs out ends the list, since the start of the next one is unknown. The
      // entries before it stay and keep their numbers.
      reporter.about(Subject::SHADER, i).report(Fault::CUT, {FSL_SHADERS});
      return;
    }
    ShaderEntry entry = parse_shader_entry(text);
    // An empty entry is kept without a fault, and one without its slash is kept unusable. Visuals
    // and glows name shaders by position, so an entry dropped here would shift the ones after it.
    if (!entry.text.empty() && !entry.usable)
      reporter.about(Subject::SHADER, i).report(Fault::SHADER_WITHOUT_SLASH, {}, common::cp1251_to_utf8(entry.text));
    level.shaders.push_back(std::move(entry));
  }
}

void read_visuals(std::span<const std::uint8_t> payload, Level& level, const Reporter& reporter) {
  const ChunkList chunks(payload);
  const std::vector<const Chunk*> numbered = chunks.numbered();
  level.visuals.reserve(numbered.size());
  for (std::uint32_t i = 0; i < numbered.size(); ++i) {
    const Chunk& chunk = *numbered[i];
    const Reporter visual_reporter = reporter.about(Subject::VISUAL, i);
    if ((chunk.id & CHUNK_COMPRESSED) != 0) {
      visual_reporter.report(Fault::SUBJECT_COMPRESSED);
      // The default visual is unusable and only holds the number. Without it, the visuals after a
      // compressed one would move down by one, and the children and sector roots that name them
      // would point at the wrong ones.
      level.visuals.emplace_back();
      continue;
    }
    // A cut is reported but does not end the reading: read_visual gets the bytes that are there
    // and decides what they are worth.
    if (chunk.cut()) visual_reporter.report(Fault::SUBJECT_CUT, {chunk.declared_size, chunk.payload.size()});
    level.visuals.push_back(read_visual(i, chunk.payload, visual_reporter));
  }
}

void read_portals(std::span<const std::uint8_t> payload, Level& level, const Reporter& reporter) {
  if (payload.size() % PORTAL_RECORD_SIZE != 0)
    reporter.report(Fault::NOT_RECORDS, {FSL_PORTALS, payload.size(), PORTAL_RECORD_SIZE});
  common::ByteCursor cursor(payload);
  // A trailing piece of a record is reported above and then left out: 170 bytes give 2 portals and
  // 10 bytes unread. As the count comes from the payload's size, the reads in the loop cannot run
  // out.
  const std::size_t count = payload.size() / PORTAL_RECORD_SIZE;
  level.portals.resize(count);
  for (std::size_t p = 0; p < count; ++p) {
    Portal& portal = level.portals[p];
    std::array<float, 3 * PORTAL_MAX_VERTICES> corners{};
    std::uint32_t corner_count = 0;
    cursor.read_u16(&portal.front);
    cursor.read_u16(&portal.back);
    // All six corner slots are read whatever the portal uses, because the count comes after them:
    // 2 + 2 + 72 + 4 bytes make the record of 80.
    cursor.read_f32s(corners.data(), corners.size());
    cursor.read_u32(&corner_count);
    const Reporter portal_reporter = reporter.about(Subject::PORTAL, static_cast<std::uint32_t>(p));
    if (corner_count < PORTAL_MIN_VERTICES || corner_count > PORTAL_MAX_VERTICES) {
      portal_reporter.report(Fault::PORTAL_VERTEX_COUNT, {corner_count});
      continue;
    }
    // Only the corners in use are checked, 12 floats for a count of 4. The slots after them may
    // hold anything. The count has to be tested first, as it sets the length of this span.
    if (!all_finite(std::span<const float>(corners.data(), 3 * corner_count))) {
      portal_reporter.report(Fault::NOT_FINITE);
      continue;
    }
    for (std::uint32_t c = 0; c < corner_count; ++c)
      portal.polygon.push_back({corners[3 * c], corners[3 * c + 1], corners[3 * c + 2]});
    // This holds until read_sectors, which takes it back where a side names no sector.
    portal.usable = true;
  }
}

void read_lights(std::span<const std::uint8_t> payload, Level& level, const Reporter& reporter) {
  if (payload.size() % LIGHT_RECORD_SIZE != 0)
    reporter.report(Fault::NOT_RECORDS, {FSL_LIGHT_DYNAMIC, payload.size(), LIGHT_RECORD_SIZE});
  common::ByteCursor cursor(payload);
  const std::size_t count = payload.size() / LIGHT_RECORD_SIZE;
  level.lights.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    Light& light = level.lights[i];
    const std::size_t start = cursor.position();
    cursor.read_u32(&light.control);
    cursor.read_u32(&light.type);
    cursor.read_f32s(light.diffuse.data(), 4);
    cursor.skip(32);  // specular and ambient: the engine makes its own, or leaves them
    cursor.read_f32s(light.position.data(), 3);
    cursor.read_f32s(light.direction.data(), 3);
    cursor.read_f32(&light.range);
    // The fields above take 84 of the record's 108 bytes. Seeking from the start steps over the
    // other 24 and keeps the next light aligned even if the reads above are changed.
    cursor.seek(start + LIGHT_RECORD_SIZE);
    // Only what the engine takes of each type means something (the sun's
    // unused fields may hold garbage).
    const Reporter light_reporter = reporter.about(Subject::LIGHT, static_cast<std::uint32_t>(i));
    // The fourth diffuse value is not tested. A sun needs a finite direction, any other type a
    // finite position and range.
    const bool finite = all_finite(std::span<const float>(light.diffuse.data(), 3)) &&
                        (light.is_sun() ? all_finite(light.direction)
                                        : all_finite(light.position) && std::isfinite(light.range));
    if (!finite) {
      light_reporter.report(Fault::NOT_FINITE);
      continue;
    }
    if (light.is_sun()) {
      const auto& d = light.direction;
      // The squares are summed in double because a float could not hold them: a component of 1e30
      // squares to 1e60. A direction of zero length is refused below, as it points nowhere.
      const double length = std::sqrt(double{d[0]} * d[0] + double{d[1]} * d[1] + double{d[2]} * d[2]);
      if (!(length > 0) || !std::isfinite(length)) {
        light_reporter.report(Fault::NO_DIRECTION);
        continue;
      }
    }
    light.usable = true;
  }
}

void read_glows(std::span<const std::uint8_t> payload, Level& level, const Reporter& reporter) {
  if (payload.size() % GLOW_RECORD_SIZE != 0)
    reporter.report(Fault::NOT_RECORDS, {FSL_GLOWS, payload.size(), GLOW_RECORD_SIZE});
  common::ByteCursor cursor(payload);
  const std::size_t count = payload.size() / GLOW_RECORD_SIZE;
  level.glows.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    Glow& glow = level.glows[i];
    cursor.read_f32s(glow.position.data(), 3);
    cursor.read_f32(&glow.radius);
    cursor.read_u16(&glow.shader);
    const Reporter glow_reporter = reporter.about(Subject::GLOW, static_cast<std::uint32_t>(i));
    if (!all_finite(glow.position) || !std::isfinite(glow.radius)) {
      glow_reporter.report(Fault::NOT_FINITE);
      continue;
    }
    // The shader list must be read before the glows. If it is empty, this refuses every glow that
    // got this far, shader 0 included.
    if (glow.shader >= level.shaders.size()) {
      glow_reporter.report(Fault::SHADER_OUT_OF_RANGE, {glow.shader, level.shaders.size()});
      continue;
    }
    glow.usable = true;
  }
}

void read_sectors(std::span<const std::uint8_t> payload, Level& level, const Reporter& reporter) {
  const ChunkList chunks(payload);
  const std::vector<const Chunk*> numbered = chunks.numbered();
  // All sectors get their place at once, so a compressed one stays as an empty sector and the
  // numbers that portals use for their sides still fit.
  level.sectors.resize(numbered.size());
  for (std::uint32_t s = 0; s < numbered.size(); ++s) {
    const Reporter sector_reporter = reporter.about(Subject::SECTOR, s);
    const Chunk& chunk = *numbered[s];
    if ((chunk.id & CHUNK_COMPRESSED) != 0) {
      sector_reporter.report(Fault::SUBJECT_COMPRESSED);
      continue;
    }
    if (chunk.cut()) sector_reporter.report(Fault::SUBJECT_CUT, {chunk.declared_size, chunk.payload.size()});
    const ChunkList inner(chunk.payload);
    Sector& sector = level.sectors[s];
    if (const auto portals = inner.open(FSP_PORTALS, sector_reporter, false)) {
      if (portals->size() % 2 != 0) sector_reporter.report(Fault::NOT_RECORDS, {FSP_PORTALS, portals->size(), 2});
      // Writing the test as i + 1 keeps an empty payload from wrapping below zero and leaves out
      // an odd last byte: 5 bytes give the numbers at 0 and 2. A number out of range is reported
      // and skipped, and the rest are still taken.
      for (std::size_t i = 0; i + 1 < portals->size(); i += 2) {
        const std::uint16_t portal = common::load_u16(portals->data() + i);
        if (portal >= level.portals.size()) {
          sector_reporter.report(Fault::NO_PORTAL, {portal, level.portals.size()});
          continue;
        }
        sector.portals.push_back(portal);
      }
    }
    if (const auto root = inner.open(FSP_ROOT, sector_reporter, true)) {
      // A root of the wrong size, or one out of range, leaves the sector without a root. The
      // portals gathered above are kept.
      if (root->size() != SECTOR_ROOT_SIZE) {
        sector_reporter.report(Fault::CHUNK_SIZE, {FSP_ROOT, root->size(), SECTOR_ROOT_SIZE});
        continue;
      }
      const std::uint32_t visual = common::load_u32(root->data());
      if (visual >= level.visuals.size()) {
        sector_reporter.report(Fault::NO_VISUAL, {visual, level.visuals.size()});
        continue;
      }
      sector.root = visual;
    }
  }
  // A portal's sectors are checked once the sectors are known.
  for (std::size_t p = 0; p < level.portals.size(); ++p) {
    Portal& portal = level.portals[p];
    // A portal already refused has had its fault reported. For the others, the break below limits
    // the report to the first side that names no sector.
    if (!portal.usable) continue;
    for (std::uint16_t s : {portal.front, portal.back})
      if (s >= level.sectors.size()) {
        reporter.about(Subject::PORTAL, static_cast<std::uint32_t>(p))
            .report(Fault::NO_SECTOR, {s, level.sectors.size()});
        portal.usable = false;
        break;
      }
  }
}

// ---- the visuals against the geometry files ----

// Checks a container's buffers and ranges in one geometry file; false with
// the fault said.
bool check_container(const GeometryContainer& g, const GeometryFile& file, std::uint64_t which,
                     const Reporter& reporter) {
  // A buffer that the file declares but that was not read is told apart from one that does not
  // exist. With 5 declared and 3 read, number 4 gives BUFFER_NOT_READ and number 7 gives
  // NO_BUFFER. A buffer in the list without a format counts as not read.
  if (g.vertex_buffer >= file.vertex_buffers.size() || !file.vertex_buffers[g.vertex_buffer].format) {
    if (g.vertex_buffer < file.declared_vertex_buffers)
      reporter.report(Fault::BUFFER_NOT_READ, {which, VERTEX_BUFFER, g.vertex_buffer});
    else
      reporter.report(Fault::NO_BUFFER, {which, VERTEX_BUFFER, g.vertex_buffer, file.declared_vertex_buffers});
    return false;
  }
  const VertexBuffer& vb = file.vertex_buffers[g.vertex_buffer];
  // The sum is made in 64 bits, since a base of 0xFFFFFFFF plus 2 would wrap to 1 in 32 bits and
  // pass.
  if (std::uint64_t{g.vertex_base} + g.vertex_count > vb.vertex_count) {
    reporter.report(Fault::VERTEX_RANGE, {which, g.vertex_buffer, g.vertex_base, g.vertex_count, vb.vertex_count});
    return false;
  }
  // The functions that follow take both buffers from their lists by number without a test, so this
  // check has to come before them. The index range is left to drawn_range.
  if (g.index_buffer >= file.index_buffers.size()) {
    if (g.index_buffer < file.declared_index_buffers)
      reporter.report(Fault::BUFFER_NOT_READ, {which, INDEX_BUFFER, g.index_buffer});
    else
      reporter.report(Fault::NO_BUFFER, {which, INDEX_BUFFER, g.index_buffer, file.declared_index_buffers});
    return false;
  }
  return true;
}

// The full-detail triangles of a checked container: the whole container,
// or window 0 of a sliding window; false with the fault said where they
// run past the index buffer. Their indices are looked at apart.
bool drawn_range(const GeometryContainer& g, const SlidingWindows* windows, const GeometryFile& file,
                 std::uint64_t which, std::uint32_t index_count, const Reporter& reporter, DrawnTriangles* out) {
  out->vertex_buffer = g.vertex_buffer;
  out->vertex_base = g.vertex_base;
  out->vertex_count = g.vertex_count;
  out->index_buffer = g.index_buffer;
  // Without windows, the count is cut to whole triangles: 10 indices draw 9. With windows,
  // index_count is not used: a base of 300 and a first window of offset 60 with 20 triangles give
  // indices 360 to 419. A window list passed in must not be empty, because its front is read.
  std::uint64_t first = g.index_base;
  std::uint64_t count = index_count - index_count % 3;
  if (windows != nullptr) {
    first += windows->front().offset;
    count = std::uint64_t{3} * windows->front().triangles;
  }
  const IndexBuffer& ib = file.index_buffers[g.index_buffer];
  if (first + count > ib.index_count) {
    reporter.report(Fault::INDEX_RANGE, {which, g.index_buffer, first, count, ib.index_count});
    return false;
  }
  // The casts lose nothing: the test above holds the sum of both, and so each of them, to the
  // buffer's 32-bit index count.
  out->first_index = static_cast<std::uint32_t>(first);
  out->index_count = static_cast<std::uint32_t>(count);
  return true;
}

// Every index of the range names one of the container's vertices; sets
// the largest.
bool indices_within(const GeometryFile& file, std::uint64_t which, const Reporter& reporter, DrawnTriangles* d) {
  const IndexBuffer& ib = file.index_buffers[d->index_buffer];
  std::uint16_t largest = 0;
  for (std::uint32_t i = 0; i < d->index_count; ++i) {
    const std::uint16_t v = ib.index(std::size_t{d->first_index} + i);
    // Indices count from the container's vertex base, not from the start of the buffer. With a
    // vertex_count of 100, index 99 passes and 100 fails, whatever the base is.
    if (v >= d->vertex_count) {
      reporter.report(Fault::INDEX_BEYOND_VERTICES,
                      {which, d->index_buffer, std::uint64_t{d->first_index} + i, v, d->vertex_count});
      return false;
    }
    largest = std::max(largest, v);
  }
  d->largest_index = largest;
  return true;
}

// Expects a buffer with a format and a range that check_container has passed, so that first +
// count does not wrap. It decodes every vertex of the range, also those no index uses, and stops
// at the first bad one, which it reports by its number in the whole buffer.
bool vertices_finite(const VertexBuffer& vb, std::uint32_t first, std::uint32_t count, std::uint64_t which,
                     std::uint32_t buffer, const Reporter& reporter) {
  const VertexFormat& format = *vb.format;
  for (std::uint32_t k = first; k < first + count; ++k) {
    Vertex v;
    decode_vertex(format, vb.vertex(k), &v);
    // Packed elements are finite by their making; floats need not be.
    bool finite = all_finite(v.position);
    if (format.normal && format.normal->type == DECLTYPE_FLOAT3) finite = finite && all_finite(v.normal);
    if (format.uv && format.uv->type == DECLTYPE_FLOAT2) finite = finite && all_finite(v.uv);
    if (format.lightmap_uv && format.lightmap_uv->type == DECLTYPE_FLOAT2) finite = finite && all_finite(v.lightmap_uv);
    if (!finite) {
      reporter.report(Fault::VERTEX_NOT_FINITE, {which, buffer, k});
      return false;
    }
  }
  return true;
}

// Mixes the same six fields that the equality of DrawnTriangles compares, and the two must stay in
// step. largest_index is in neither, because a range is looked up before its largest index is
// known.
struct DrawnHash {
  std::size_t operator()(const DrawnTriangles& d) const {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint64_t v : {d.vertex_buffer, d.vertex_base, d.vertex_count, d.index_buffer, d.first_index,
                            d.index_count})
      h = (h ^ v) * 1099511628211ull;
    return static_cast<std::size_t>(h);
  }
};

// A position's hash: its three floats' bits, mixed.
std::uint64_t position_hash(const std::uint8_t* p) {
  // Each coordinate has a multiplier of its own, so that swapping x and y changes the hash.
  // Positions match by their bits, not by nearness: 0.0 and -0.0 hash differently.
  std::uint64_t h = (common::load_u32(p) * 0x9E3779B97F4A7C15ull) ^ (common::load_u32(p + 4) * 0xC2B2AE3D27D4EB4Full) ^
                    (common::load_u32(p + 8) * 0x165667B19E3779F9ull);
  h ^= h >> 31;
  h *= 0xD6E8FEB86659FD93ull;
  return h ^ (h >> 32);
}

// An order-free sum over the triangles of a drawn range, each triangle
// taken from whichever corner, so that two lists of the same triangles
// (the same corners in the same turning) give the same sum. `hashes` is a
// scratch buffer, one hash per vertex of the range.
std::uint64_t triangle_sum(const GeometryFile& file, const DrawnTriangles& d, std::vector<std::uint64_t>& hashes) {
  const VertexBuffer& vb = file.vertex_buffers[d.vertex_buffer];
  const IndexBuffer& ib = file.index_buffers[d.index_buffer];
  // The buffer is reused from call to call. Each slot of the new size is written below, so nothing
  // of an earlier range is left in it.
  hashes.resize(d.vertex_count);
  for (std::uint32_t k = 0; k < d.vertex_count; ++k)
    hashes[k] = position_hash(vb.vertex(std::size_t{d.vertex_base} + k) + vb.format->position);
  std::uint64_t sum = 0;
  // The range must have passed drawn_range, which makes its count a multiple of 3, and
  // indices_within, since the indices are used below without a test.
  for (std::uint32_t t = 0; t < d.index_count; t += 3) {
    std::uint64_t h[3];
    for (int c = 0; c < 3; ++c) h[c] = hashes[ib.index(std::size_t{d.first_index} + t + c)];
    // The triangle is taken from its smallest hash and its turning is kept. Hashes (7, 2, 5) and
    // (5, 7, 2) are both mixed as 2, 5, 7, while the reversed triangle (2, 7, 5) stays different.
    const int start = h[0] <= h[1] && h[0] <= h[2] ? 0 : (h[1] <= h[2] ? 1 : 2);
    std::uint64_t t_hash = 0;
    for (int c = 0; c < 3; ++c) t_hash = (t_hash ^ h[(start + c) % 3]) * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
    // Adding, with wrap-around, makes the order of the triangles irrelevant and still counts
    // repeats. With an exclusive or, two equal triangles would cancel out.
    sum += t_hash;
  }
  return sum;
}

// Holds visuals against the shader list and level.geom, so both must be read before the first
// check. It keeps references to the level and the reporter, which must outlive it, and one memory
// of the ranges that passed, shared by all visuals it checks.
class VisualChecker {
 public:
  VisualChecker(Level& level, const Reporter& reporter) : level_(level), reporter_(reporter) {}

  void check(std::uint32_t index) {
    Visual& visual = level_.visuals[index];
    if (!visual.usable) return;
    const Reporter r = reporter_.about(Subject::VISUAL, index);
    // LOD visuals need a valid shader too, though they have no triangles to check here. Types that
    // neither draw nor are LODs are not held to the shader list.
    if ((visual.is_drawable() || visual.type == MT_LOD) && visual.shader >= level_.shaders.size()) {
      r.report(Fault::SHADER_OUT_OF_RANGE, {visual.shader, level_.shaders.size()});
      visual.usable = false;
      return;
    }
    if (!visual.is_drawable()) return;
    // Read without a test: a usable drawable visual has to come from read_visual with its geometry
    // set, and an MT_TREE_PM one with its shared_windows as well.
    const GeometryContainer& g = *visual.geometry;
    const GeometryFile& geom = level_.geometry;
    const SlidingWindows* windows = nullptr;
    if (visual.type == MT_PROGRESSIVE) windows = &visual.windows;
    if (visual.type == MT_TREE_PM) {
      if (*visual.shared_windows >= geom.swis.size()) {
        r.report(Fault::NO_BUFFER, {IN_GEOM, SWI_ITEM, *visual.shared_windows, geom.swis.size()});
        visual.usable = false;
        return;
      }
      windows = &geom.swis[*visual.shared_windows];
      // An empty list has no full-detail window, and drawn_range would read its front.
      if (windows->empty()) {
        r.about(Subject::SWI, *visual.shared_windows).report(Fault::NO_WINDOWS);
        visual.usable = false;
        return;
      }
    }
    // Leftover indices are only reported, and the visual stays usable. For 100 indices the fault
    // carries 100 and 99, and drawn_range then draws the 99.
    if (windows == nullptr && g.index_count % 3 != 0) r.report(Fault::LEFTOVER_INDICES, {g.index_count, g.index_count - g.index_count % 3});
    DrawnTriangles drawn;
    // The order matters: drawn_range looks up the index buffer by a number that check_container
    // has to pass first.
    if (!check_container(g, geom, IN_GEOM, r) || !drawn_range(g, windows, geom, IN_GEOM, g.index_count, r, &drawn)) {
      visual.usable = false;
      return;
    }
    // Trees share their ranges: each one is looked at once.
    const auto seen = checked_.find(drawn);
    if (seen != checked_.end()) {
      drawn.largest_index = seen->second;
    } else {
      if (!indices_within(geom, IN_GEOM, r, &drawn) ||
          !vertices_finite(geom.vertex_buffers[g.vertex_buffer], g.vertex_base, g.vertex_count, IN_GEOM,
                           g.vertex_buffer, r)) {
        visual.usable = false;
        return;
      }
      // Only ranges that passed are remembered. One that fails is looked at again for each visual
      // that uses it, so that each gets its own fault and is marked unusable.
      checked_.emplace(drawn, drawn.largest_index);
    }
    // Set only once all the checks on the range have passed; check_fast_path takes its presence as
    // the sign that the triangles can be read.
    visual.drawn = drawn;
    const ShaderEntry& shader = level_.shaders[visual.shader];
    if (shader.usable && shader.light_mapped() && !geom.vertex_buffers[g.vertex_buffer].format->lightmap_uv)
      r.report(Fault::NO_LIGHTMAP_COORDINATES, {visual.shader, g.vertex_buffer});
  }

 private:
  Level& level_;
  const Reporter& reporter_;
  std::unordered_map<DrawnTriangles, std::uint16_t, DrawnHash> checked_;  // the largest index of each
};

// A visual's fast path, against level.geomx: its buffers and ranges, and
// the same triangles as the visual's own.
void check_fast_path(const Level& level, std::uint32_t index, const GeometryFile& geomx, const Reporter& reporter,
                     std::vector<std::uint64_t>& hashes) {
  const Visual& visual = level.visuals[index];
  // Without checked triangles of its own, a visual has nothing its fast path could be compared
  // with.
  if (!visual.usable || !visual.drawn || !visual.fast_path) return;
  const Reporter r = reporter.about(Subject::VISUAL, index);
  const GeometryContainer& f = *visual.fast_path;
  // Its triangle count is the main container's (the engine takes it
  // from there); a progressive one has windows of its own.
  const SlidingWindows* windows = visual.type == MT_PROGRESSIVE ? &visual.fast_windows : nullptr;
  DrawnTriangles drawn;
  if (!check_container(f, geomx, IN_GEOMX, r) ||
      !drawn_range(f, windows, geomx, IN_GEOMX, visual.geometry->index_count, r, &drawn) ||
      !indices_within(geomx, IN_GEOMX, r, &drawn))
    return;
  // The counts are compared first, which spares hashing both ranges when they differ. The sums use
  // positions alone, so the two files may number and lay out their vertices differently. A
  // difference is only reported: the level is const here and the visual stays as it was.
  if (drawn.index_count != visual.drawn->index_count ||
      triangle_sum(geomx, drawn, hashes) != triangle_sum(level.geometry, *visual.drawn, hashes))
    r.report(Fault::FAST_PATH_DIFFERS);
}

}  // namespace

LevelRead read_level_without_fast_paths(LevelFiles files) {
  LevelRead read;
  std::vector<Diagnostic>& out = read.diagnostics;
  const Reporter level_reporter(out, LEVEL_FILE);
  if (!files.level) {
    level_reporter.report(Fault::FILE_MISSING);
    return read;
  }
  const ChunkList chunks(*files.level);
  Level level;
  const auto header = chunks.open(FSL_HEADER, level_reporter, true);
  if (!header) return read;
  if (header->size() != LEVEL_HEADER_SIZE) {
    level_reporter.report(Fault::CHUNK_SIZE, {FSL_HEADER, header->size(), LEVEL_HEADER_SIZE});
    return read;
  }
  level.version = common::load_u16(header->data());
  level.quality = common::load_u16(header->data() + 2);
  if (level.version != LEVEL_VERSION) {
    level_reporter.report(Fault::VERSION, {level.version, LEVEL_VERSION});
    return read;
  }
  // Checked before the larger chunks are read, because without the geometry no level is returned.
  if (!files.geom) {
    Reporter(out, GEOM_FILE).report(Fault::FILE_MISSING);
    return read;
  }

  if (const auto shaders = chunks.open(FSL_SHADERS, level_reporter, true)) read_shaders(*shaders, level, level_reporter);
  if (const auto visuals = chunks.open(FSL_VISUALS, level_reporter, true)) read_visuals(*visuals, level, level_reporter);
  if (const auto portals = chunks.open(FSL_PORTALS, level_reporter, false)) read_portals(*portals, level, level_reporter);
  if (const auto lights = chunks.open(FSL_LIGHT_DYNAMIC, level_reporter, false))
    read_lights(*lights, level, level_reporter);
  if (const auto glows = chunks.open(FSL_GLOWS, level_reporter, false)) read_glows(*glows, level, level_reporter);
  if (const auto sectors = chunks.open(FSL_SECTORS, level_reporter, true)) read_sectors(*sectors, level, level_reporter);
  // This counts usable suns, so it has to follow read_lights. A level without a light chunk gets
  // the fault too, and is still returned.
  if (std::none_of(level.lights.begin(), level.lights.end(), [](const Light& l) { return l.is_sun() && l.usable; }))
    level_reporter.report(Fault::NO_SUN);
  // The bytes of the main file are released here. The chunk list and its payloads refer to them
  // and must not be used from here on.
  files.level.reset();

  level.geometry = read_geometry_file(std::move(*files.geom), Reporter(out, GEOM_FILE));
  VisualChecker checker(level, level_reporter);
  for (std::uint32_t i = 0; i < level.visuals.size(); ++i) checker.check(i);
  // Moving the level keeps the geometry's buffers valid, since the byte vector hands over its
  // storage. The checker still refers to the local level and has no use after this.
  read.level = std::move(level);
  return read;
}

void check_fast_paths(const Level& level, std::optional<std::vector<std::uint8_t>> geomx,
                      std::vector<Diagnostic>& out) {
  if (!geomx) {
    Reporter(out, GEOMX_FILE).report(Fault::FILE_MISSING);
    return;
  }
  const GeometryFile file = read_geometry_file(std::move(*geomx), Reporter(out, GEOMX_FILE));
  const Reporter reporter(out, LEVEL_FILE);
  // One scratch buffer serves all visuals, which saves an allocation for each range hashed.
  std::vector<std::uint64_t> hashes;
  for (std::uint32_t i = 0; i < level.visuals.size(); ++i) check_fast_path(level, i, file, reporter, hashes);
}

LevelRead read_level(LevelFiles files) {
  // level.geomx is checked after the rest is read; the first step does not
  // look at it, so it is handed the other two files alone.
  LevelFiles level_and_geom;
  level_and_geom.level = std::move(files.level);
  level_and_geom.geom = std::move(files.geom);
  LevelRead read = read_level_without_fast_paths(std::move(level_and_geom));
  // Without a level there is nothing to compare, so level.geomx is not looked at and its absence
  // is not reported. Its faults are added after those of the first step, in the same list.
  if (read.level) check_fast_paths(*read.level, std::move(files.geomx), read.diagnostics);
  return read;
}

}  // namespace level
