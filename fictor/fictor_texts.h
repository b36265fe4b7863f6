#pragma once
// Every console text of fictor, the bump map (and later game data and
// model) tool. Results go to standard output, errors, warnings and notes
// to standard error, each beside the printf format whose bytes it gives.
// A usage error is said on standard error with the hint to --help.

#include <cstdint>
#include <string_view>

#include "common/buffered_writer.h"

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
    "usage: fictor gamedata GAMEDATA OUT [-j N] [--format gltf|glb] [--only models|textures]\n"
    "                       [--include GLOB]... [--force] [--quiet]\n"
    "\n"
    "Converts a whole game folder: every GAMEDATA/meshes/**/*.ogf to OUT/meshes/...gltf\n"
    "(or .glb) with the motions, textures and normal maps it names, every\n"
    "GAMEDATA/textures/**/*.dds to OUT/textures/...png, and every bump texture to\n"
    "the normal map, gloss and height of 'fictor bump decode'. A later run converts\n"
    "only what changed (OUT/conversion-record.json); failures and warnings are listed\n"
    "in OUT/conversion-log.txt.\n"
    "\n"
    "  -j N              N files at once (default: the number of cores)\n"
    "  --format gltf     a .gltf and .bin per model, the images shared under OUT/textures (default)\n"
    "  --format glb      one .glb per model, its images inside\n"
    "  --only models     convert the models only (and the images they refer to)\n"
    "  --only textures   convert the textures only\n"
    "  --include GLOB    only the paths below GAMEDATA that match, e.g. 'meshes/dynamics/weapons/**'\n"
    "                    (any number; * within a folder name, ** across folders, any case)\n"
    "  --force           convert everything again\n"
    "  --quiet           print the failures only\n"
    "\n"
    "Exit status: 0 when every file was converted, 1 when some failed (the others\n"
    "were converted), 2 for a usage error or an OUT that cannot be created, 130 or\n"
    "143 when stopped by SIGINT or SIGTERM.\n";
inline constexpr std::string_view GAMEDATA_SUMMARY = "convert a whole game folder to glTF and PNG";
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
// "fictor: %s holds no colour channels to decode\n"
inline void no_colour(Out& err, std::string_view path) {
  err.put("fictor: ");
  err.put(path);
  err.put(" holds no colour channels to decode\n");
}
// "fictor: cannot create %s; no file was written\n"
inline void cannot_create(Out& err, std::string_view path) {
  err.put("fictor: cannot create ");
  err.put(path);
  err.put("; no file was written\n");
}
// "fictor: writing %s failed; no file was written\n"
inline void write_failed(Out& err, std::string_view path) {
  err.put("fictor: writing ");
  err.put(path);
  err.put(" failed; no file was written\n");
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

}  // namespace fictor::text
