/*
 * Walks a finished model file, and the motion files given with it, field by field and collects a
 * sentence for each rule that is broken. A container is split into chunks, each payload is read
 * through a bounds-checked cursor, and the counts read from one chunk decide how the next is
 * checked. The bone names come first, because the vertices, IK records and motion tracks are
 * measured against them. Findings go into one shared list of strings, so a check that can go on
 * after a finding does, and one whose later reads depend on the broken value returns early. An
 * empty list means that no rule was found broken.
 */
#include "tests/ogfwriter/engine_checker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace engine_check {

namespace {

// A little-endian cursor over borrowed bytes. The first read that does not fit sets bad, which is
// not cleared again, and numeric reads then give 0 without moving. Callers can therefore read a
// run of fields and look at bad once, but a loop whose count comes from the data should test bad
// itself, or it may spin up to 2^32 times on zeros.
struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;
  bool bad = false;

  // Successful reads move pos by no more than was there, so it stays within size; the last test
  // covers the unsigned subtraction should that ever change.
  bool have(std::size_t n) const { return !bad && size - pos >= n && pos <= size; }
  std::uint32_t u32() {
    // The comma operator sets bad and returns 0 in one statement.
    if (!have(4)) return bad = true, 0;
    // The top byte is widened to unsigned before the shift, since as an int a byte of 0x80 or more
    // would be moved into the sign bit.
    std::uint32_t v = data[pos] | (data[pos + 1] << 8) | (data[pos + 2] << 16) | (std::uint32_t{data[pos + 3]} << 24);
    pos += 4;
    return v;
  }
  std::uint16_t u16() {
    if (!have(2)) return bad = true, 0;
    const std::uint16_t v = static_cast<std::uint16_t>(data[pos] | (data[pos + 1] << 8));
    pos += 2;
    return v;
  }
  std::uint8_t u8() {
    if (!have(1)) return bad = true, 0;
    return data[pos++];
  }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  float f32() {
    const std::uint32_t bits = u32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  std::string stringz() {
    std::string s;
    while (have(1) && data[pos] != 0) s += static_cast<char>(data[pos++]);
    // Without a terminator the text gathered so far is still returned, with bad set, so a caller
    // that needs a whole string must test bad.
    if (!have(1)) return bad = true, s;
    ++pos;
    return s;
  }
  // r_string: up to CR or LF, then every CR and LF after it.
  std::string line() {
    std::string s;
    while (have(1) && data[pos] != '\r' && data[pos] != '\n') s += static_cast<char>(data[pos++]);
    if (!have(1)) return bad = true, s;
    while (have(1) && (data[pos] == '\r' || data[pos] == '\n')) ++pos;
    return s;
  }
  void skip(std::size_t n) {
    if (!have(n)) bad = true;
    else pos += n;
  }
  // Stronger than not being bad: a payload with bytes left over fails too, which is how the
  // callers find records that are too long for their counts.
  bool done() const { return !bad && pos == size; }
};

// A view into the container's bytes, which must outlive it. The id is held without its top bit.
struct Chunk {
  std::uint32_t id;
  const std::uint8_t* data;
  std::size_t size;
};

// The chunks of a container: id, size, payload.
std::vector<Chunk> chunks_of(const std::uint8_t* data, std::size_t size, std::vector<std::string>& problems,
                             const std::string& where) {
  // Chunks found before a damaged one are still returned, so the caller's checks run on what could
  // be split off.
  std::vector<Chunk> out;
  std::size_t at = 0;
  while (at < size) {
    if (size - at < 8) {
      problems.push_back(where + ": bytes after the last chunk");
      break;
    }
    Reader r{data + at, 8};
    const std::uint32_t id = r.u32();
    const std::uint32_t length = r.u32();
    // Subtracting from the space left, which is at least 8 here, cannot wrap, whereas adding
    // length to at could on a 32-bit size_t. With 60 bytes left a length of 52 fits and 53 does
    // not.
    if (length > size - at - 8) {
      problems.push_back(where + ": chunk " + std::to_string(id) + " runs past its container");
      break;
    }
    // A compressed chunk is reported but still listed under its plain id, so its packed bytes are
    // then checked as if they were fields and may bring further messages.
    if (id & 0x80000000u) problems.push_back(where + ": chunk " + std::to_string(id) + " is compressed");
    out.push_back({id & 0x7FFFFFFFu, data + at + 8, length});
    at += 8 + std::size_t{length};
  }
  return out;
}

// The result points into the vector, so the vector must stay alive and unchanged while it is used.
// An empty first chunk hides a later one with the same id.
const Chunk* find(const std::vector<Chunk>& chunks, std::uint32_t id) {
  // find_chunk: the first with the id; one of size 0 counts as none.
  for (const Chunk& c : chunks)
    if (c.id == id) return c.size == 0 ? nullptr : &c;
  return nullptr;
}

// Only A to Z are refused: digits, punctuation, bytes above 127 and the empty string pass.
bool lower_case(const std::string& s) {
  for (char c : s)
    if (c >= 'A' && c <= 'Z') return false;
  return true;
}

bool finite(float v) { return std::isfinite(v); }

// Where the checked fields lie in a vertex record: the number of bones per vertex, the record's
// size in bytes, and the offsets of the bone indices and of the position. With 3 links the indices
// are 16-bit values at 0, 2 and 4, so the position starts at 6.
struct Layout {
  std::uint32_t links, size, bones_at, position_at;
};

// SOC takes two type ids, and the other game takes four layouts, each under a small number or a
// long id. An id outside these gives nullopt, and the caller must stop there, as it has no record
// size to go by.
std::optional<Layout> layout_of(std::uint32_t id, Game game) {
  if (game == Game::SOC) {
    if (id == 0x12071980) return Layout{1, 60, 56, 0};
    if (id == 0x240E3300) return Layout{2, 64, 0, 4};
    return std::nullopt;
  }
  if (id == 1 || id == 0x12071980) return Layout{1, 60, 56, 0};
  if (id == 2 || id == 0x240E3300) return Layout{2, 64, 0, 4};
  if (id == 3 || id == 0x481C6600) return Layout{3, 70, 0, 6};
  if (id == 4 || id == 0x5A237F80) return Layout{4, 76, 0, 8};
  return std::nullopt;
}

// Types is the set of model types allowed at this level: the whole model and its children pass
// different sets.
void check_header(const std::vector<Chunk>& chunks, std::set<std::uint8_t> types, std::vector<std::string>& problems,
                  const std::string& where) {
  const Chunk* h = find(chunks, 0x01);
  if (h == nullptr) return problems.push_back(where + ": no header");
  // The 44 bytes are two single bytes, a 16-bit id and ten floats: 1 + 1 + 2 + 40. With the size
  // settled here the reads below cannot run out, so bad is not tested.
  if (h->size != 44) return problems.push_back(where + ": a header of " + std::to_string(h->size) + " bytes, not 44");
  Reader r{h->data, h->size};
  if (r.u8() != 4) problems.push_back(where + ": format version is not 4");
  const std::uint8_t type = r.u8();
  if (types.count(type) == 0) problems.push_back(where + ": model type " + std::to_string(type));
  if (r.u16() != 0) problems.push_back(where + ": a shader id that names a level's shader");
  for (int i = 0; i < 10; ++i)
    if (!finite(r.f32())) problems.push_back(where + ": a box or sphere that is not finite");
}

void check_child(const Chunk& child, std::uint32_t bone_count, Game game, std::vector<std::string>& problems,
                 const std::string& where) {
  const std::vector<Chunk> chunks = chunks_of(child.data, child.size, problems, where);
  check_header(chunks, {4, 5}, problems, where);
  // Stays 0 when the header is missing or too short, which check_header has already reported; the
  // windows are then not asked for.
  std::uint8_t type = 0;
  if (const Chunk* h = find(chunks, 0x01); h != nullptr && h->size >= 2) type = h->data[1];
  const Chunk* texture = find(chunks, 0x02);
  if (texture == nullptr) {
    problems.push_back(where + ": no texture chunk (no shader to draw it)");
  } else {
    Reader r{texture->data, texture->size};
    const std::string name = r.stringz();
    const std::string shader = r.stringz();
    // Bytes after the second name are not reported, since only bad is tested here and not done().
    if (r.bad) problems.push_back(where + ": the texture chunk is not two names");
    if (shader.empty()) problems.push_back(where + ": an empty shader name");
    if (name.size() > 255 || shader.size() > 255) problems.push_back(where + ": a texture or shader name over 255");
  }
  const Chunk* vertices = find(chunks, 0x03);
  const Chunk* indices = find(chunks, 0x04);
  // From here most failures return, because each later step indexes by a count or size that the
  // step before has confirmed.
  if (vertices == nullptr || indices == nullptr) return problems.push_back(where + ": no vertices or no indices");
  Reader v{vertices->data, vertices->size};
  const std::uint32_t id = v.u32();
  const std::uint32_t count = v.u32();
  const std::optional<Layout> layout = layout_of(id, game);
  if (!layout) return problems.push_back(where + ": vertex type id " + std::to_string(id) + " is not read");
  // Computed in 64 bits, as a 32-bit product could wrap and match by accident. Three records of 64
  // bytes need 8 + 192 = 200. The loop below takes pointers into the records and relies on this
  // test for its bounds.
  if (vertices->size != 8 + std::uint64_t{count} * layout->size)
    return problems.push_back(where + ": the vertex chunk does not hold exactly its records");
  // Indices are 16-bit and reach at most 65535, so a vertex beyond the first 65536 could not be
  // named.
  if (count == 0 || count > 65536) problems.push_back(where + ": " + std::to_string(count) + " vertices");
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint8_t* record = vertices->data + 8 + std::size_t{k} * layout->size;
    for (std::uint32_t i = 0; i < layout->links; ++i) {
      Reader b{record + layout->bones_at + (layout->links == 1 ? 0 : 2 * i), 4};
      // A single bone is stored in 32 bits but only the low 16 count: 0x00010002 names bone 2, and
      // -7 becomes 65529. With more links each index is a 16-bit value of its own.
      const std::uint32_t bone = layout->links == 1 ? (b.u32() & 0xFFFF) : b.u16();
      if (bone >= bone_count) {
        problems.push_back(where + ": vertex " + std::to_string(k) + " names bone " + std::to_string(bone));
        // One bad vertex ends the check of this mesh, so a wrong layout does not give a message
        // per vertex; the indices and windows are then not looked at.
        return;
      }
    }
    Reader p{record + layout->position_at, 12};
    for (int i = 0; i < 3; ++i)
      if (!finite(p.f32())) return problems.push_back(where + ": a position that is not finite");
  }
  Reader ix{indices->data, indices->size};
  const std::uint32_t index_count = ix.u32();
  if (indices->size != 4 + std::uint64_t{index_count} * 2)
    return problems.push_back(where + ": the index chunk does not hold exactly its indices");
  if (index_count % 3 != 0 || index_count == 0) problems.push_back(where + ": an index count that is not triangles");
  if (index_count / 3 > 65536) problems.push_back(where + ": more than 65536 triangles");
  // Valid indices run from 0 to count - 1, so one equal to count is already past the end.
  for (std::uint32_t i = 0; i < index_count; ++i)
    if (ix.u16() >= count) return problems.push_back(where + ": an index past the vertices");
  const Chunk* swi = find(chunks, 0x06);
  // Only type 4 needs windows; for another type the chunk is ignored even if present.
  if (type == 4) {
    if (swi == nullptr) return problems.push_back(where + ": a progressive mesh without its windows");
    Reader s{swi->data, swi->size};
    s.skip(16);
    const std::uint32_t windows = s.u32();
    // The windows follow 16 skipped bytes and a 4-byte count, at 8 bytes each, so two windows make
    // 36 bytes. A chunk too short for the count reads as 0 windows and is caught by the same test.
    if (windows == 0 || swi->size != 20 + std::uint64_t{windows} * 8)
      return problems.push_back(where + ": the windows do not fit their chunk");
    for (std::uint32_t w = 0; w < windows; ++w) {
      const std::uint32_t offset = s.u32();
      const std::uint32_t tris = s.u16();
      const std::uint32_t verts = s.u16();
      // The offset counts indices while tris counts triangles: offset 30 with 12 triangles ends at
      // 66, which index_count must reach. The sum is made in 64 bits so that a large offset cannot
      // wrap.
      if (offset + std::uint64_t{tris} * 3 > index_count || verts > count)
        problems.push_back(where + ": a window past the mesh");
    }
  }
}

