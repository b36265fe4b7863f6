#pragma once
// Every console text of fictor, the bump map (and later game data and
// model) tool. Results go to standard output, errors, warnings and notes
// to standard error, each beside the printf format whose bytes it gives.
// A usage error is said on standard error with the hint to --help.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "archive/archive_reader.h"
#include "archive/body.h"
#include "archive/entry_names.h"
#include "archive/packer.h"
#include "common/buffered_writer.h"
#include "common/file_open.h"
#include "gamedata/gamedata_texts.h"
#include "ogfwriter/ogf_writer.h"

namespace fictor::text {

using Out = common::BufferedWriter;

inline constexpr std::string_view VERSION = "fictor 0.1.0 (X-Ray asset tools)\n";

inline constexpr std::string_view USAGE =
    "usage: fictor <command> [<subcommand>] [options] [arguments]\n"
    "       fictor --help | --version\n"
    "\n"
    "Converts the files of X-Ray engine games into what today's programs open, and back.\n"
    "\n"
    "commands:\n";
// One line per subcommand of the table, after USAGE: "  %s %s  %s\n" with
// the names padded to one column (usage_line below).
inline constexpr std::string_view USAGE_TAIL =
    "\n"
    "'fictor <command> [<subcommand>] --help' describes one command.\n";

// The usage of one subcommand, printed for its --help (standard output,
// status 0) and after its usage errors (standard error, status 2).
inline constexpr std::string_view BUMP_DECODE_USAGE =
    "usage: fictor bump decode X_bump.dds OUTPREFIX [--y-down]\n"
    "\n"
    "Decodes the engine's bump pair X_bump.dds and X_bump#.dds (the second\n"
    "beside the first) into OUTPREFIX_normal.png (a tangent-space normal map,\n"
    "+Y up, as glTF and most tools take it), OUTPREFIX_gloss.png and\n"
    "OUTPREFIX_height.png (grey).\n"
    "\n"
    "  --y-down   write the normal map +Y down, as the engine holds it\n";
inline constexpr std::string_view BUMP_DECODE_SUMMARY = "decode X_bump.dds (and X_bump#.dds) into PNG maps";

inline constexpr std::string_view BUMP_ENCODE_USAGE =
    "usage: fictor bump encode normal.png [--gloss g.png] [--height h.png] [--for NAME] [--y-down] OUTDIR/X_bump\n"
    "\n"
    "Encodes a tangent-space normal map (+Y up unless --y-down) into the\n"
    "engine's bump pair, OUTDIR/X_bump.dds and OUTDIR/X_bump#.dds (DXT5, every\n"
    "mip level), the second correcting what compression did to the first.\n"
    "\n"
    "  --gloss g.png    the gloss (specular) image, grey, the normal map's size (default 0)\n"
    "  --height h.png   the height image for parallax, grey, the normal map's size (default 0.5)\n"
    "  --for NAME       print the textures.ltx line that gives the texture NAME this bump\n"
    "  --y-down         the normal map is +Y down, as the engine holds it\n";
inline constexpr std::string_view BUMP_ENCODE_SUMMARY = "encode a normal map into X_bump.dds and X_bump#.dds";

// ---------------------------------------------------------------------------
// fictor gamedata: its usage and the errors of its options. What it prints
// while it runs is the game folder conversion's (gamedata/gamedata_texts.h).

inline constexpr std::string_view GAMEDATA_USAGE =
    "usage: fictor gamedata GAME|GAMEDATA OUT [-j N] [--format gltf|glb] [--only models|textures]\n"
    "                       [--include GLOB]... [--force] [--quiet]\n"
    "\n"
    "Converts a whole game: every meshes/**/*.ogf to OUT/meshes/...gltf (or .glb)\n"
    "with the motions, textures and normal maps it names, every textures/**/*.dds\n"
    "to OUT/textures/...png, and every bump texture to the normal map, gloss and\n"
    "height of 'fictor bump decode'. A later run converts only what changed\n"
    "(OUT/conversion-record.json); failures and warnings are listed in\n"
    "OUT/conversion-log.txt.\n"
    "\n"
    "GAME is a game install or a mod's root, the folder of its fsgame.ltx (or that\n"
    "file): it is mounted as the engine mounts it, its folders and archives in the\n"
    "order the file gives, the later copy of a file winning, names in any case, and\n"
    "its gamedata is read from there, nothing extracted; the log says where each\n"
    "file came from. GAMEDATA is a gamedata folder on disk (an extracted one).\n"
    "\n"
    "  -j N              N files at once (default: the number of cores)\n"
    "  --format gltf     a .gltf and .bin per model, the images shared under OUT/textures (default)\n"
    "  --format glb      one .glb per model, its images inside\n"
    "  --only models     convert the models only (and the images they refer to)\n"
    "  --only textures   convert the textures only\n"
    "  --include GLOB    only the paths below the gamedata that match, e.g. 'meshes/dynamics/weapons/**'\n"
    "                    (any number; * within a folder name, ** across folders, any case)\n"
    "  --force           convert everything again\n"
    "  --quiet           print the failures only\n"
    "\n"
    "Exit status: 0 when every file was converted, 1 when some failed (the others\n"
    "were converted), 2 for a usage error, an OUT that cannot be created or a GAME\n"
    "whose fsgame.ltx cannot be read, 130 or 143 when stopped by SIGINT or SIGTERM.\n"
    "\n"
    "A game install to glTF and PNG in one command:\n"
    "  fictor gamedata ~/games/stalker-cop converted\n";
inline constexpr std::string_view GAMEDATA_SUMMARY = "convert a whole game (install or folder) to glTF and PNG";
// Usage errors of its options (the value follows).
inline constexpr std::string_view JOBS_OUT_OF_RANGE = "-j takes a number of files from 1 to 1024: ";
inline constexpr std::string_view FORMAT_UNKNOWN = "--format takes gltf or glb: ";
inline constexpr std::string_view ONLY_UNKNOWN = "--only takes models or textures: ";

// "  %-*s  %s\n": a subcommand's line in USAGE (the command alone where it has none).
inline void usage_line(Out& out, std::string_view command, std::string_view subcommand, std::size_t column,
                       std::string_view summary) {
  out.put("  ");
  out.put(command);
  std::size_t width = command.size();
  if (!subcommand.empty()) {
    out.put(' ');
    out.put(subcommand);
    width += 1 + subcommand.size();
  }
  for (std::size_t n = width; n < column; ++n) out.put(' ');
  out.put("  ");
  out.put(summary);
  out.put('\n');
}

// ---------------------------------------------------------------------------
// Usage errors (standard error, status 2).

// "fictor: %s\n" then the hint.
inline void usage_error(Out& err, std::string_view where, std::string_view what, std::string_view detail = {}) {
  err.put(where);
  err.put(": ");
  err.put(what);
  if (!detail.empty()) err.put(detail);
  err.put("\nRun '");
  err.put(where);
  err.put(" --help' for its usage.\n");
}
inline constexpr std::string_view NO_COMMAND = "no command given";
inline constexpr std::string_view UNKNOWN_COMMAND = "unknown command: ";
inline constexpr std::string_view NO_SUBCOMMAND = "no subcommand given";
inline constexpr std::string_view UNKNOWN_SUBCOMMAND = "unknown subcommand: ";
inline constexpr std::string_view UNKNOWN_OPTION = "unknown option: ";
inline constexpr std::string_view OPTION_NEEDS_VALUE = "this option needs a value: ";
inline constexpr std::string_view OPTION_TAKES_NO_VALUE = "this option takes no value: ";
inline constexpr std::string_view MISSING_ARGUMENT = "missing argument: ";
inline constexpr std::string_view EXTRA_ARGUMENT = "one argument too many: ";

// ---------------------------------------------------------------------------
// Results (standard output) and failures (standard error, status 1).

inline void put_size(Out& out, std::uint32_t width, std::uint32_t height) {
  out.put_uint(width);
  out.put('x');
  out.put_uint(height);
}

// "fictor: cannot read %s: %s\n" (the reason from the image codecs)
inline void cannot_read(Out& err, std::string_view path, std::string_view reason) {
  err.put("fictor: cannot read ");
  err.put(path);
  err.put(": ");
  err.put(reason);
  err.put('\n');
}
// "fictor: %s: %s%s\n": what befell a file (its path among the parts),
// why, as every command of fictor says it (gamedata::text::file_failure_reason:
// "No such file or directory", "it is a folder", "the file is empty", ...),
// and what follows from it.
inline void file_line(Out& err, std::initializer_list<std::string_view> parts, const common::FileFailure& why,
                      std::string_view tail = {}) {
  err.put("fictor: ");
  for (std::string_view part : parts) err.put(part);
  gamedata::text::file_failure_suffix(err, why);
  err.put(tail);
  err.put('\n');
}
inline constexpr std::string_view NOTHING_WRITTEN = "; no file was written";
// "fictor: cannot read %s: %s\n": a file that gave no bytes, and why.
inline void cannot_read(Out& err, std::string_view path, const common::FileFailure& why) {
  file_line(err, {"cannot read ", path}, why);
}
// "fictor: %s holds no colour channels to decode\n"
inline void no_colour(Out& err, std::string_view path) {
  err.put("fictor: ");
  err.put(path);
  err.put(" holds no colour channels to decode\n");
}
// "fictor: cannot create %s: %s; no file was written\n" (the reason where
// the system gave one)
inline void cannot_create(Out& err, std::string_view path, const common::FileFailure& why) {
  file_line(err, {"cannot create ", path}, why, NOTHING_WRITTEN);
}
// "fictor: writing %s failed: %s; no file was written\n" (the reason where
// the system gave one)
inline void write_failed(Out& err, std::string_view path, const common::FileFailure& why) {
  file_line(err, {"writing ", path, " failed"}, why, NOTHING_WRITTEN);
}
// "fictor: out of memory\n"
inline constexpr std::string_view OUT_OF_MEMORY = "fictor: out of memory\n";

// bump decode
// "fictor: note: no %s beside the _bump: decoded without the correction, and the height is flat\n"
inline void no_correction(Out& err, std::string_view correction_path) {
  err.put("fictor: note: no ");
  err.put(correction_path);
  err.put(" beside the _bump: decoded without the correction, and the height is flat\n");
}
// "fictor: note: the _bump# is %ux%u, the _bump %ux%u: sampled bilinearly at the _bump's texels\n"
inline void correction_resampled(Out& err, std::uint32_t correction_width, std::uint32_t correction_height,
                                 std::uint32_t width, std::uint32_t height) {
  err.put("fictor: note: the _bump# is ");
  put_size(err, correction_width, correction_height);
  err.put(", the _bump ");
  put_size(err, width, height);
  err.put(": sampled bilinearly at the _bump's texels\n");
}
// "fictor: warning: %llu texels sum to a zero vector; written as straight up\n"
inline void zero_normals(Out& err, std::uint64_t count) {
  err.put("fictor: warning: ");
  err.put_uint(count);
  err.put(count == 1 ? " texel sums to a zero vector; written as straight up\n"
                     : " texels sum to a zero vector; written as straight up\n");
}
// "wrote %s, %s and %s (%ux%u)\n"
inline void wrote_three(Out& out, std::string_view a, std::string_view b, std::string_view c, std::uint32_t width,
                        std::uint32_t height) {
  out.put("wrote ");
  out.put(a);
  out.put(", ");
  out.put(b);
  out.put(" and ");
  out.put(c);
  out.put(" (");
  put_size(out, width, height);
  out.put(")\n");
}

// bump encode
// "fictor: the %s image %s is %ux%u, the normal map %ux%u: they must be the same size\n" (gloss, height)
inline void size_differs(Out& err, std::string_view role, std::string_view path, std::uint32_t width,
                         std::uint32_t height, std::uint32_t normal_width, std::uint32_t normal_height) {
  err.put("fictor: the ");
  err.put(role);
  err.put(" image ");
  err.put(path);
  err.put(" is ");
  put_size(err, width, height);
  err.put(", the normal map ");
  put_size(err, normal_width, normal_height);
  err.put(": they must be the same size\n");
}
inline constexpr std::string_view ROLE_GLOSS = "gloss";
inline constexpr std::string_view ROLE_HEIGHT = "height";
// "wrote %s and %s (%ux%u, %u levels)\n"
inline void wrote_pair(Out& out, std::string_view bump, std::string_view correction, std::uint32_t width,
                       std::uint32_t height, std::uint32_t levels) {
  out.put("wrote ");
  out.put(bump);
  out.put(" and ");
  out.put(correction);
  out.put(" (");
  put_size(out, width, height);
  out.put(", ");
  out.put_uint(levels);
  out.put(levels == 1 ? " level)\n" : " levels)\n");
}
// "textures.ltx, section [specification]:\n%s = bump_mode[use:%s], material[0.00]\n"
inline void ltx_line(Out& out, std::string_view texture, std::string_view bump) {
  out.put("textures.ltx, section [specification]:\n");
  out.put(texture);
  out.put(" = bump_mode[use:");
  out.put(bump);
  out.put("], material[0.00]\n");
}


// ---------------------------------------------------------------------------
// fictor ogf: a glTF model written as the engine's model and motion files.

inline constexpr std::string_view OGF_USAGE =
    "usage: fictor ogf IN.glb|IN.gltf OUT.ogf [--omf OUT.omf [--ref NAME]] [--game soc|cop] [--gamedata DIR]\n"
    "\n"
    "Writes a glTF 2.0 model as the engine's model file: a skinned model as an\n"
    "animated skeleton (a rigid one without animations), one mesh per primitive,\n"
    "split where the engine's limits ask; its animations, sampled at 30 frames a\n"
    "second, into the model or into a motion file. What glTF has no place for\n"
    "(IK records, motion parameters, references) comes from the extras that\n"
    "'vortig model.ogf model.glb' writes, and that Blender keeps as custom\n"
    "properties.\n"
    "\n"
    "  --omf OUT.omf   write the animations into this motion file, which the model\n"
    "                  references (after the references the glTF carries)\n"
    "  --ref NAME      the name the model references OUT.omf by (default: its path\n"
    "                  after its last 'meshes' folder, without .omf, with '\\')\n"
    "  --game soc|cop  the engine to load it: soc, the first game's (2 bone links\n"
    "                  a vertex, references in chunk 0x13); cop, the later ones'\n"
    "                  (4 links, chunk 0x18; the default)\n"
    "  --gamedata DIR  write under DIR/meshes/ (OUT.ogf and OUT.omf relative to it),\n"
    "                  each material's image as DIR/textures/NAME.dds and its normal\n"
    "                  map as NAME_bump.dds and NAME_bump#.dds, named in\n"
    "                  DIR/textures/textures.ltx\n";
inline constexpr std::string_view OGF_SUMMARY = "write a glTF model as an OGF model (and OMF motions)";

// Usage errors of its own (with usage_error).
inline constexpr std::string_view GAME_VALUE = "--game takes soc or cop, not: ";
inline constexpr std::string_view REF_WITHOUT_OMF = "--ref names the motion file of --omf, which is not given";

// Every line below starts with "fictor: " and ends with a line break.
inline void line(Out& err, std::initializer_list<std::string_view> parts) {
  err.put("fictor: ");
  for (std::string_view part : parts) err.put(part);
  err.put('\n');
}
inline std::string count_text(std::uint64_t n) { return std::to_string(n); }

// Refusals of the glTF file (status 1, no file written); `file` is its path.
// A file that cannot be read (the glTF, or a buffer beside it) is said by
// cannot_read above.
// "fictor: %s is not a glTF file that can be read: %s\n"
inline void gltf_not_read(Out& err, std::string_view file, std::string_view why) {
  line(err, {file, " is not a glTF file that can be read: ", why});
}
// "fictor: %s requires the extension %s, which is not read here (compressed or quantised meshes): export it without\n"
inline void gltf_extension_required(Out& err, std::string_view file, std::string_view extension) {
  line(err, {file, " requires the extension ", extension,
             ", which is not read here (compressed or quantised meshes): export it without"});
}
// "fictor: %s has no scene with nodes\n"
inline void gltf_no_scene(Out& err, std::string_view file) { line(err, {file, " has no scene with nodes"}); }
// "fictor: %s has no triangles in its scene\n"
inline void gltf_no_meshes(Out& err, std::string_view file) { line(err, {file, " has no triangles in its scene"}); }
// "fictor: %s has %llu bones; the engine takes 64 at most\n"
inline void gltf_too_many_bones(Out& err, std::string_view file, std::uint64_t bones) {
  line(err, {file, " has ", count_text(bones), " bones; the engine takes 64 at most"});
}
// "fictor: mesh '%s' of %s has a primitive without positions (POSITION)\n"
inline void gltf_no_positions(Out& err, std::string_view file, std::string_view mesh) {
  line(err, {"mesh '", mesh, "' of ", file, " has a primitive without positions (POSITION)"});
}
// "fictor: mesh '%s' of %s has a primitive of points or lines (mode %llu): only triangles can be written\n"
inline void gltf_not_triangles(Out& err, std::string_view file, std::string_view mesh, std::uint64_t mode) {
  line(err, {"mesh '", mesh, "' of ", file, " has a primitive of points or lines (mode ", count_text(mode),
             "): only triangles can be written"});
}
// "fictor: accessor %llu of %s cannot be read: %s\n"
inline void gltf_bad_accessor(Out& err, std::string_view file, std::uint64_t accessor, std::string_view why) {
  line(err, {"accessor ", count_text(accessor), " of ", file, " cannot be read: ", why});
}
// "fictor: accessor %llu of %s holds numbers that are not finite (NaN or infinity)\n"
inline void gltf_not_finite(Out& err, std::string_view file, std::uint64_t accessor) {
  line(err, {"accessor ", count_text(accessor), " of ", file, " holds numbers that are not finite (NaN or infinity)"});
}
// "fictor: skin '%s' of %s has node %llu as a joint, which is not in the scene\n"
inline void gltf_joint_not_in_scene(Out& err, std::string_view file, std::string_view skin, std::uint64_t node) {
  line(err, {"skin '", skin, "' of ", file, " has node ", count_text(node), " as a joint, which is not in the scene"});
}
// "fictor: mesh '%s' of %s names joint %llu, which its skin does not have\n"
inline void gltf_bad_joint(Out& err, std::string_view file, std::string_view mesh, std::uint64_t joint) {
  line(err, {"mesh '", mesh, "' of ", file, " names joint ", count_text(joint), ", which its skin does not have"});
}
// "fictor: mesh '%s' of %s has %llu vertices whose weights sum to 0\n"
inline void gltf_weights_zero(Out& err, std::string_view file, std::string_view mesh, std::uint64_t vertices) {
  line(err, {"mesh '", mesh, "' of ", file, " has ", count_text(vertices),
             vertices == 1 ? " vertex whose weights sum to 0" : " vertices whose weights sum to 0"});
}
// "fictor: two bones of %s are named '%s' (the engine takes names in lower case)\n"
inline void gltf_duplicate_bone(Out& err, std::string_view file, std::string_view bone) {
  line(err, {"two bones of ", file, " are named '", bone, "' (the engine takes names in lower case)"});
}
// "fictor: the name '%s' in %s is longer than the engine takes\n"
inline void gltf_name_too_long(Out& err, std::string_view file, std::string_view name) {
  line(err, {"the name '", name, "' in ", file, " is longer than the engine takes"});
}
// "fictor: mesh '%s' of %s has an index past its vertices: %llu\n"
inline void gltf_bad_index(Out& err, std::string_view file, std::string_view mesh, std::uint64_t index) {
  line(err, {"mesh '", mesh, "' of ", file, " has an index past its vertices: ", count_text(index)});
}
// "fictor: the bind matrix of joint '%s' of %s cannot be inverted\n"
inline void gltf_singular(Out& err, std::string_view file, std::string_view joint) {
  line(err, {"the bind matrix of joint '", joint, "' of ", file, " cannot be inverted"});
}
// "fictor: animation '%s' of %s has %llu frames at 30 a second; the engine takes 16777215 at most\n"
inline void gltf_too_many_frames(Out& err, std::string_view file, std::string_view animation, std::uint64_t frames) {
  line(err, {"animation '", animation, "' of ", file, " has ", count_text(frames),
             " frames at 30 a second; the engine takes 16777215 at most"});
}

// Where the motions go (status 1).
// "fictor: %s has animations of its own and references motion files (%s); give --omf OUT.omf for its own animations\n"
inline void both_kinds_of_motions(Out& err, std::string_view file, std::string_view refs) {
  line(err, {file, " has animations of its own and references motion files (", refs,
             "); give --omf OUT.omf for its own animations"});
}
// "fictor: --omf %s is given, but %s has no animations\n"
inline void omf_without_animations(Out& err, std::string_view omf, std::string_view file) {
  line(err, {"--omf ", omf, " is given, but ", file, " has no animations"});
}
// "fictor: the motions of %s could take up to %llu bytes, more than a motions chunk holds (4294967295); the longest, animation '%s', has %llu frames at 30 a second\n"
// (refused before a key is made: the frames come from the animations' key
// times, which may be damaged)
inline void motions_too_large(Out& err, std::string_view file, std::uint64_t bytes, std::string_view animation,
                              std::uint64_t frames) {
  line(err, {"the motions of ", file, " could take up to ", count_text(bytes),
             " bytes, more than a motions chunk holds (4294967295); the longest, animation '", animation, "', has ",
             count_text(frames), " frames at 30 a second"});
}
// "fictor: the model cannot be written so that the engine loads it: %s\n"
inline void model_refused(Out& err, std::string_view why) {
  line(err, {"the model cannot be written so that the engine loads it: ", why});
}
// Why the model cannot be written (after model_refused; the name of what
// it is about, where there is one, follows after ": ").
inline std::string_view problem_text(ogfwriter::Problem problem) {
  using P = ogfwriter::Problem;
  switch (problem) {
    case P::NO_BONES: return "it has no bones";
    case P::TOO_MANY_BONES: return "it has more than 64 bones";
    case P::NAME_NOT_LOWER_CASE: return "a name has an upper-case letter";
    case P::NAME_TOO_LONG: return "a name is longer than the engine takes";
    case P::DUPLICATE_BONE_NAME: return "two bones have one name";
    case P::ROOT_NOT_FIRST: return "bone 0 is not its one root";
    case P::UNKNOWN_PARENT: return "a bone's parent is not a bone";
    case P::IK_MISSING: return "not every bone has an IK record";
    case P::NO_MESHES: return "it has no meshes";
    case P::MESH_TOO_LARGE: return "a mesh has more than 65536 vertices or triangles";
    case P::LAYOUT_NOT_FOR_GAME: return "a mesh's vertices have a layout that the game's engine does not read";
    case P::BAD_INDICES: return "a mesh's triangles name vertices it does not have";
    case P::BAD_BONE_INDEX: return "a vertex is linked to a bone the model does not have";
    case P::EMPTY_SHADER: return "a mesh has no shader";
    case P::TOO_MANY_REFERENCES: return "it references more than 47 motion files, which the first game's engine (--game soc) does not take";
    case P::REFERENCE_WITH_COMMA: return "a motion file's name has a comma, which chunk 0x13 (--game soc) cannot hold";
    case P::MOTIONS_WITHOUT_PARAMS: return "its motions have no parameters";
    case P::TOO_MANY_PARTITIONS: return "it has more than 4 partitions";
    case P::PARTITION_BONES: return "its partitions do not name every bone once";
    case P::PARAMS_DO_NOT_MATCH: return "its motion parameters do not match its motions";
    case P::TOO_MANY_MOTIONS: return "it has more than 16382 motions";
    case P::NO_FRAMES: return "a motion has no frames";
    case P::TOO_MANY_FRAMES: return "a motion has more than 16777215 frames";
    case P::TRACKS_DO_NOT_MATCH: return "a motion does not have a key per bone and frame";
    case P::BAD_MARK: return "a motion's mark cannot be read back by the engine";
    case P::NOT_FINITE: return "a number is not finite";
    case P::MOTIONS_TOO_LARGE: return "its motions' keys could take more than a motions chunk holds (4294967295 bytes)";
  }
  return "";
}

// "fictor: the image of texture %s cannot be read: %s; no file was written\n"
inline void texture_unreadable(Out& err, std::string_view texture, std::string_view why) {
  line(err, {"the image of texture ", texture, " cannot be read: ", why, "; no file was written"});
}
// "fictor: the image of texture %s cannot be read: %s: %s; no file was written\n"
// (an image in a file of its own beside the glTF: its path, and why)
inline void texture_file_unreadable(Out& err, std::string_view texture, std::string_view path,
                                    const common::FileFailure& why) {
  file_line(err, {"the image of texture ", texture, " cannot be read: ", path}, why, NOTHING_WRITTEN);
}
// "fictor: cannot read %s: %s; no file was written\n" (an existing textures.ltx)
inline void ltx_unreadable(Out& err, std::string_view path, const common::FileFailure& why) {
  file_line(err, {"cannot read ", path}, why, NOTHING_WRITTEN);
}

// Notes and warnings (standard error; the files are written).
// "fictor: note: the skeleton has %llu roots; a new bone '%s' holds them\n"
inline void note_new_root(Out& err, std::uint64_t roots) {
  line(err, {"note: the skeleton has ", count_text(roots), " roots; a new bone 'root' holds them"});
}
// "fictor: note: %llu vertices have more than %llu bone links; the %llu largest are kept, renormalised\n"
inline void note_links_dropped(Out& err, std::uint64_t vertices, std::uint64_t kept) {
  line(err, {"note: ", count_text(vertices), vertices == 1 ? " vertex has more than " : " vertices have more than ",
             count_text(kept), " bone links; the ", count_text(kept), " largest are kept, renormalised"});
}
// "fictor: note: mesh '%s' has morph targets, which the engine has no place for; left out\n"
inline void note_morph_targets(Out& err, std::string_view mesh) {
  line(err, {"note: mesh '", mesh, "' has morph targets, which the engine has no place for; left out"});
}
// "fictor: note: mesh '%s' is split into %llu meshes (the engine takes 65536 vertices and triangles a mesh)\n"
inline void note_mesh_split(Out& err, std::string_view mesh, std::uint64_t parts) {
  line(err, {"note: mesh '", mesh, "' is split into ", count_text(parts),
             " meshes (the engine takes 65536 vertices and triangles a mesh)"});
}
// "fictor: warning: %llu vertices lie beyond 12 units from the origin, which the engine's compact skinned vertices cannot hold\n"
inline void warning_positions_beyond(Out& err, std::uint64_t vertices) {
  line(err, {"warning: ", count_text(vertices), vertices == 1 ? " vertex lies" : " vertices lie",
             " beyond 12 units from the origin, which the engine's compact skinned vertices cannot hold"});
}
// "fictor: warning: %llu vertices have texture coordinates beyond 16, which the engine's compact skinned vertices cannot hold\n"
inline void warning_uvs_beyond(Out& err, std::uint64_t vertices) {
  line(err, {"warning: ", count_text(vertices), vertices == 1 ? " vertex has" : " vertices have",
             " texture coordinates beyond 16, which the engine's compact skinned vertices cannot hold"});
}
// "fictor: note: mesh '%s' has no normals; made from its triangles\n"
inline void note_normals_made(Out& err, std::string_view mesh) {
  line(err, {"note: mesh '", mesh, "' has no normals; made from its triangles"});
}
// "fictor: note: animation '%s' scales bones, which the engine cannot; its scale is left out\n"
inline void note_scale_ignored(Out& err, std::string_view animation) {
  line(err, {"note: animation '", animation, "' scales bones, which the engine cannot; its scale is left out"});
}
// "fictor: note: %s has no skin; one bone 'root' holds every mesh\n"
inline void note_no_skin(Out& err, std::string_view file) {
  line(err, {"note: ", file, " has no skin; one bone 'root' holds every mesh"});
}
// "fictor: note: %s has no skin: its %llu animations move no bone; left out\n"
inline void note_animations_left_out(Out& err, std::string_view file, std::uint64_t animations) {
  line(err, {"note: ", file, " has no skin: its ", count_text(animations),
             animations == 1 ? " animation moves no bone; left out" : " animations move no bone; left out"});
}
// "fictor: note: a mark of motion '%s' has its last interval twice (%llu intervals): the engine misreads a count whose low byte is 10 or 13\n"
inline void note_mark_padded(Out& err, std::string_view motion, std::uint64_t intervals) {
  line(err, {"note: a mark of motion '", motion, "' has its last interval twice (", count_text(intervals),
             " intervals): the engine misreads a count whose low byte is 10 or 13"});
}

// Results (standard output).
// "wrote %s (%u meshes, %u bones, %u motions)\n"
inline void wrote_model(Out& out, std::string_view path, std::uint64_t meshes, std::uint64_t bones,
                        std::uint64_t motions) {
  out.put("wrote ");
  out.put(path);
  out.put(" (");
  out.put_uint(meshes);
  out.put(meshes == 1 ? " mesh, " : " meshes, ");
  out.put_uint(bones);
  out.put(bones == 1 ? " bone, " : " bones, ");
  out.put_uint(motions);
  out.put(motions == 1 ? " motion)\n" : " motions)\n");
}
// "wrote %s (%u motions), referenced as %s\n"
inline void wrote_motions(Out& out, std::string_view path, std::uint64_t motions, std::string_view reference) {
  out.put("wrote ");
  out.put(path);
  out.put(" (");
  out.put_uint(motions);
  out.put(motions == 1 ? " motion), referenced as " : " motions), referenced as ");
  out.put(reference);
  out.put('\n');
}
// "wrote %s\n"
inline void wrote_file(Out& out, std::string_view path) {
  out.put("wrote ");
  out.put(path);
  out.put('\n');
}

// ---------------------------------------------------------------------------
// fictor archive: the game's archives listed, extracted, verified and
// packed (archive/). Every line of a failure, warning or note starts with
// "fictor: " and names the archive (and the entry).

// The parts one after the other.
inline std::string join(std::initializer_list<std::string_view> parts) { return gamedata::text::joined_text(parts); }

inline constexpr std::string_view ARCHIVE_LIST_USAGE =
    "usage: fictor archive list ARCHIVE... [--json]\n"
    "\n"
    "Lists the archives (.db*, .xdb*): for each its layout, the key of its file\n"
    "table and its header's fields, then a line per entry: its size, the bytes it\n"
    "takes in the archive, its CRC-32 and its name (folders marked).\n"
    "\n"
    "  --json   one JSON document: an object per archive, {path, layout, key,\n"
    "           header: {...}, entries: [{name, size, stored, crc, folder, offset}]}\n"
    "\n"
    "Exit status: 0 when every archive was read, 1 when one was not.\n";
inline constexpr std::string_view ARCHIVE_LIST_SUMMARY = "list what archives (.db*, .xdb*) hold";

inline constexpr std::string_view ARCHIVE_EXTRACT_USAGE =
    "usage: fictor archive extract ARCHIVE... OUT [--include GLOB]... [-j N] [--force]\n"
    "\n"
    "Writes the files of the archives under OUT, names from cp1251 to UTF-8, '\\'\n"
    "as '/'. Several archives are taken in the order given, a later one's copy of\n"
    "a file winning. Every CRC is checked: an entry whose bytes do not match is\n"
    "not written. A file already in OUT with the same size and CRC is left alone;\n"
    "one that differs is kept unless --force. A name that would reach outside OUT,\n"
    "or that Windows cannot hold, is refused.\n"
    "\n"
    "  --include GLOB   only the files whose paths match, e.g. 'meshes/**/*.ogf'\n"
    "                   (any number; * within a folder name, ** across folders, any case)\n"
    "  -j N             N files at once (default: the number of cores)\n"
    "  --force          replace files in OUT that differ\n"
    "\n"
    "Exit status: 0 when every file was written (or was there already), 1 when one\n"
    "was not, 2 for a usage error, 130 or 143 when stopped by SIGINT or SIGTERM.\n";
inline constexpr std::string_view ARCHIVE_EXTRACT_SUMMARY = "write the files of archives into a folder";

inline constexpr std::string_view ARCHIVE_VERIFY_USAGE =
    "usage: fictor archive verify ARCHIVE...\n"
    "\n"
    "Reads every file of the archives and checks its size and CRC-32 (which the\n"
    "engine never does), saying what is wrong where.\n"
    "\n"
    "Exit status: 0 when every file is whole, 1 when one is not or an archive\n"
    "cannot be read.\n";
inline constexpr std::string_view ARCHIVE_VERIFY_SUMMARY = "check every file of archives against its CRC";

inline constexpr std::string_view ARCHIVE_PACK_USAGE =
    "usage: fictor archive pack FOLDER OUT [--game soc|cop] [--split SIZE] [--entry-point TEXT] [-j N]\n"
    "\n"
    "Packs FOLDER (a mod's gamedata folder) into an archive the engine loads. OUT\n"
    "must end in .db* or .xdb*. Names are lower-cased and must be cp1251 names\n"
    "below 256 bytes once mounted. Files are compressed with LZO1X, but those it\n"
    "shrinks by 16 bytes or fewer and those the engine streams (level.geom,\n"
    "level.geomx, *.ogm) are stored; identical files share one body. The same\n"
    "folder gives the same bytes on every run.\n"
    "\n"
    "  --game cop          for Clear Sky and Call of Pripyat (the default): a\n"
    "                      [header] with auto_load = true and the entry point\n"
    "  --game soc          for Shadow of Chernobyl: no header, the file table\n"
    "                      encrypted with the world-wide key\n"
    "  --split SIZE        volumes below SIZE bytes (K, M, G: 1024, 1024^2, 1024^3;\n"
    "                      default 1900M; a larger file gets a volume of its own):\n"
    "                      several are named OUT with the digits of its extension\n"
    "                      replaced by 0, 1, ...\n"
    "  --entry-point TEXT  where the files mount (cop only; default $fs_root$\\gamedata\\)\n"
    "  -j N                N files at once (default: the number of cores)\n"
    "\n"
    "Exit status: 0 when every volume was written, 1 when none was (nothing is\n"
    "left behind), 2 for a usage error, 130 or 143 when stopped by SIGINT or SIGTERM.\n";
inline constexpr std::string_view ARCHIVE_PACK_SUMMARY = "pack a folder into an archive the engine loads";

// Usage errors of fictor archive (with usage_error; the value follows).
inline constexpr std::string_view ARCHIVE_JOBS_OUT_OF_RANGE = "-j takes a number of files from 1 to 1024: ";
inline constexpr std::string_view ARCHIVE_GAME_VALUE = "--game takes soc or cop, not: ";
inline constexpr std::string_view ARCHIVE_SPLIT_VALUE =
    "--split takes a size in bytes from 1 to 4G, with K, M or G for 1024, 1024^2, 1024^3: ";
inline constexpr std::string_view ARCHIVE_ENTRY_POINT_WITH_SOC =
    "--entry-point is for --game cop: the first game's archives have no header";
inline constexpr std::string_view ARCHIVE_ENTRY_POINT_VALUE =
    "--entry-point takes gamedata or $alias$\\folder\\ (cp1251 text), not: ";
inline constexpr std::string_view ARCHIVE_SOC_XDB =
    "--game soc cannot write to a path with .xdb in it: the first game reads such an archive's table as plain: ";
inline constexpr std::string_view ARCHIVE_OUT_NOT_ARCHIVE =
    "OUT must end in .db* or .xdb*, the names the engine takes for archives: ";

// An archive that cannot be read: "fictor: %s: %s\n".
inline void archive_refused(Out& err, std::string_view archive, std::string_view why) {
  line(err, {archive, ": ", why});
}
// Why an archive's table cannot be read (gamedata::text::archive_problem_text
// says it for fictor gamedata too).
using gamedata::text::archive_problem_text;
// "fictor: %s: no known layout reads its file table (%zu chunks, no chunk 666, a compressed table of %llu bytes); tried:\n"
// then "fictor:   %s layout, %s key: %s\n" per way tried.
inline void unknown_layout(Out& err, std::string_view archive, std::size_t chunks, bool compressed,
                           std::uint64_t table_bytes) {
  line(err, {archive, ": no known layout reads its file table (", count_text(chunks), chunks == 1 ? " chunk" : " chunks",
             ", no chunk 666, ", compressed ? "a compressed" : "an uncompressed", " table of ", count_text(table_bytes),
             " bytes); tried:"});
}
inline void layout_tried(Out& err, std::string_view layout, std::string_view key, std::string_view why) {
  line(err, {"  ", layout, " layout, ", key, " key: ", why});
}

// Warnings and notes about an archive (standard error; it is read).
inline void archive_note(Out& err, std::string_view archive, const archive::ArchiveNote& note) {
  using W = archive::ArchiveWarning;
  switch (note.warning) {
    case W::TABLE_OVERSHOOT:
      line(err, {"warning: ", archive, ": the last match of its file table runs ", count_text(note.value),
                 " bytes past the size it declares; they are dropped"});
      return;
    case W::TABLE_UNUSED_BYTES:
      line(err, {"warning: ", archive, ": its file table's stream has ", count_text(note.value),
                 " bytes after its end; they are ignored"});
      return;
    case W::HEADER_NO_SECTION:
      line(err, {"warning: ", archive, ": its header (chunk 666) has no [header] section, without which the engine stops"});
      return;
    case W::HEADER_NO_AUTO_LOAD:
      line(err, {"warning: ", archive, ": its [header] has no auto_load, without which the engine stops"});
      return;
    case W::HEADER_NO_ENTRY_POINT:
      line(err, {"warning: ", archive, ": its [header] has no entry_point, without which the engine stops"});
      return;
    case W::HEADER_BAD_ENTRY_POINT:
      line(err, {"warning: ", archive, ": its entry_point '", note.text,
                 "' is neither gamedata nor $alias$\\folder\\, which the engine cannot take"});
      return;
    case W::AUTO_LOAD_OFF:
      line(err, {"note: ", archive,
                 ": auto_load is false: the engine keeps it closed until a multiplayer map asks for it"});
      return;
  }
}

// An entry that cannot be read: "fictor: %s: %s: %s\n" (archive, entry, why).
using gamedata::text::body_problem_text;
inline void entry_failed(Out& err, std::string_view archive, std::string_view entry, std::string_view why,
                         bool not_written) {
  line(err, {archive, ": ", entry, ": ", why, not_written ? "; not written" : ""});
}
// Why a name is not written (extract).
inline std::string_view name_refusal_text(archive::NameRefusal refusal) {
  using R = archive::NameRefusal;
  switch (refusal) {
    case R::NONE: return "";
    case R::NUL_CHARACTER: return "its name holds a NUL";
    case R::CONTROL_CHARACTER: return "its name holds a control character";
    case R::LEADING_SEPARATOR: return "its name starts with a separator: it would be written outside OUT";
    case R::DRIVE: return "its name holds a drive letter or ':': it would be written outside OUT";
    case R::PARENT: return "its name has a '..' part: it would be written outside OUT";
    case R::EMPTY_PART: return "its name has an empty part";
    case R::WINDOWS_CHARACTER: return "its name holds one of <>\"|?*, which Windows cannot hold";
    case R::TRAILING_DOT_OR_BLANK: return "a part of its name ends in a dot or a blank, which Windows cannot hold";
    case R::DEVICE_NAME: return "a part of its name is a device name of Windows (CON, NUL, AUX, COM1, ...)";
  }
  return "";
}
inline constexpr std::string_view NAME_NOT_IN_CODE_PAGE = "its name cannot be written in this system's code page";
inline constexpr std::string_view NAME_REFUSED = "refused: ";

// list: "%s: %s layout, %s, %zu entries (%zu files, %zu folders)\n"
inline void archive_heading(Out& out, std::string_view archive, std::string_view layout, archive::TableKey key,
                            std::size_t files, std::size_t folders) {
  out.put(archive);
  out.put(": ");
  out.put(layout);
  out.put(" layout, ");
  if (key == archive::TableKey::NONE) {
    out.put("table not encrypted, ");
  } else {
    out.put("table encrypted with the ");
    out.put(archive::key_name(key));
    out.put(" key, ");
  }
  out.put_uint(files + folders);
  out.put(files + folders == 1 ? " entry (" : " entries (");
  out.put_uint(files);
  out.put(files == 1 ? " file, " : " files, ");
  out.put_uint(folders);
  out.put(folders == 1 ? " folder)\n" : " folders)\n");
}
// "  [header] %s = %s\n"
inline void header_field(Out& out, std::string_view key, std::string_view value) {
  out.put("  [header] ");
  out.put(key);
  out.put(" = ");
  out.put(value);
  out.put('\n');
}
inline constexpr std::string_view ENTRY_COLUMNS = "        SIZE       STORED      CRC  NAME\n";
// "%12llu %12llu %08x  %s\n"; a folder "      folder            -        -  %s\n"; no CRC "       -".
inline void entry_row(Out& out, const archive::Entry& entry, std::string_view name) {
  auto right = [&](std::string_view text, std::size_t width) {
    for (std::size_t n = text.size(); n < width; ++n) out.put(' ');
    out.put(text);
  };
  if (entry.folder()) {
    right("folder", 12);
    out.put(' ');
    right("-", 12);
    out.put(' ');
    right("-", 8);
  } else {
    right(std::to_string(entry.size_real), 12);
    out.put(' ');
    right(std::to_string(entry.size_stored), 12);
    out.put(' ');
    if (entry.has_crc) {
      static constexpr char DIGITS[] = "0123456789abcdef";
      for (int d = 0; d < 8; ++d) out.put(DIGITS[(entry.crc >> (28 - 4 * d)) & 15]);
    } else {
      right("-", 8);
    }
  }
  out.put("  ");
  out.put(name);
  out.put('\n');
}

// extract
// "fictor: note: %s (%s) and %s (%s) differ only in case: the later is written\n"
inline void case_clash(Out& err, std::string_view earlier, std::string_view earlier_archive, std::string_view later,
                       std::string_view later_archive) {
  line(err, {"note: ", earlier, " (", earlier_archive, ") and ", later, " (", later_archive,
             ") differ only in case: the later is written"});
}
// "fictor: %s differs from %s in %s; kept (--force replaces it)\n"
inline void existing_kept(Out& err, std::string_view path, std::string_view entry, std::string_view archive) {
  line(err, {path, " differs from ", entry, " in ", archive, "; kept (--force replaces it)"});
}
// "fictor: cannot create the folder %s: %s\n" (the reason where the system gave one)
inline void cannot_create_folder(Out& err, std::string_view path, const common::FileFailure& why) {
  file_line(err, {"cannot create the folder ", path}, why);
}
// "[%llu/%llu] %s" (the status line)
inline std::string extract_status(std::uint64_t done, std::uint64_t total, std::string_view name) {
  return join({"[", std::to_string(done), "/", std::to_string(total), "] ", name});
}
// "extracted %llu files (%llu bytes) and %llu folders from %llu archives into %s\n"
inline void extracted(Out& out, std::uint64_t files, std::uint64_t bytes, std::uint64_t folders,
                      std::uint64_t archives, std::string_view into) {
  out.put("extracted ");
  out.put_uint(files);
  out.put(files == 1 ? " file (" : " files (");
  out.put_uint(bytes);
  out.put(bytes == 1 ? " byte) and " : " bytes) and ");
  out.put_uint(folders);
  out.put(folders == 1 ? " folder from " : " folders from ");
  out.put_uint(archives);
  out.put(archives == 1 ? " archive into " : " archives into ");
  out.put(into);
  out.put('\n');
}
// "%llu files already in %s with the same size and CRC, left alone\n"
inline void already_there(Out& out, std::uint64_t files, std::string_view into) {
  out.put_uint(files);
  out.put(files == 1 ? " file already in " : " files already in ");
  out.put(into);
  out.put(" with the same size and CRC, left alone\n");
}
// "%llu files of an earlier archive replaced by a later one's copy\n"
inline void replaced_by_later(Out& out, std::uint64_t files) {
  out.put_uint(files);
  out.put(files == 1 ? " file of an earlier archive replaced by a later one's copy\n"
                     : " files of an earlier archive replaced by a later one's copy\n");
}
// "%llu entries not written (said above)\n"
inline void not_written(Out& out, std::uint64_t entries) {
  out.put_uint(entries);
  out.put(entries == 1 ? " entry not written (said above)\n" : " entries not written (said above)\n");
}

// verify: "%s: %llu files verified, every size and CRC right\n" or
// "%s: %llu of %llu files damaged\n"
inline void verified(Out& out, std::string_view archive, std::uint64_t files, std::uint64_t damaged) {
  out.put(archive);
  out.put(": ");
  if (damaged == 0) {
    out.put_uint(files);
    out.put(files == 1 ? " file verified, its size and CRC right\n" : " files verified, every size and CRC right\n");
    return;
  }
  out.put_uint(damaged);
  out.put(" of ");
  out.put_uint(files);
  out.put(files == 1 ? " file damaged\n" : " files damaged\n");
}

// pack: what keeps a folder from being packed, a line each ("fictor: %s\n");
// a file's path is FOLDER's joined with its own below it.
inline std::string pack_problem_text(const archive::PackProblem& p, std::string_view folder) {
  using E = archive::PackError;
  const std::string below = join({folder, "/", p.path});
  const std::string why = gamedata::text::file_failure_text(p.file);
  const auto with_why = [&](std::string text) { return p.file ? join({text, ": ", why}) : text; };
  switch (p.error) {
    case E::NONE: return "";
    case E::FOLDER_UNREADABLE: return with_why(join({"cannot read ", p.path}));
    case E::FOLDER_EMPTY: return join({p.path, " holds no file and no folder"});
    case E::NAME_NOT_CP1251: return join({p.path, ": its name has a character that the archives' code page (cp1251) lacks"});
    case E::NAME_CLASH: return join({p.path, " and ", p.other, " become one name in lower case"});
    case E::PATH_TOO_LONG: return join({p.path, ": mounted, its path would take ", std::to_string(p.value), " bytes; the engine takes 255 at most"});
    case E::FILE_TOO_LARGE: return join({p.path, ": ", std::to_string(p.value), " bytes, too large for a volume (below 4 GiB)"});
    case E::READ_FAILED: return p.file ? join({"cannot read ", below, ": ", why}) : join({below, " changed while it was packed"});
    case E::CANNOT_CREATE: return with_why(join({"cannot create ", p.path}));
    case E::WRITE_FAILED: return with_why(join({"writing ", p.path, " failed"}));
    case E::STOPPED: return "stopped";
  }
  return "";
}
inline constexpr std::string_view NOTHING_PACKED = "fictor: nothing was written\n";
// "[%llu/%llu files, %llu MiB] %s" (the status line)
inline std::string pack_status(std::uint64_t done, std::uint64_t total, std::uint64_t mib_done, std::uint64_t mib_total,
                               std::string_view name) {
  return join({"[", std::to_string(done), "/", std::to_string(total), " files, ", std::to_string(mib_done), "/",
               std::to_string(mib_total), " MiB] ", name});
}
// "wrote %s (%llu files, %llu folders, %llu bytes)\n"
inline void wrote_volume(Out& out, std::string_view path, std::uint64_t files, std::uint64_t folders,
                         std::uint64_t bytes) {
  out.put("wrote ");
  out.put(path);
  out.put(" (");
  out.put_uint(files);
  out.put(files == 1 ? " file, " : " files, ");
  out.put_uint(folders);
  out.put(folders == 1 ? " folder, " : " folders, ");
  out.put_uint(bytes);
  out.put(" bytes)\n");
}
// "packed %llu files (%llu bytes; %llu compressed, %llu sharing a body) into %llu bytes\n"
inline void packed(Out& out, std::uint64_t files, std::uint64_t bytes_in, std::uint64_t compressed,
                   std::uint64_t shared, std::uint64_t bytes_out) {
  out.put("packed ");
  out.put_uint(files);
  out.put(files == 1 ? " file (" : " files (");
  out.put_uint(bytes_in);
  out.put(" bytes; ");
  out.put_uint(compressed);
  out.put(" compressed, ");
  out.put_uint(shared);
  out.put(" sharing a body) into ");
  out.put_uint(bytes_out);
  out.put(" bytes\n");
}


// fictor level: its usage, its usage error and what it prints. The words of
// the level's own diagnostics are level/level_texts.h's.

inline constexpr std::string_view LEVEL_USAGE =
    "usage: fictor level LEVEL OUT.glb|OUT.gltf [--lods] [--cform] [--details] [--keep-going]\n"
    "\n"
    "Converts a compiled level (the folder LEVEL holding level, level.geom and\n"
    "level.geomx, version 14 as the three games write it) into one glTF scene: a\n"
    "node per sector with its visuals, every surface at full detail as the game\n"
    "draws it (meshes shared where visuals draw the same triangles, trees as nodes\n"
    "with their matrices), one material per shader, the sun and the lights, the\n"
    "portals and the glows. OUT.gltf gets OUT.bin beside it.\n"
    "\n"
    "  --lods         the LOD billboards too, as quads under a node 'lods'\n"
    "  --cform        the collision mesh of level.cform under a node 'cform', a\n"
    "                 primitive per game material and sector\n"
    "  --details      the detail models of level.details under a node 'details',\n"
    "                 with the slot grid in its extras (the game scatters the\n"
    "                 instances itself when it runs)\n"
    "  --keep-going   write what can be written when the level has errors (the\n"
    "                 status is still 1); without it nothing is written\n";
inline constexpr std::string_view LEVEL_SUMMARY = "convert a compiled level into a glTF scene";
inline constexpr std::string_view LEVEL_OUT_NOT_GLTF = "OUT must end in .glb or .gltf: ";

// "fictor: %s is not a folder\n"
inline void level_not_a_folder(Out& err, std::string_view path) { line(err, {path, " is not a folder"}); }
// "fictor: %s: %s\n" for an error, "fictor: warning: %s: %s\n" for a
// warning: the file's path in the level folder, then the message.
inline void level_diagnostic(Out& err, bool warning, std::string_view file, std::string_view message) {
  line(err, {warning ? "warning: " : "", file, ": ", message});
}
// "fictor: note: %s has no level.details; the scene has no details\n"
inline void level_no_details(Out& err, std::string_view folder) {
  line(err, {"note: ", folder, " has no level.details; the scene has no details"});
}
// "fictor: nothing written: the level has errors (--keep-going writes the rest)\n"
inline constexpr std::string_view LEVEL_NOT_WRITTEN =
    "fictor: nothing written: the level has errors (--keep-going writes the rest)\n";
// "fictor: written without what the errors above name\n"
inline constexpr std::string_view LEVEL_WRITTEN_WITH_ERRORS = "fictor: written without what the errors above name\n";
// "fictor: %s was replaced before the failure\n"
inline void level_replaced_before_failure(Out& err, std::string_view path) {
  line(err, {path, " was replaced before the failure"});
}
// "wrote %s (%u nodes, %u meshes, %u materials)\n"
inline void wrote_level(Out& out, std::string_view path, std::uint64_t nodes, std::uint64_t meshes,
                        std::uint64_t materials) {
  out.put("wrote ");
  out.put(path);
  out.put(" (");
  out.put_uint(nodes);
  out.put(nodes == 1 ? " node, " : " nodes, ");
  out.put_uint(meshes);
  out.put(meshes == 1 ? " mesh, " : " meshes, ");
  out.put_uint(materials);
  out.put(materials == 1 ? " material)\n" : " materials)\n");
}

}  // namespace fictor::text
