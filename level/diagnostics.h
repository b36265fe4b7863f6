#pragma once
// What the level reader (and the scene above it) has to say about a
// level's files, as values: a kind, the file, what in it, and the numbers
// the message names. Nothing here prints; level_texts.h words each one.
//
// An error means the level is damaged where it says: what it names is
// left out, and a conversion that was not asked to keep going writes
// nothing. A warning is said, and the conversion goes on.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace level {

enum class Severity : std::uint8_t { ERROR, WARNING };

// What in the file a diagnostic is about.
enum class Subject : std::uint8_t {
  FILE,  // the file as a whole
  SHADER,
  VISUAL,
  VERTEX_BUFFER,
  INDEX_BUFFER,
  SWI,
  SECTOR,
  PORTAL,
  LIGHT,
  GLOW,
  TRIANGLE,      // of level.cform
  DETAIL_MODEL,  // of level.details, or the model of a .dm file
};

// Each fault, with the values it names (values[0], values[1], ...).
enum class Fault : std::uint8_t {
  FILE_MISSING,             // -
  VERSION,                  // version found, version read
  CHUNK_MISSING,            // chunk id, the chunk it is in (0: the subject's own chunks)
  CHUNK_CUT,                // chunk id, declared size, bytes that remain
  CHUNK_COMPRESSED,         // chunk id, the chunk it is in
  CHUNK_SIZE,               // chunk id, size, size expected, the chunk it is in
  SUBJECT_CUT,              // declared size, bytes that remain (the chunk of a visual, sector, detail model)
  SUBJECT_COMPRESSED,       // - (the same, compressed)
  CUT,                      // chunk id where the records run out (0 for a file without chunks)
  NOT_RECORDS,              // chunk id, size, record size
  TRAILING_BYTES,           // bytes left after the last record (warning)
  SHADER_WITHOUT_SLASH,     // - (text: the entry)
  DECLARATION_TOO_LONG,     // -
  DECLARATION_ELEMENT,      // usage, usage index, type, stream, method, offset
  DECLARATION_TWICE,        // usage, usage index
  DECLARATION_NO_POSITION,  // -
  VISUAL_VERSION,           // version found
  VISUAL_TYPE,              // type found
  VISUAL_OWN_GEOMETRY,      // chunk id
  NO_BUFFER,                // geometry file (0 geom, 1 geomx), 0 vertex / 1 index buffer / 2 SWI, index, count
  BUFFER_NOT_READ,          // geometry file, 0 vertex / 1 index buffer, index
  VERTEX_RANGE,             // geometry file, buffer, first vertex, count, vertices in the buffer
  INDEX_RANGE,              // geometry file, buffer, first index, count, indices in the buffer
  INDEX_BEYOND_VERTICES,    // geometry file, buffer, position in the buffer, index value, vertex count
  LEFTOVER_INDICES,         // index count, indices drawn (warning: the engine leaves the rest)
  INDICES_NOT_TRIANGLES,    // index count (a detail model's: the engine refuses it)
  NO_WINDOWS,               // - (a sliding window item without windows)
  SHADER_OUT_OF_RANGE,      // entry, entries in the list
  VERTEX_NOT_FINITE,        // geometry file, buffer, vertex
  NOT_FINITE,               // - (a number of the subject's record)
  TREE_MATRIX_NOT_FINITE,   // -
  TREE_MATRIX_NOT_TRS,      // - (warning: its vertices are written transformed)
  TREE_MATRIX_OVERFLOWS,    // - (the vertices it transforms go past a float's range)
  CHILD_NOT_BEFORE,         // child index
  FAST_PATH_DIFFERS,        // - (warning)
  REACHED_AGAIN,            // 0 from a sector / 1 from a visual, its index (warning)
  PORTAL_VERTEX_COUNT,      // count
  NO_SECTOR,                // sector index, sectors in the level
  NO_VISUAL,                // visual index, visuals in the level
  NO_PORTAL,                // portal index, portals in the level
  NO_SUN,                   // - (warning)
  NO_DIRECTION,             // -
  CORNER_BEYOND_VERTICES,   // corner value, vertex count
  MODEL_COUNT,              // models the header counts, models chunk 1 holds
  SLOTS_SIZE,               // size_x, size_z, bytes the slots need, bytes there
  NO_LIGHTMAP_COORDINATES,  // shader entry, vertex buffer (warning)
};

struct Diagnostic {
  Fault fault = Fault::FILE_MISSING;
  std::string file;  // "level", "level.geom", or a .dm file's name
  Subject subject = Subject::FILE;
  std::uint32_t index = 0;  // of the subject
  std::array<std::uint64_t, 6> values{};
  std::string text;  // a name the message quotes, as UTF-8
};

Severity severity_of(Fault fault);

inline bool is_error(const Diagnostic& d) { return severity_of(d.fault) == Severity::ERROR; }

inline bool has_errors(const std::vector<Diagnostic>& diagnostics) {
  for (const Diagnostic& d : diagnostics)
    if (is_error(d)) return true;
  return false;
}

// Where a reader says what it finds: the file and subject it is reading.
class Reporter {
 public:
  Reporter(std::vector<Diagnostic>& out, std::string file) : out_(out), file_(std::move(file)) {}

  const std::string& file() const { return file_; }
  // The same file, about one subject.
  Reporter about(Subject subject, std::uint32_t index) const {
    Reporter r(out_, file_);
    r.subject_ = subject;
    r.index_ = index;
    return r;
  }
  void report(Fault fault, std::initializer_list<std::uint64_t> values = {}, std::string text = {}) const {
    Diagnostic d;
    d.fault = fault;
    d.file = file_;
    d.subject = subject_;
    d.index = index_;
    std::size_t i = 0;
    for (std::uint64_t v : values)
      if (i < d.values.size()) d.values[i++] = v;
    d.text = std::move(text);
    out_.push_back(std::move(d));
  }
  std::vector<Diagnostic>& diagnostics() const { return out_; }

 private:
  std::vector<Diagnostic>& out_;
  std::string file_;
  Subject subject_ = Subject::FILE;
  std::uint32_t index_ = 0;
};

}  // namespace level
