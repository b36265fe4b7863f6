/*
 * Turns a Diagnostic into one English sentence by plain string building, with no state kept
 * between calls. message() joins two halves: subject() names the record from the subject kind and
 * index, and fault_text() picks the sentence by fault and fills it from the diagnostic's values.
 * The smaller helpers turn numeric codes into words for fault_text(), and a code they don't know
 * still prints as its number. The values carry no labels, so the code that reports a fault and the
 * case that words it must agree on what each position means.
 */
#pragma once
// The words of every diagnostic of the level reader and the level scene
// (diagnostics.h): what a program prints after the file's path, and what
// the game folder conversion writes into its log. Each message says what
// it is about first ("visual 4: ..."), then what is wrong.
//
//   message(d)  "visual 4: its tree matrix holds a number that is not finite"

#include <cstdint>
#include <string>
#include <string_view>

#include "level/diagnostics.h"
#include "level/level_format.h"

namespace level::text {

// Takes 64 bits unsigned so that ids, counts and sizes share one path; a negative number converted
// on the way in would print as a huge positive one.
inline std::string number(std::uint64_t v) { return std::to_string(v); }

// The position in the table is the Direct3D 9 usage code, so entries can't be reordered or
// dropped: usage 5 gives TEXCOORD. Codes from 14 up are past the end and give "unknown", which
// matters because the code printed may be the very one that was refused.
inline std::string_view usage_name(std::uint64_t usage) {
  static constexpr std::string_view NAMES[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE",
                                               "TEXCOORD", "TANGENT",     "BINORMAL",     "TESSFACTOR",
                                               "POSITIONT", "COLOR",      "FOG",          "DEPTH", "SAMPLE"};
  return usage < std::size(NAMES) ? NAMES[usage] : "unknown";
}

// Indexed by the Direct3D 9 declaration type code in the same way: type 2 gives FLOAT3, 17 gives
// UNUSED, and 18 or more gives "unknown". The views point at string literals, so they stay valid
// after the return.
inline std::string_view type_name(std::uint64_t type) {
  static constexpr std::string_view NAMES[] = {"FLOAT1",   "FLOAT2",   "FLOAT3",    "FLOAT4",    "D3DCOLOR",
                                               "UBYTE4",   "SHORT2",   "SHORT4",    "UBYTE4N",   "SHORT2N",
                                               "SHORT4N",  "USHORT2N", "USHORT4N",  "UDEC3",     "DEC3N",
                                               "FLOAT16_2", "FLOAT16_4", "UNUSED"};
  return type < std::size(NAMES) ? NAMES[type] : "unknown";
}

// "chunk 21 (OGF_GCONTAINER)": chunk ids mean what the file and the
// subject make of them.
inline std::string chunk(const Diagnostic& d, std::uint64_t id, std::uint64_t container = 0) {
  // Stays empty when no branch below knows the id; the result is then the bare number, such as
  // "chunk 99", with no parentheses.
  std::string_view name;
  const bool geometry = d.file == GEOM_FILE || d.file == GEOMX_FILE;
  const bool details = d.file == DETAILS_FILE;
  // Tested before the file is looked at, so a visual's fault found in level.geomx still gets the
  // visual chunk names and not those of the geometry file's top level. The container test gives
  // the chunks inside a fast path the same names whatever the subject is.
  if (d.subject == Subject::VISUAL || container == OGF_FASTPATH) {
    switch (id) {
      case 1: name = "OGF_HEADER"; break;
      case 2: name = "OGF_TEXTURE"; break;
      case 3: name = "OGF_VERTICES"; break;
      case 4: name = "OGF_INDICES"; break;
      case 6: name = "OGF_SWIDATA"; break;
      case 7: name = "OGF_VCONTAINER"; break;
      case 8: name = "OGF_ICONTAINER"; break;
      case OGF_CHILDREN_L: name = "OGF_CHILDREN_L"; break;
      case OGF_LODDEF2: name = "OGF_LODDEF2"; break;
      case OGF_TREEDEF2: name = "OGF_TREEDEF2"; break;
      case OGF_SWICONTAINER: name = "OGF_SWICONTAINER"; break;
      case OGF_GCONTAINER: name = "OGF_GCONTAINER"; break;
      case OGF_FASTPATH: name = "OGF_FASTPATH"; break;
      default: break;
    }
  } else if (d.subject == Subject::SECTOR) {
    if (id == FSP_PORTALS) name = "portals";
    if (id == FSP_ROOT) name = "root";
  } else if (details) {
    if (id == DETAILS_HEADER) name = "header";
    if (id == DETAILS_MODELS) name = "models";
    if (id == DETAILS_SLOTS) name = "slots";
  } else {
    // One switch serves both the level file and the two geometry files. An id that belongs to the
    // other kind of file gets an empty name, so a stray chunk is shown by number alone and not
    // under a misleading label.
    switch (id) {
      case FSL_HEADER: name = "header"; break;
      case FSL_SHADERS: name = geometry ? "" : "shaders"; break;
      case FSL_VISUALS: name = geometry ? "" : "visuals"; break;
      case FSL_PORTALS: name = geometry ? "" : "portals"; break;
      case FSL_LIGHT_DYNAMIC: name = geometry ? "" : "lights"; break;
      case FSL_GLOWS: name = geometry ? "" : "glows"; break;
      case FSL_SECTORS: name = geometry ? "" : "sectors"; break;
      case FSL_VB: name = geometry ? "vertex buffers" : ""; break;
      case FSL_IB: name = geometry ? "index buffers" : ""; break;
      case FSL_SWIS: name = geometry ? "sliding windows" : ""; break;
      default: break;
    }
  }
  std::string out = "chunk " + number(id);
  if (!name.empty()) out.append(" (").append(name).append(")");
  return out;
}

// Gives the opening words, such as "vertex buffer 2", or an empty string for a fault of the file
// as a whole, which message() takes as the sign to leave out the colon. Each label ends in a space
// because the number is appended directly.
inline std::string subject(const Diagnostic& d) {
  std::string_view what;
  switch (d.subject) {
    case Subject::FILE: return {};
    case Subject::SHADER: what = "shader entry "; break;
    case Subject::VISUAL: what = "visual "; break;
    case Subject::VERTEX_BUFFER: what = "vertex buffer "; break;
    case Subject::INDEX_BUFFER: what = "index buffer "; break;
    case Subject::SWI: what = "sliding-window item "; break;
    case Subject::SECTOR: what = "sector "; break;
    case Subject::PORTAL: what = "portal "; break;
    case Subject::LIGHT: what = "light "; break;
    case Subject::GLOW: what = "glow "; break;
    case Subject::TRIANGLE: what = "triangle "; break;
    case Subject::DETAIL_MODEL: what = "detail model "; break;
  }
  return std::string(what) + number(d.index);
}

// 0 stands for level.geom and any other value for level.geomx; the buffer and range faults carry
// this in their first value.
inline std::string_view geometry_file(std::uint64_t which) { return which == 0 ? GEOM_FILE : GEOMX_FILE; }

// 0 is a vertex buffer, 1 an index buffer, and anything else a sliding-window item. The trailing
// space is there for the number that follows.
inline std::string_view buffer_kind(std::uint64_t kind) {
  return kind == 0 ? "vertex buffer " : kind == 1 ? "index buffer " : "sliding-window item ";
}

// What is wrong, without the subject.
inline std::string fault_text(const Diagnostic& d) {
  // What each position holds depends on the fault, and the same quantity can sit elsewhere in the
  // next case. Reordering the values where a fault is reported changes the sentence without any
  // compile error.
  const auto& v = d.values;
  const bool own_record = d.subject != Subject::FILE;
  switch (d.fault) {
    case Fault::FILE_MISSING:
      return "the file is missing";
    case Fault::VERSION:
      return "version " + number(v[0]) + "; only version " + number(v[1]) + " is read";
    case Fault::CHUNK_MISSING:
      // The second value is the id of the enclosing chunk, with 0 meaning none. For a visual, {7,
      // OGF_FASTPATH} names chunk 7 (OGF_VCONTAINER) and then the fast path chunk it was expected
      // in.
      return v[1] == 0 ? chunk(d, v[0]) + " is missing" : chunk(d, v[0], v[1]) + " of " + chunk(d, v[1]) + " is missing";
    case Fault::CHUNK_CUT:
      return chunk(d, v[0]) + " declares " + number(v[1]) + " bytes, and " + number(v[2]) +
             " remain: the file is cut short";
    case Fault::CHUNK_COMPRESSED:
      return (v[1] == 0 ? chunk(d, v[0]) : chunk(d, v[0], v[1]) + " of " + chunk(d, v[1])) +
             " is compressed, which is not read";
    case Fault::CHUNK_SIZE:
      // The enclosing chunk is the fourth value here, since the second and third hold the size
      // found and the size expected.
      return (v[3] == 0 ? chunk(d, v[0]) : chunk(d, v[0], v[3]) + " of " + chunk(d, v[3])) + " holds " +
             number(v[1]) + " bytes, not " + number(v[2]);
    case Fault::SUBJECT_CUT:
      // No chunk id is given: the chunk is the subject's own, and the prefix from subject()
      // already says which one it is.
      return "its chunk declares " + number(v[0]) + " bytes, and " + number(v[1]) + " remain: the file is cut short";
    case Fault::SUBJECT_COMPRESSED:
      return "its chunk is compressed, which is not read";
    case Fault::CUT:
      // A first value of 0 means that no chunk is known, so the sentence falls back to the record,
      // or to the file when there is no record to speak of.
      if (v[0] != 0) return "cut short in " + chunk(d, v[0]);
      return own_record ? "its record is cut short" : "the file is cut short";
    case Fault::NOT_RECORDS:
      return chunk(d, v[0]) + " holds " + number(v[1]) + " bytes, not a whole number of " + number(v[2]) +
             "-byte records";
    case Fault::TRAILING_BYTES:
      return number(v[0]) + " bytes after the last record are not read";
    case Fault::SHADER_WITHOUT_SLASH:
      // Quotes the entry from the diagnostic's text; the other faults are worded from numbers
      // alone.
      return "'" + d.text + "' has no '/' between its engine shader and its textures";
    case Fault::DECLARATION_TOO_LONG:
      return "its declaration has no end marker within " + number(DECL_MAX_ELEMENTS) + " elements";
    case Fault::DECLARATION_ELEMENT:
      // Values {5, 1, 2, 0, 0, 24} read "usage 5 (TEXCOORD) 1, type 2 (FLOAT3), stream 0, method
      // 0, at offset 24"; the number after the usage name is the usage index.
      return "its declaration has an element that is not read: usage " + number(v[0]) + " (" +
             std::string(usage_name(v[0])) + ") " + number(v[1]) + ", type " + number(v[2]) + " (" +
             std::string(type_name(v[2])) + "), stream " + number(v[3]) + ", method " + number(v[4]) +
             ", at offset " + number(v[5]);
    case Fault::DECLARATION_TWICE:
      return "its declaration has " + std::string(usage_name(v[0])) + " " + number(v[1]) + " twice";
    case Fault::DECLARATION_NO_POSITION:
      return "its declaration has no position (POSITION FLOAT3)";
    case Fault::VISUAL_VERSION:
      return "its format version is " + number(v[0]) + "; a level's visuals are version 4";
    case Fault::VISUAL_TYPE:
      return "its type is " + number(v[0]) + ", which a level does not hold";
    case Fault::VISUAL_OWN_GEOMETRY:
      return "it holds " + chunk(d, v[0]) + ", geometry of its own, which a level's visuals do not have";
    case Fault::NO_BUFFER:
      // The values are file, buffer kind, buffer number and how many the file has. Numbers start
      // at 0, so {0, 1, 5, 5} is index buffer 5 of a file whose last one is 4.
      return "it names " + std::string(buffer_kind(v[1])) + number(v[2]) + " of " + std::string(geometry_file(v[0])) +
             ", which has " + number(v[3]);
    case Fault::BUFFER_NOT_READ:
      return "it names " + std::string(buffer_kind(v[1])) + number(v[2]) + " of " + std::string(geometry_file(v[0])) +
             ", which could not be read";
    case Fault::VERTEX_RANGE:
      return "its " + number(v[3]) + " vertices from " + number(v[2]) + " run past vertex buffer " + number(v[1]) +
             " of " + std::string(geometry_file(v[0])) + ", which has " + number(v[4]);
    case Fault::INDEX_RANGE:
      // The fault itself implies the buffer kind, so the second value is already the buffer
      // number. With {0, 2, 90, 30, 100}, 30 indices from 90 would end at 120, past the 100 that
      // index buffer 2 has.
      return "its " + number(v[3]) + " indices from " + number(v[2]) + " run past index buffer " + number(v[1]) +
             " of " + std::string(geometry_file(v[0])) + ", which has " + number(v[4]);
    case Fault::INDEX_BEYOND_VERTICES:
      return "index " + number(v[2]) + " of index buffer " + number(v[1]) + " of " + std::string(geometry_file(v[0])) +
             " is " + number(v[3]) + ", beyond its " + number(v[4]) + " vertices";
    case Fault::LEFTOVER_INDICES:
      // The second value is the count still drawn: {10, 9} says that one index of ten is left
      // over. INDICES_NOT_TRIANGLES has no such count to give.
      return "its " + number(v[0]) + " indices are not whole triangles; the engine draws " + number(v[1]) +
             " of them, and so does this conversion";
    case Fault::INDICES_NOT_TRIANGLES:
      return "its " + number(v[0]) + " indices are not whole triangles";
    case Fault::NO_WINDOWS:
      return "its sliding window has no windows";
    case Fault::SHADER_OUT_OF_RANGE:
      return "it names shader entry " + number(v[0]) + ", and the list has " + number(v[1]);
    case Fault::VERTEX_NOT_FINITE:
      return "vertex " + number(v[2]) + " of vertex buffer " + number(v[1]) + " of " +
             std::string(geometry_file(v[0])) + ", which it draws, holds a number that is not finite";
    case Fault::NOT_FINITE:
      return "a number it holds is not finite";
    case Fault::TREE_MATRIX_NOT_FINITE:
      return "its tree matrix holds a number that is not finite";
    case Fault::TREE_MATRIX_NOT_TRS:
      // States the consequence as well as the fault, so the wording has to change together with
      // the handling of such a matrix.
      return "its tree matrix is not a rotation and scale (it shears or flattens); its vertices are written "
             "transformed, under a node without a matrix";
    case Fault::TREE_MATRIX_OVERFLOWS:
      return "its tree matrix puts its vertices beyond a float's range; it is left out";
    case Fault::CHILD_NOT_BEFORE:
      return "its child " + number(v[0]) +
             " does not come before it (the engine takes only earlier visuals as children); the child is left out";
    case Fault::FAST_PATH_DIFFERS:
      return "its fast path in level.geomx has other triangles than it draws";
    case Fault::REACHED_AGAIN:
      // The first value matches FROM_SECTOR (0) and FROM_VISUAL (1) in placement.cpp, and the
      // second is the sector or visual that came too late. For visual 3, {1, 7} gives "visual 3:
      // reached again from visual 7".
      return std::string(v[0] == 0 ? "reached again from sector " : "reached again from visual ") + number(v[1]) +
             "; it is written once, where it was reached first";
    case Fault::PORTAL_VERTEX_COUNT:
      return "it has " + number(v[0]) + " corners; a portal has " + number(PORTAL_MIN_VERTICES) + " to " +
             number(PORTAL_MAX_VERTICES);
    case Fault::NO_SECTOR:
      return "it names sector " + number(v[0]) + ", and the level has " + number(v[1]);
    case Fault::NO_VISUAL:
      return "its root is visual " + number(v[0]) + ", and the level has " + number(v[1]);
    case Fault::NO_PORTAL:
      return "it names portal " + number(v[0]) + ", and the level has " + number(v[1]);
    case Fault::NO_SUN:
      return "no light is the sun (a directional light, type 3)";
    case Fault::NO_DIRECTION:
      return "its direction has no length";
    case Fault::CORNER_BEYOND_VERTICES:
      return "it names vertex " + number(v[0]) + ", and there are " + number(v[1]);
    case Fault::MODEL_COUNT:
      // The chunk's number and name are spelled out here and in the slots message below, not built
      // by chunk(), so a change to the names there doesn't reach them.
      return "the header counts " + number(v[0]) + " detail models, and chunk 1 (models) holds " + number(v[1]);
    case Fault::SLOTS_SIZE:
      return "chunk 2 (slots) holds " + number(v[3]) + " bytes; the header's " + number(v[0]) + " x " +
             number(v[1]) + " slots need " + number(v[2]);
    case Fault::NO_LIGHTMAP_COORDINATES:
      return "its shader entry " + number(v[0]) + " is light-mapped, and vertex buffer " + number(v[1]) +
             " has no light-map coordinates (TEXCOORD 1)";
  }
  // The switch has no default, which lets compilers that check enum switches point out a fault
  // without a case; at run time such a fault is printed as "?".
  return "?";
}

inline std::string message(const Diagnostic& d) {
  const std::string about = subject(d);
  return about.empty() ? fault_text(d) : about + ": " + fault_text(d);
}

}  // namespace level::text