// A name's place in the vector is the bone's number.
struct Skeleton {
  std::vector<std::string> names;
};

// Checks one set of motions, from the model itself or from a motion file, against the model's
// bones. The parameters must be read first: they give the number of tracks and the motion names
// that the second chunk is read with.
void check_motion_chunks(const Chunk* params_chunk, const Chunk* motions_chunk, const Skeleton& skeleton,
                         std::vector<std::string>& problems, const std::string& where) {
  if (params_chunk == nullptr) return problems.push_back(where + ": motions without parameters (0x0F)");
  if (motions_chunk == nullptr) return problems.push_back(where + ": parameters without motions (0x0E)");
  const std::size_t bone_count = skeleton.names.size();
  Reader p{params_chunk->data, params_chunk->size};
  const std::uint16_t version = p.u16();
  if (version > 4) problems.push_back(where + ": parameters version " + std::to_string(version));
  const std::uint16_t partitions = p.u16();
  if (partitions > 4 || partitions == 0) problems.push_back(where + ": " + std::to_string(partitions) + " partitions");
  // The track of each model bone, with -1 for one that no partition has named yet.
  std::vector<int> track_of_bone(bone_count, -1);
  std::size_t tracks = 0;
  for (std::uint16_t i = 0; i < partitions && !p.bad; ++i) {
    const std::string name = p.stringz();
    if (name.size() > 127) problems.push_back(where + ": a partition name over 127");
    const std::uint16_t bones = p.u16();
    for (std::uint16_t b = 0; b < bones && !p.bad; ++b) {
      const std::string bone = p.stringz();
      const std::uint32_t track = p.u32();
      // Counted before the name is looked up, so entries with an unknown or repeated bone count as
      // well. Each motion is later read with this many tracks, and leaving one out would shift the
      // reading of those after it.
      ++tracks;
      // Compared case-sensitively with the model's lower-cased names.
      std::size_t model_bone = bone_count;
      for (std::size_t m = 0; m < bone_count; ++m)
        if (skeleton.names[m] == bone) model_bone = m;
      if (model_bone == bone_count) {
        problems.push_back(where + ": partition bone '" + bone + "' is not a bone of the model");
        continue;
      }
      if (track >= bone_count) problems.push_back(where + ": track " + std::to_string(track) + " past the bones");
      if (track_of_bone[model_bone] >= 0) problems.push_back(where + ": bone '" + bone + "' named twice");
      track_of_bone[model_bone] = static_cast<int>(track);
    }
  }
  for (std::size_t b = 0; b < bone_count; ++b)
    if (track_of_bone[b] < 0) problems.push_back(where + ": bone '" + skeleton.names[b] + "' in no partition");
  std::set<int> distinct(track_of_bone.begin(), track_of_bone.end());
  // Every bone needs a track of its own, so the set must be as large as the skeleton. Bones
  // without a track all enter it as -1: one missing bone does not change the size, but two do and
  // bring this message as well.
  if (distinct.size() != bone_count) problems.push_back(where + ": two bones share a track");
  const std::uint16_t definitions = p.u16();
  std::vector<std::string> definition_names;
  for (std::uint16_t m = 0; m < definitions && !p.bad; ++m) {
    const std::string name = p.stringz();
    definition_names.push_back(name);
    if (name.size() > 127 || !lower_case(name)) problems.push_back(where + ": motion name '" + name + "'");
    // Eight bytes are stepped over unchecked to reach the four floats.
    p.u32();
    p.u16();
    p.u16();
    for (int i = 0; i < 4; ++i)
      if (!finite(p.f32())) problems.push_back(where + ": a motion parameter that is not finite");
    // Before version 4 a definition ends with its floats; reading a mark count there would eat the
    // start of the next definition's name.
    if (version >= 4) {
      const std::uint32_t marks = p.u32();
      for (std::uint32_t k = 0; k < marks && !p.bad; ++k) {
        p.line();
        const std::uint32_t intervals = p.u32();
        if ((intervals & 0xFF) == 10 || (intervals & 0xFF) == 13)
          problems.push_back(where + ": a mark's interval count whose low byte is CR or LF");
        // Skipping one interval at a time lets the loop stop at the first that does not fit,
        // however large the stored count is.
        for (std::uint32_t n = 0; n < intervals && !p.bad; ++n) p.skip(8);
      }
    }
  }
  if (!p.done()) problems.push_back(where + ": the parameters do not fill their chunk exactly");

  const std::vector<Chunk> subs = chunks_of(motions_chunk->data, motions_chunk->size, problems, where + ", motions");
  const Chunk* head = find(subs, 0);
  // Sub-chunk 0 holds the motion count and nothing else, so it must be exactly four bytes.
  if (head == nullptr || head->size != 4) return problems.push_back(where + ": motions without a count");
  Reader h{head->data, 4};
  const std::uint32_t count = h.u32();
  if (count >= 0x3FFF) problems.push_back(where + ": " + std::to_string(count) + " motions");
  if (count != definitions) problems.push_back(where + ": not one definition per motion");
  for (std::uint32_t m = 0; m < count; ++m) {
    // Motions are numbered from 0 but their chunks from 1, as chunk 0 is the count: motion 0 is in
    // chunk 1.
    const Chunk* motion = find(subs, m + 1);
    const std::string at = where + ", motion " + std::to_string(m);
    if (motion == nullptr) {
      problems.push_back(at + ": missing");
      continue;
    }
    Reader r{motion->data, motion->size};
    const std::string name = r.stringz();
    // Definitions and motions are paired by position. The bound matters when the definitions were
    // cut short or are fewer than the motions.
    if (m < definition_names.size() && name != definition_names[m]) problems.push_back(at + ": not its definition's name");
    const std::uint32_t frames = r.u32();
    if (frames == 0 || frames >= (1u << 24)) problems.push_back(at + ": " + std::to_string(frames) + " frames");
    for (std::size_t t = 0; t < tracks && !r.bad; ++t) {
      // The flags decide the track's length, so they must be read right for the next track to be
      // found. Bit 2 means one rotation for the whole motion, bit 1 means translation keys, and
      // bit 4 makes those keys 6 bytes instead of 3. Flags 5 over 30 frames take, after the flag
      // byte, 4 + 240 for rotations and 4 + 180 + 24 for translations, 452 bytes.
      const std::uint8_t flags = r.u8();
      if (flags > 7) problems.push_back(at + ": track flags " + std::to_string(flags));
      const auto quaternion = [&] {
        double q[4], length = 0;
        for (double& v : q) {
          // Full scale is 32767, so four components of 16384 are about 0.500015 each and give a
          // length of about 1.00003, well within the tolerance that rounding to 16 bits needs.
          v = r.i16() / 32767.0;
          length += v * v;
        }
        // The engine uses each key without normalising it.
        if (std::abs(std::sqrt(length) - 1) > 1e-3) problems.push_back(at + ": a rotation key not of unit length");
      };
      if (flags & 2) {
        quaternion();
      } else {
        // Only a stored 0 is reported; the checksum is not computed from the keys. A single
        // rotation, in the branch above, has no checksum.
        if (r.u32() == 0) problems.push_back(at + ": a checksum of 0");
        for (std::uint32_t f = 0; f < frames && !r.bad; ++f) quaternion();
      }
      if (flags & 1) {
        if (r.u32() == 0) problems.push_back(at + ": a checksum of 0");
        // The keys are stepped over without a look at their values; the six floats behind them are
        // checked.
        r.skip(std::size_t{frames} * ((flags & 4) ? 6 : 3));
        for (int i = 0; i < 6; ++i)
          if (!finite(r.f32())) problems.push_back(at + ": a translation scale that is not finite");
      } else {
        for (int i = 0; i < 3; ++i)
          if (!finite(r.f32())) problems.push_back(at + ": a translation that is not finite");
      }
    }
    if (!r.done()) problems.push_back(at + ": its tracks do not fill its chunk exactly");
  }
}

}  // namespace

