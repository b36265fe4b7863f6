#pragma once
// The jobs of a game folder conversion and what they share: a model's
// conversion to glTF, and the image outputs (a texture's PNG, a bump
// pair's normal map, gloss, height and specular images), each of which is
// made once, by whichever job needs it first, however many models refer to
// it (ImageOutputs). Each job says what it wrote, with the record of what
// it was made from, and why anything failed.

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gamedata/conversion.h"
#include "gamedata/conversion_record.h"
#include "gamedata/game_index.h"
#include "gamedata/gamedata_texts.h"
#include "gamedata/index_finder.h"
#include "gamedata/interruption.h"
#include "assets/image_cache.h"
#include "gltfwriter/export_notes.h"

namespace gamedata {

// One image output: where it goes in OUT and what it is made of.
struct ImageSpec {
  std::string key;  // relative to OUT
  OutputKind kind = OutputKind::TEXTURE;
  std::string source;      // the texture, or the pair's _bump, relative to the game folder
  std::string correction;  // the pair's _bump#, or ""
};

// "textures/a/b.dds" gives "textures/a/b.png".
std::string texture_output_of(std::string_view texture_source);
// "textures/a/b_bump.dds" gives "textures/a/b_bump_normal.png" (and
// _gloss, _height, _specular).
std::string bump_output_of(std::string_view bump_source, OutputKind kind);
// "meshes/a/b.ogf" gives "meshes/a/b" (any case of ".ogf").
std::string model_stem_of(std::string_view model_source);
// The _bump# beside a _bump, as the record asks for it again.
Lookup correction_lookup_of(const GameIndex& game, std::string_view bump_source);

// A relative URI from a folder of OUT to a file of OUT, each component
// percent-encoded ("../../textures/a%20b.png").
std::string relative_uri(std::string_view from_folder, std::string_view to_file);

// The warnings among what the glTF export says of a model: each note but
// those of animations written, as its console line says it without
// "glTF: " (a line break in a name, as the log has one line per warning,
// as a blank).
std::vector<std::string> warnings_of_export(const gltfwriter::ExportNotes& notes);

struct FailureReport {
  std::string path;  // relative to the game folder
  text::Failure failure = text::Failure::UNREADABLE;
  std::string detail;
  common::FileFailure file;  // why a file could not be read or written
  bool operator==(const FailureReport&) const = default;
};

struct JobResult {
  std::vector<FailureReport> failures;
  std::vector<std::pair<std::string, OutputRecord>> written;  // output key, its record
  bool interrupted = false;
  // A model job: the model was read and the files it names were looked
  // up (`read`: those found and read, relative to the game folder),
  // whether or not its outputs were then written.
  bool model_read = false;
  std::vector<std::string> read;
};

// The names of the outputs, as taken: where the file system of OUT does
// not tell case apart, two names that differ only in case are one file,
// and only the first may be written.
class OutputClaims {
 public:
  explicit OutputClaims(bool case_insensitive) : case_insensitive_(case_insensitive) {}
  // "" when `key` may be written; else the output that holds its name.
  std::string claim(const std::string& key);

 private:
  const bool case_insensitive_;
  std::mutex mutex_;
  std::map<std::string, std::string> by_folded_name_;
};

class ImageOutputs;

struct RunContext {
  const GameIndex& game;
  std::filesystem::path out;
  OutputFormat format;
  assets::ImageCache& cache;
  SharedDescriptions& descriptions;
  OutputClaims& claims;
  ImageOutputs& images;
  const InterruptionWatch& watch;
};

class ImageOutputs {
 public:
  // An output that was up to date at the start: it is not made again.
  void mark_fresh(const std::string& key);
  // Makes the output unless it is up to date or made already, and waits
  // while another job makes it; true when its file is in place. What this
  // call made, and why it failed, go to `result`.
  bool ensure(const ImageSpec& spec, RunContext& run, JobResult& result);

 private:
  enum class State { FRESH, MAKING, MADE, FAILED };
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, State> states_;
};

struct Job {
  enum class Kind { MODEL, IMAGES };
  Kind kind = Kind::MODEL;
  std::string source;             // relative to the game folder
  std::string output;             // a model's main output
  std::string buffer;             // a .gltf's .bin
  std::vector<ImageSpec> images;  // an IMAGES job's outputs
  std::optional<FailureReport> failure;  // found while planning (a name clash): the job only says it
};

JobResult run_job(const Job& job, RunContext& run);

}  // namespace gamedata
