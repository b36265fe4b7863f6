#pragma once
// The record a game folder conversion keeps in OUT (conversion-record.json)
// of what each output was made from: the options that shape it, every file
// it read (path, size, modification time), every question it asked of the
// game folder with the answer it got (found or not), the files it wrote
// (with their size and time once written), the images it refers to, and
// its warnings. A later run does an output again when any of that would
// now be different; otherwise it leaves it, and takes its warnings from
// here.
//
// The file is JSON (nlohmann::json). Names are stored with every byte
// outside printable ASCII, and "%", as %XX, so that a name that is not
// UTF-8 comes back byte for byte.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/file_open.h"
#include "gamedata/game_index.h"
#include "gamedata/index_finder.h"

namespace gamedata {

enum class OutputKind : std::uint8_t { MODEL, TEXTURE, BUMP_NORMAL, BUMP_GLOSS, BUMP_HEIGHT, BUMP_SPECULAR };

struct OutputRecord {
  OutputKind kind = OutputKind::MODEL;
  std::string source;      // relative to the game folder
  std::string correction;  // a bump output's _bump#, or ""
  std::string format;      // a model's: "gltf" or "glb"
  std::vector<std::pair<std::string, FileFacts>> files;  // written, relative to OUT; the main file first
  std::vector<std::pair<std::string, FileFacts>> read;   // relative to the game folder
  std::vector<Lookup> lookups;
  std::vector<std::string> images;    // the image outputs a .gltf refers to
  std::vector<std::string> warnings;  // "reason" texts, without the path
  std::uint32_t animations = 0;
};

class ConversionRecord {
 public:
  static constexpr const char* FILE_NAME = "conversion-record.json";

  enum class Loaded { ABSENT, READ, UNREADABLE, DAMAGED };
  // Reads the record; one that cannot be read (`why` says why) or is
  // damaged gives an empty record.
  Loaded load(const std::filesystem::path& file, common::FileFailure* why);
  // The file's bytes.
  std::string text() const;
  bool parse(const std::string& text);

  // Keyed by the output's main file, relative to OUT.
  std::map<std::string, OutputRecord> outputs;
};

const char* output_kind_name(OutputKind kind);

}  // namespace gamedata