// The entry point. The motion files are containers of their own and are checked against this
// model's skeleton after the model itself.
std::vector<std::string> model_problems(const std::vector<std::uint8_t>& model, Game game,
                                        const std::vector<std::vector<std::uint8_t>>& motion_files) {
  std::vector<std::string> problems;
  const std::vector<Chunk> chunks = chunks_of(model.data(), model.size(), problems, "model");
  check_header(chunks, {3, 10}, problems, "model");
  std::uint8_t type = 0;
  if (const Chunk* h = find(chunks, 0x01); h != nullptr && h->size >= 2) type = h->data[1];

  // The skeleton.
  Skeleton skeleton;
  const Chunk* names = find(chunks, 0x0D);
  // Nothing below can be judged without the bones, so this is the one finding that ends the whole
  // check.
  if (names == nullptr) return problems.push_back("no bone names"), problems;
  Reader r{names->data, names->size};
  const std::uint32_t bone_count = r.u32();
  if (bone_count == 0 || bone_count > 64) problems.push_back(std::to_string(bone_count) + " bones");
  std::vector<std::string> parents;
  // A name and a parent are added together on each pass, even when the reader fails midway, so the
  // two vectors stay the same length and can share an index. On a cut chunk both may be shorter
  // than bone_count.
  for (std::uint32_t b = 0; b < bone_count && !r.bad; ++b) {
    skeleton.names.push_back(r.stringz());
    parents.push_back(r.stringz());
    for (int i = 0; i < 15; ++i)
      if (!finite(r.f32())) problems.push_back("a bone box that is not finite");
  }
  if (!r.done()) problems.push_back("the bone names do not fill their chunk exactly");
  int roots = 0;
  for (std::size_t b = 0; b < skeleton.names.size(); ++b) {
    const std::string& name = skeleton.names[b];
    if (!lower_case(name) || name.empty() || name.size() > 255) problems.push_back("bone name '" + name + "'");
    // Comparing with earlier bones only reports a repeated pair once.
    for (std::size_t c = 0; c < b; ++c)
      if (skeleton.names[c] == name) problems.push_back("bone name '" + name + "' twice");
    // An empty parent name marks a root, and exactly one is wanted.
    if (parents[b].empty()) {
      ++roots;
    } else if (std::find(skeleton.names.begin(), skeleton.names.end(), parents[b]) == skeleton.names.end()) {
      problems.push_back("bone '" + name + "' has a parent that is not a bone");
    }
  }
  if (roots != 1) problems.push_back(std::to_string(roots) + " roots");
  // Parents lead to the root.
  for (std::size_t b = 0; b < skeleton.names.size(); ++b) {
    std::string at = skeleton.names[b];
    for (std::size_t steps = 0; !at.empty(); ++steps) {
      // A path without a cycle visits each bone at most once, so more steps than bones proves one.
      // With 3 bones, a pair that are each other's parent is reported when steps reaches 4.
      if (steps > skeleton.names.size()) {
        problems.push_back("bone '" + skeleton.names[b] + "' is in a cycle of parents");
        break;
      }
      const auto it = std::find(skeleton.names.begin(), skeleton.names.end(), at);
      // An unknown parent ends the walk quietly, as the loop above has reported it.
      if (it == skeleton.names.end()) break;
      at = parents[static_cast<std::size_t>(it - skeleton.names.begin())];
    }
  }
  const Chunk* ik = find(chunks, 0x10);
  if (ik == nullptr) {
    problems.push_back("no IK records (the bind pose stays uninitialised)");
  } else {
    Reader k{ik->data, ik->size};
    for (std::uint32_t b = 0; b < bone_count && !k.bad; ++b) {
      const std::uint32_t version = k.u32();
      k.stringz();
      // The record's length depends on the low 16 bits of its version: above 0 it has four more
      // bytes, 188 instead of 184, before the ten floats. A wrong choice would put those floats
      // and the following records out of step.
      k.skip(112 + ((version & 0xFFFF) > 0 ? 76 : 72));
      for (int i = 0; i < 10; ++i)
        if (!finite(k.f32())) problems.push_back("an IK bind pose or mass that is not finite");
    }
    if (!k.done()) problems.push_back("the IK records do not fill their chunk exactly");
  }

  // The meshes.
  const Chunk* children = find(chunks, 0x09);
  if (children == nullptr) {
    problems.push_back("no children");
  } else {
    const std::vector<Chunk> subs = chunks_of(children->data, children->size, problems, "children");
    if (subs.empty()) problems.push_back("no child 0");
    for (std::size_t i = 0; i < subs.size(); ++i) {
      // Children must be stored in the order 0, 1, 2 and so on without gaps. The first that breaks
      // the order ends the loop, so those after it are not checked.
      if (subs[i].id != i) {
        problems.push_back("child " + std::to_string(subs[i].id) + " where " + std::to_string(i) + " belongs");
        break;
      }
      check_child(subs[i], bone_count, game, problems, "child " + std::to_string(i));
    }
  }

  if (const Chunk* user_data = find(chunks, 0x11)) {
    std::size_t line = 0;
    for (std::size_t i = 0; i < user_data->size; ++i) {
      // CR and LF both start the count again and are not counted themselves.
      line = (user_data->data[i] == '\n' || user_data->data[i] == '\r') ? 0 : line + 1;
      if (line >= 4095) problems.push_back("a user data line of 4095 bytes or more");
    }
  }
  if (const Chunk* lod = find(chunks, 0x17)) {
    Reader l{lod->data, lod->size};
    // The length is measured even if no line end follows, since line() returns what it has read.
    if (l.line().size() >= 519) problems.push_back("a level-of-detail name over 519");
  }

  // The motions: references, or the model's own.
  const Chunk* list = find(chunks, 0x13);
  const Chunk* counted = find(chunks, 0x18);
  const Chunk* params = find(chunks, 0x0F);
  const Chunk* motions = find(chunks, 0x0E);
  // The sources are tried in a fixed order, the list in 0x13, then the counted references in 0x18,
  // then the model's own motions, and only the first found is checked. A type 3 model with none of
  // them is reported by check_motion_chunks as lacking parameters.
  if (type == 3) {
    if (list != nullptr) {
      Reader l{list->data, list->size};
      const std::string names_text = l.stringz();
      std::size_t items = names_text.empty() ? 0 : 1;
      // Names are separated by commas, so the count is one more than the commas: "a,b,c" has 3. An
      // empty text counts as 0.
      for (char c : names_text) items += c == ',' ? 1 : 0;
      if (items >= 48) problems.push_back(std::to_string(items) + " references in chunk 0x13");
      if (!lower_case(names_text)) problems.push_back("references not in lower case");
    } else if (counted != nullptr) {
      if (game == Game::SOC) problems.push_back("references in chunk 0x18, which the first game's engine does not read");
      Reader c{counted->data, counted->size};
      const std::uint32_t n = c.u32();
      for (std::uint32_t i = 0; i < n && !c.bad; ++i)
        if (!lower_case(c.stringz())) problems.push_back("a reference not in lower case");
      if (!c.done()) problems.push_back("the references do not fill their chunk exactly");
    } else {
      check_motion_chunks(params, motions, skeleton, problems, "model");
    }
  } else if (params != nullptr || motions != nullptr || list != nullptr || counted != nullptr) {
    problems.push_back("a rigid model with motions");
  }
  for (std::size_t f = 0; f < motion_files.size(); ++f) {
    const std::string where = "motion file " + std::to_string(f);
    const std::vector<Chunk> omf = chunks_of(motion_files[f].data(), motion_files[f].size(), problems, where);
    check_motion_chunks(find(omf, 0x0F), find(omf, 0x0E), skeleton, problems, where);
  }
  return problems;
}

}  // namespace engine_check
