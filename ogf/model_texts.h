#pragma once
// Every console text of the two model tools, vortig and vortan, each beside
// the printf format whose bytes it produces. The reader calls these and
// nothing else prints to the console, so a text is changed in one place.

#include <cstdint>
#include <string_view>

#include "common/buffered_writer.h"
#include "ogf/damage.h"

namespace ogf {

// The texts in which the two tools differ.
struct ModelToolTexts {
  std::string_view banner;
  std::string_view usage;
  std::string_view cannot_read;
  std::string_view output_to_screen;
};

inline constexpr ModelToolTexts VORTIG_TEXTS{
    "X-Ray OGF to X (DirectX) parser/converter [201310xx]\n\n",
    "usage: vortig srcfile.ogf [ destfile.x ]\nif destfile.x is omitted - only dump will be provided\n",
    "X-Ray VORTIG: cannot open file for read.\n",
    "X-Ray VORTIG: output to screen.\n",
};

inline constexpr ModelToolTexts VORTAN_TEXTS{
    "X-Ray OGF to POV-RAY (VORTAN) parser/converter [201308xx]\n\n",
    "usage: vortan srcfile.ogf [ destfile.pov ]\nif destfile.pov is omitted - only dump will be provided\n",
    "X-Ray VORTAN: cannot open file for read.\n",
    "X-Ray VORTAN: output to screen.\n",
};

inline constexpr std::string_view TEXT_CANNOT_WRITE = "OGF: cannot open file for write.\n";
// Printed when the destination could be opened but not fully written
// (a full disk, a vanished device).
inline constexpr std::string_view TEXT_WRITE_FAILED = "OGF: cannot write the destination file.\n";
inline constexpr std::string_view TEXT_UNKNOWN_TYPE = "!!! unknown type\n";
// Printed when the source could be opened but reading it failed with an
// I/O error (not an early end of the file); the walk stops there.
inline constexpr std::string_view TEXT_READ_FAILED = "OGF: cannot read the source file.\n";
// Printed in place of the version line when the source is a motion file
// (its first chunk holds motions or motion parameters, where a model has
// its header).
inline constexpr std::string_view TEXT_MOTION_FILE = "X-Ray OMF motion file\n";
// Printed when a motion file is given as the source of a conversion; no
// file is written.
inline constexpr std::string_view TEXT_MOTION_FILE_NOT_CONVERTED =
    "OGF: the source is a motion file (.omf), not a model: there is nothing to convert.\n";

namespace model_text {

using Out = common::BufferedWriter;

// ---- driver and walker ----

// "OGF: cannot write the temporary file %s.\n": a writer could not write or
// read back one of its own files in full, so that part of the destination
// is missing.
inline void temp_file_failed(Out& out, const char* name) {
  out.put("OGF: cannot write the temporary file ");
  out.put(name);
  out.put(".\n");
}

// "X-Ray OGF v%d (type 0x%02X)\n"
inline void version_line(Out& out, std::uint8_t version, std::uint8_t model_type) {
  out.put("X-Ray OGF v");
  out.put_int(version);
  out.put(" (type 0x");
  out.put_hex(model_type, 2);
  out.put(")\n");
}

// "<prefix>Chunk #:0x%04lX, size is 0x%08lX (%u)\n"
inline void chunk_line(Out& out, std::string_view prefix, std::uint32_t id, std::uint32_t size) {
  out.put(prefix);
  out.put_hex(id, 4);
  out.put(", size is 0x");
  out.put_hex(size, 8);
  out.put(" (");
  out.put_uint(size);
  out.put(")\n");
}
inline constexpr std::string_view TOP_CHUNK = "Chunk #:0x";
inline constexpr std::string_view SUB_CHUNK = "--> SubChunk #:0x";
inline constexpr std::string_view NESTED_CHUNK = "----> Chunk #:0x";
inline constexpr std::string_view NESTED_MODEL_START = "\n";

// "Full size is 0x%08lX (%u)\n"
inline void full_size_line(Out& out, std::uint32_t full_size) {
  out.put("Full size is 0x");
  out.put_hex(full_size, 8);
  out.put(" (");
  out.put_uint(full_size);
  out.put(")\n");
}

// ---- damaged payloads (both modes) ----

// The text of a damage, without the "!!! " before it and the line break
// after it: the game folder conversion records this part.
// SHORT_PAYLOAD:          "chunk 0x%02X: only %u of %u %s in the payload"
// TRACKS_PAST_RECORD:     "chunk 0x%02X: the tracks of motion %u run past its declared end"
//                         (the next motion is still found at that declared end)
// STRING_PAST_PAYLOAD:    "chunk 0x%02X: the %s runs past the payload"
// INCORRECT_HEADER_BLOCK: "incorrect header block"
inline void damage_text(Out& out, const Damage& damage) {
  if (damage.kind == Damage::Kind::INCORRECT_HEADER_BLOCK) {
    out.put("incorrect header block");
    return;
  }
  out.put("chunk 0x");
  out.put_hex(damage.chunk_id, 2);
  out.put(": ");
  switch (damage.kind) {
    case Damage::Kind::SHORT_PAYLOAD:
      out.put("only ");
      out.put_uint(damage.got);
      out.put(" of ");
      out.put_uint(damage.wanted);
      out.put(" ");
      out.put(damage.item);
      out.put(" in the payload");
      break;
    case Damage::Kind::TRACKS_PAST_RECORD:
      out.put("the tracks of motion ");
      out.put_uint(damage.motion_id);
      out.put(" run past its declared end");
      break;
    case Damage::Kind::STRING_PAST_PAYLOAD:
      out.put("the ");
      out.put(damage.item);
      out.put(" runs past the payload");
      break;
    case Damage::Kind::INCORRECT_HEADER_BLOCK: break;
  }
}
// "!!! %s\n": a damage as the console shows it.
inline void damage_line(Out& out, const Damage& damage) {
  out.put("!!! ");
  damage_text(out, damage);
  out.put("\n");
}
// The items that a damage names.
inline constexpr std::string_view ITEM_CHUNK_HEADER_BYTES = "chunk header bytes";
inline constexpr std::string_view ITEM_HEADER_BYTES = "header bytes";
inline constexpr std::string_view ITEM_HEAD_BYTES = "head bytes";
inline constexpr std::string_view ITEM_BBOX_BYTES = "bbox bytes";
inline constexpr std::string_view ITEM_VERTICES = "vertices";
inline constexpr std::string_view ITEM_INDICES = "indices";
inline constexpr std::string_view ITEM_LODS = "LODs";
inline constexpr std::string_view ITEM_BONES = "bones";
inline constexpr std::string_view ITEM_MOTIONS = "motions";
inline constexpr std::string_view ITEM_IK_RECORDS = "IK records";
inline constexpr std::string_view ITEM_TEXTURE_NAME = "texture name";
inline constexpr std::string_view ITEM_PARTITIONS = "partitions";
inline constexpr std::string_view ITEM_MOTION_PARAMS = "motion params";

// ---- geometry chunks ----

// "bbox (%f,%f,%f) - (%f,%f,%f)\n": the version 4 header's box and the
// version 3 box chunk.
inline void bbox_line(Out& out, const float bbox[6]) {
  out.put("bbox (");
  for (int i = 0; i < 6; ++i) {
    out.put_f(bbox[i]);
    out.put(i == 2 ? ") - (" : i == 5 ? ")\n" : ",");
  }
}

// " * 0x01 OGF_HEADER: version is 0x%02X," " type: 0x%02X," " shader_id: 0x%04lX\n"
// " bbox (%f,%f,%f) - (%f,%f,%f)\n" " bsphere (%f %f %f), r = %f\n"
inline void header_v4_dump(Out& out, std::uint8_t version, std::uint8_t model_type, std::uint16_t shader_id,
                           const float bbox[6], const float bsphere[4]) {
  out.put(" * 0x01 OGF_HEADER: version is 0x");
  out.put_hex(version, 2);
  out.put(", type: 0x");
  out.put_hex(model_type, 2);
  out.put(", shader_id: 0x");
  out.put_hex(shader_id, 4);
  out.put("\n ");
  bbox_line(out, bbox);
  out.put(" bsphere (");
  for (int i = 0; i < 3; ++i) {
    out.put_f(bsphere[i]);
    out.put(i == 2 ? "), r = " : " ");
  }
  out.put_f(bsphere[3]);
  out.put("\n");
}
// " * 0x01 OGF_HEADER: version is 0x%02X," " type: 0x%02X\n" (version 3)
inline void header_v3_dump(Out& out, std::uint8_t version, std::uint8_t model_type) {
  out.put(" * 0x01 OGF_HEADER: version is 0x");
  out.put_hex(version, 2);
  out.put(", type: 0x");
  out.put_hex(model_type, 2);
  out.put("\n");
}
// "h: 0x%02X%02X, "
// Kept as designed: the short forms of conversion mode end in a comma and a
// blank, with no line break, so those of one model run on one line.
inline void header_short(Out& out, std::uint8_t version, std::uint8_t model_type) {
  out.put("h: 0x");
  out.put_hex(version, 2);
  out.put_hex(model_type, 2);
  out.put(", ");
}

// " * 0x02 OGF_TEXTURE: %s.dds\n"
// Kept as designed: ".dds" follows every name, in both tools.
inline void texture_dump(Out& out, std::string_view texture_name) {
  out.put(" * 0x02 OGF_TEXTURE: ");
  out.put(texture_name);
  out.put(".dds\n");
}

// " * 0x03 OGF_VERTICES: id=0x%08lX, verts=%d\n" (version 4)
// " * 0x07 OGF_VCONTAINER: id=0x%08lX, verts=%d\n" (version 3)
inline constexpr std::string_view VERTICES_V4 = " * 0x03 OGF_VERTICES: id=0x";
inline constexpr std::string_view VERTICES_V3 = " * 0x07 OGF_VCONTAINER: id=0x";
inline void vertices_dump(Out& out, std::string_view heading, std::uint32_t vertex_type_id, std::uint32_t count) {
  out.put(heading);
  out.put_hex(vertex_type_id, 8);
  out.put(", verts=");
  out.put_count(count);
  out.put("\n");
}
// "t=0x%08lX, v=%d, "
inline void vertices_short(Out& out, std::uint32_t vertex_type_id, std::uint32_t count) {
  out.put("t=0x");
  out.put_hex(vertex_type_id, 8);
  out.put(", v=");
  out.put_count(count);
  out.put(", ");
}

// " * 0x04 OGF_INDICES: indices=%d\n" (both versions)
inline void indices_dump(Out& out, std::uint32_t count) {
  out.put(" * 0x04 OGF_INDICES: indices=");
  out.put_count(count);
  out.put("\n");
}

// " * 0x06 OGF_SWIDATA, LOD count = %u\n"
inline void swidata_dump(Out& out, std::uint32_t lod_count) {
  out.put(" * 0x06 OGF_SWIDATA, LOD count = ");
  out.put_uint(lod_count);
  out.put("\n");
}
// "lod[%d]: verts=%d, tris=%d, offset=%d\n"
inline void lod_line(Out& out, std::uint32_t k, std::uint16_t verts, std::uint16_t tris, std::int32_t offset) {
  out.put("lod[");
  out.put_count(k);
  out.put("]: verts=");
  out.put_int(verts);
  out.put(", tris=");
  out.put_int(tris);
  out.put(", offset=");
  out.put_int(offset);
  out.put("\n");
}

// " * 0x06 OGF3_BBOX " then the bbox line
inline constexpr std::string_view BBOX_V3_HEADING = " * 0x06 OGF3_BBOX ";

// Lines of chunks that are only named.
inline constexpr std::string_view P_MAP_V4 = " * 0x05 OGF4_P_MAP\n";
inline constexpr std::string_view VCONTAINER_V4 = " * 0x07 OGF_VCONTAINER\n";
inline constexpr std::string_view ICONTAINER_V4 = " * 0x08 OGF_ICONTAINER\n";
inline constexpr std::string_view USERDATA_V4 = " * 0x11 OGF_S_USERDATA\n";
inline constexpr std::string_view DESC_V4 = " * 0x12 OGF_S_DESC\n";
inline constexpr std::string_view DESC_V4_SHORT = "o: ?, ";
inline constexpr std::string_view TEXTURE_L_V3 = " * 0x03 OGF3_TEXTURE_L\n";
inline constexpr std::string_view CHILD_REFS_V3 = " * 0x05 OGF3_CHILD_REFS\n";
// Kept as designed: the question marks are part of the line.
inline constexpr std::string_view LODDATA_V3 = " * 0x09 OGF3_LODDATA???\n";
inline constexpr std::string_view MOTIONS_V3 = " * 0x0E OGF3_S_MOTIONS\n";
inline constexpr std::string_view LODS_V3 = " * 0x10 OGF3_LODS\n";
// " * 0x%02X OGF_unknown_chunk\n"
inline void unknown_chunk(Out& out, std::uint32_t id) {
  out.put(" * 0x");
  out.put_hex(id, 2);
  out.put(" OGF_unknown_chunk\n");
}

// Per-vertex dump lines; k is printed by "%05d".
// "%05d v %f %f %f %f %f %f b %d\n" (Vertex60, Vertex36)
//   Kept as designed: no "vn" before the normal and no texture coordinates.
// "%05d v %f %f %f vn %f %f %f vt %f %f b %u %u\n" (Vertex64 in version 4)
// "%05d v %f %f %f vn %f %f %f vt %f %f b %u %u %u\n" (Vertex72)
// "%05d v %f %f %f vn %f %f %f vt %f %f\n" (Vertex76, Vertex32, Vertex64 in version 3)
// These are written by ogf/vertex_dump.cpp, the program's hot loop.

// ---- skeleton chunks ----

inline constexpr std::string_view BONE_NAMES_V4 = " * 0x0D OGF_S_BONE_NAMES\n";
inline constexpr std::string_view BONE_NAMES_V3 = " * 0x0D OGF3_S_BONE_NAMES\n";
// " +++ bone count=%d\n"
inline void bone_count_line(Out& out, std::uint32_t count) {
  out.put(" +++ bone count=");
  out.put_count(count);
  out.put("\n");
}
// "[%d] - name: '%s'"
inline void bone_name(Out& out, std::uint32_t i, std::string_view name) {
  out.put("[");
  out.put_count(i);
  out.put("] - name: '");
  out.put(name);
  out.put("'");
}
// ", parent_name: '%s'\n"
inline void bone_parent(Out& out, std::string_view parent_name) {
  out.put(", parent_name: '");
  out.put(parent_name);
  out.put("'\n");
}
// " rot33(%.2f,%.2f,%.2f)x(%.2f,%.2f,%.2f)x(%.2f,%.2f,%.2f)\n"
inline void rot33_line(Out& out, const float rot33[9]) {
  out.put(" rot33(");
  for (int i = 0; i < 9; ++i) {
    out.put_fixed(rot33[i], 2);
    out.put(i == 8 ? ")\n" : i % 3 == 2 ? ")x(" : ",");
  }
}
// "(%.2f,%.2f,%.2f)" inside the lines below
inline void triple2(Out& out, const float v[3]) {
  out.put("(");
  out.put_fixed(v[0], 2);
  out.put(",");
  out.put_fixed(v[1], 2);
  out.put(",");
  out.put_fixed(v[2], 2);
  out.put(")");
}
// " trans(%.2f,%.2f,%.2f) half(%.2f,%.2f,%.2f)\n" (bone names), and the same
// bytes from " trans(%.2f,%.2f,%.2f) " "half(%.2f,%.2f,%.2f)\n" (IK data)
inline void trans_half_line(Out& out, const float trans[3], const float half[3]) {
  out.put(" trans");
  triple2(out, trans);
  out.put(" half");
  triple2(out, half);
  out.put("\n");
}

// An oriented box (rot33, trans, half): a bone's, and an IK record's.
inline void oriented_box_lines(Out& out, const float box[15]) {
  rot33_line(out, box);
  trans_half_line(out, box + 9, box + 12);
}

inline constexpr std::string_view MOTIONS_V4 = " * 0x0E OGF_S_MOTIONS\n";
// " +++ motions = %u +++\n"
inline void motion_count_line(Out& out, std::uint32_t count) {
  out.put(" +++ motions = ");
  out.put_uint(count);
  out.put(" +++\n");
}
// "[%u] - name: '%s', size = %u," " frames = %u\n"
inline void motion_line(Out& out, std::uint32_t id, std::string_view name, std::uint32_t size, std::uint32_t frames) {
  out.put("[");
  out.put_uint(id);
  out.put("] - name: '");
  out.put(name);
  out.put("', size = ");
  out.put_uint(size);
  out.put(", frames = ");
  out.put_uint(frames);
  out.put("\n");
}
// "  bone %u, type = ST_NONE(0)\n" ... "  bone %u, type = ST_CYLINDER(3)\n" for the
// track flag values 0 to 3; the values 4 to 7 (16-bit translation keys
// where translation keys are present) name themselves alike:
// "  bone %u, type = ST_NONE_T16(4)\n" ... "  bone %u, type = ST_CYLINDER_T16(7)\n".
inline void track_type_line(Out& out, std::uint32_t bone, std::uint8_t flags) {
  static constexpr std::string_view LABELS[8] = {
      ", type = ST_NONE(0)\n",     ", type = ST_BOX(1)\n",     ", type = ST_SPHERE(2)\n",
      ", type = ST_CYLINDER(3)\n", ", type = ST_NONE_T16(4)\n", ", type = ST_BOX_T16(5)\n",
      ", type = ST_SPHERE_T16(6)\n", ", type = ST_CYLINDER_T16(7)\n"};
  out.put("  bone ");
  out.put_uint(bone);
  out.put(LABELS[flags & 7]);
}
// "  b[%u]f[%u] q(%f,%f,%f,%f), t(1,1,1)\n" (with_t) or "  b[%u]f[%u] q(%f,%f,%f,%f)\n"
inline void quat_key_line(Out& out, std::uint32_t bone, std::uint32_t frame, const double q[4], bool with_t) {
  out.put("  b[");
  out.put_uint(bone);
  out.put("]f[");
  out.put_uint(frame);
  out.put("] q(");
  for (int i = 0; i < 4; ++i) {
    out.put_f(q[i]);
    out.put(i == 3 ? ")" : ",");
  }
  out.put(with_t ? ", t(1,1,1)\n" : "\n");
}
// "  b[%u]f[%u] t(%d,%d,%d)\n"
inline void trans_key_line(Out& out, std::uint32_t bone, std::uint32_t frame, const std::int32_t t[3]) {
  out.put("  b[");
  out.put_uint(bone);
  out.put("]f[");
  out.put_uint(frame);
  out.put("] t(");
  out.put_int(t[0]);
  out.put(",");
  out.put_int(t[1]);
  out.put(",");
  out.put_int(t[2]);
  out.put(")\n");
}
// "  b[%u] t(%d,%d,%d)\n"
// Kept as designed: the translation keys of a track with one rotation key
// (ST_CYLINDER) carry no frame number.
inline void trans_key_line_no_frame(Out& out, std::uint32_t bone, const std::int32_t t[3]) {
  out.put("  b[");
  out.put_uint(bone);
  out.put("] t(");
  out.put_int(t[0]);
  out.put(",");
  out.put_int(t[1]);
  out.put(",");
  out.put_int(t[2]);
  out.put(")\n");
}
inline void triple6(Out& out, const float v[3]) {
  out.put("(");
  out.put_f(v[0]);
  out.put(",");
  out.put_f(v[1]);
  out.put(",");
  out.put_f(v[2]);
  out.put(")");
}
// "  b[%u] p(%f,%f,%f), p2(0, 0, 0)\n"
// Kept as designed: "p2(0, 0, 0)" is literal text, as is ", t(1,1,1)" after
// the keys above.
inline void position_line(Out& out, std::uint32_t bone, const float p[3]) {
  out.put("  b[");
  out.put_uint(bone);
  out.put("] p");
  triple6(out, p);
  out.put(", p2(0, 0, 0)\n");
}
// "  b[%u] p2(%f,%f,%f) " "  p(%f,%f,%f)\n"
// Kept as designed: three blanks before "p", from the two pieces.
inline void p2_p_line(Out& out, std::uint32_t bone, const float p2[3], const float p[3]) {
  out.put("  b[");
  out.put_uint(bone);
  out.put("] p2");
  triple6(out, p2);
  out.put("   p");
  triple6(out, p);
  out.put("\n");
}

inline constexpr std::string_view IKDATA_V4 = " * 0x10 OGF_S_IKDATA\n";
inline constexpr std::string_view IKDATA_0_V3 = " * 0x17 OGF3_S_IKDATA_0\n";
inline constexpr std::string_view IKDATA_V3 = " * 0x19 OGF3_S_IKDATA\n";
inline constexpr std::string_view IKDATA_2_V3 = " * 0x1C OGF3_S_IKDATA_2\n";
// " +++ ikdata = %u +++\n"
inline void ik_count_line(Out& out, std::uint32_t bone_count) {
  out.put(" +++ ikdata = ");
  out.put_uint(bone_count);
  out.put(" +++\n");
}
// "[%d] - game_mtl_name: '%s' " " type = %u, flags = %u\n"
// Kept as designed: two blanks before "type", from the two pieces.
inline void ik_name_line(Out& out, std::uint32_t i, std::string_view game_mtl_name, std::uint16_t type,
                         std::uint16_t flags) {
  out.put("[");
  out.put_count(i);
  out.put("] - game_mtl_name: '");
  out.put(game_mtl_name);
  out.put("'  type = ");
  out.put_uint(type);
  out.put(", flags = ");
  out.put_uint(flags);
  out.put("\n");
}
// " center(%.2f,%.2f,%.2f) r %.2f\n"
inline void sphere_line(Out& out, const float center[3], float radius) {
  out.put(" center");
  triple2(out, center);
  out.put(" r ");
  out.put_fixed(radius, 2);
  out.put("\n");
}
// " center(%.2f,%.2f,%.2f) " "direction(%.2f,%.2f,%.2f) " "height %.2f radius %.2f\n"
inline void cylinder_line(Out& out, const float center[3], const float direction[3], float height, float radius) {
  out.put(" center");
  triple2(out, center);
  out.put(" direction");
  triple2(out, direction);
  out.put(" height ");
  out.put_fixed(height, 2);
  out.put(" radius ");
  out.put_fixed(radius, 2);
  out.put("\n");
}
// " bind_rot(%.2f,%.2f,%.2f) " "bind_pos(%.2f,%.2f,%.2f)\n"
// " mass %.2f " "mass_center(%.2f,%.2f,%.2f)\n"
inline void bind_mass_lines(Out& out, const float bind_rot[3], const float bind_pos[3], float mass,
                            const float mass_center[3]) {
  out.put(" bind_rot");
  triple2(out, bind_rot);
  out.put(" bind_pos");
  triple2(out, bind_pos);
  out.put("\n mass ");
  out.put_fixed(mass, 2);
  out.put(" mass_center");
  triple2(out, mass_center);
  out.put("\n");
}

// ---- motion parameters (printed for motion files) ----

inline constexpr std::string_view SMPARAMS_V4 = " * 0x0F OGF_S_SMPARAMS\n";
// " +++ version = %u, partitions = %u +++\n"
inline void smparams_head_line(Out& out, std::uint16_t version, std::uint32_t partition_count) {
  out.put(" +++ version = ");
  out.put_uint(version);
  out.put(", partitions = ");
  out.put_uint(partition_count);
  out.put(" +++\n");
}
// "[%u] - partition: '%s', bones = %u\n"
inline void partition_line(Out& out, std::uint32_t index, std::string_view name, std::uint32_t bone_count) {
  out.put("[");
  out.put_uint(index);
  out.put("] - partition: '");
  out.put(name);
  out.put("', bones = ");
  out.put_uint(bone_count);
  out.put("\n");
}
// "  bone '%s', track %u\n"
inline void partition_bone_line(Out& out, std::string_view name, std::uint32_t track) {
  out.put("  bone '");
  out.put(name);
  out.put("', track ");
  out.put_uint(track);
  out.put("\n");
}
// " +++ motion params = %u +++\n"
inline void motion_param_count_line(Out& out, std::uint32_t count) {
  out.put(" +++ motion params = ");
  out.put_uint(count);
  out.put(" +++\n");
}
// "[%u] - motion: '%s', flags = 0x%08X, bone_or_part = %u, motion = %u\n"
// "  speed %f, power %f, accrue %f, falloff %f, marks = %u\n"
inline void motion_param_lines(Out& out, std::uint32_t index, std::string_view name, std::uint32_t flags,
                               std::uint16_t bone_or_part, std::uint16_t motion, const float speed_power_accrue_falloff[4],
                               std::uint32_t mark_count) {
  out.put("[");
  out.put_uint(index);
  out.put("] - motion: '");
  out.put(name);
  out.put("', flags = 0x");
  out.put_hex(flags, 8);
  out.put(", bone_or_part = ");
  out.put_uint(bone_or_part);
  out.put(", motion = ");
  out.put_uint(motion);
  out.put("\n  speed ");
  out.put_f(speed_power_accrue_falloff[0]);
  out.put(", power ");
  out.put_f(speed_power_accrue_falloff[1]);
  out.put(", accrue ");
  out.put_f(speed_power_accrue_falloff[2]);
  out.put(", falloff ");
  out.put_f(speed_power_accrue_falloff[3]);
  out.put(", marks = ");
  out.put_uint(mark_count);
  out.put("\n");
}
// "  mark '%s':" then " (%f,%f)" per interval, then "\n"
inline void mark_line(Out& out, std::string_view name, const float* intervals, std::size_t interval_count) {
  out.put("  mark '");
  out.put(name);
  out.put("':");
  for (std::size_t i = 0; i < interval_count; ++i) {
    out.put(" (");
    out.put_f(intervals[2 * i]);
    out.put(",");
    out.put_f(intervals[2 * i + 1]);
    out.put(")");
  }
  out.put("\n");
}

}  // namespace model_text

}  // namespace ogf
