#pragma once
// One conversion of a model to one destination: the .x file, the POV-Ray
// scene, the glTF export. Each tool has one table of {destination
// extension, factory}; the driver makes the conversion that the
// destination's name selects, walks the source, and finishes it.
//
// A conversion either writes as the walk reads (it listens to the records
// in file order: streamed()), or takes the whole model at the end. Either
// way its files are written under the write contract: after a failed run no
// file of the run remains and the destination is as it was.

#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "common/buffered_writer.h"
#include "ogf/model.h"
#include "ogf/record_listener.h"

namespace ogf {

class Conversion {
 public:
  virtual ~Conversion() = default;
  // Before the source is read: prepares the destination, so that one that
  // cannot be written is known first. False when it cannot be; nothing is
  // created then.
  virtual bool open() = 0;
  // The listener that takes the records as the walk reads them, for a
  // conversion that writes as it goes; null for one that takes the whole
  // model in finish().
  virtual RecordListener* streamed() { return nullptr; }
  // After the walk. complete: the whole source was read (otherwise the
  // driver has said why, and the conversion only gives up). model is the
  // whole model for a conversion that does not stream, and empty for one
  // that does. Writes the rest, prints a line for each failure of its own,
  // and puts its files in place only when every one was written; returns
  // true then.
  virtual bool finish(const Model& model, bool complete, common::BufferedWriter& console) = 0;
};

// What a conversion is asked to do: the source model's path (its folder is
// where referenced motion files and textures are looked for), the
// destination, and what follows the destination on the command line
// (motion files, for the glTF export; the others ignore it).
struct ConversionRequest {
  const char* source_path = nullptr;
  const char* dest_path = nullptr;
  std::span<const char* const> extra_arguments;
};

using ConversionFactory = std::function<std::unique_ptr<Conversion>(const ConversionRequest&)>;

// A destination kind: names ending in extension (any case), or every
// other name where extension is empty.
struct ConversionKind {
  std::string_view extension;
  ConversionFactory make;
};

// The kind in the table that the destination's name selects: the first
// whose extension ends the name, else the first without one.
const ConversionKind* find_conversion_kind(std::span<const ConversionKind> kinds, std::string_view dest_path);

}  // namespace ogf
