#pragma once
// A conversion that takes the whole model before it writes anything: it
// gathers the records as the walk hands them on (a ModelSink), and writes
// its files when the walk is over. The tools offer it for the destinations
// it takes (the glTF export, for .glb and .gltf); every other destination
// goes to the tool's own writer.

#include <functional>
#include <memory>
#include <span>

#include "common/buffered_writer.h"
#include "ogf/model_sink.h"

namespace ogf {

class ModelExporter : public ModelSink {
 public:
  // Creates the destination, so that one that cannot be written is known
  // before the source is read. False when it cannot be created.
  virtual bool open_destination() = 0;
  // After a whole walk: writes every file and prints one line per thing
  // written or not found. False when a file could not be written; then no
  // file that the export created remains.
  virtual bool finish(common::BufferedWriter& console) = 0;
  // Gives the export up: no file that it created remains. Also what
  // happens to an export that is destroyed unfinished.
  virtual void discard() = 0;
};

// What an export is asked to do: the source model's path (its folder is
// where referenced motion files and textures are looked for), the
// destination, and the motion files named after it on the command line.
struct ExportRequest {
  const char* source_path = nullptr;
  const char* dest_path = nullptr;
  std::span<const char* const> motion_files;
};

// Makes the export for a destination it takes, or null for any other.
using ModelExporterFactory = std::function<std::unique_ptr<ModelExporter>(const ExportRequest&)>;

}  // namespace ogf
