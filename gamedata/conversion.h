#pragma once
// A whole game folder converted at once ("fictor gamedata GAMEDATA OUT"):
// every model under meshes/ to glTF with the motions and textures it
// names, as the model tools' glTF export writes it, every texture under
// textures/ to PNG, and every bump texture to the normal map, gloss and
// height that "fictor bump decode" writes. The folder is listed once; the
// work is a queue of jobs (a model, a texture, a bump pair) taken by N
// threads; each output depends on its inputs alone, so the files are the
// same for any N. A record in OUT of what each output was made from lets a
// later run do only what changed (conversion_record.h).
//
// Console: failures as they come ("path: reason", standard error), a status
// line on a terminal (standard error), and a summary at the end (standard
// output); with quiet, the failures only. OUT/conversion-log.txt holds the
// failures and every output's warnings, sorted by path.

#include <filesystem>
#include <string>
#include <vector>

#include "common/buffered_writer.h"

namespace gamedata {

enum class OutputFormat { GLTF, GLB };
enum class Only { EVERYTHING, MODELS, TEXTURES };

struct Options {
  std::filesystem::path gamedata;
  std::filesystem::path out;
  unsigned jobs = 1;
  OutputFormat format = OutputFormat::GLTF;
  Only only = Only::EVERYTHING;
  std::vector<std::string> includes;  // globs (include_patterns.h); none: everything
  bool force = false;
  bool quiet = false;
};

// Exit statuses.
inline constexpr int EXIT_CONVERTED = 0;    // every file converted (or up to date)
inline constexpr int EXIT_SOME_FAILED = 1;  // some file failed; every other one was converted
inline constexpr int EXIT_NOT_STARTED = 2;  // GAMEDATA is not a folder, or OUT cannot be made
// Interrupted: 128 + the signal's number (130 for SIGINT, 143 for SIGTERM).

int convert_game_folder(const Options& options, common::BufferedWriter& out, common::BufferedWriter& err);

// The generator named in every glTF file: the model tool whose export the
// files are, byte for byte.
inline constexpr const char* GENERATOR = "vortig";

}  // namespace gamedata
