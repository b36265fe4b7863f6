#pragma once
// Motion files (.omf): the motions of a model kept apart from it, with the
// motion parameters that name the bone each track drives. There is no
// header: the file's top level holds the motions chunk and the parameters
// chunk. A converter reads one whole with read_motion_file(); the dump walks
// it chunk by chunk as it walks a model.

#include <cstdint>
#include <cstdio>
#include <optional>

#include "ogf/chunk_walker.h"
#include "ogf/records.h"

namespace ogf {

// True when the source's first chunk holds motions or motion parameters,
// where a model has its header chunk. *read_failed is set on an I/O error.
bool starts_like_motion_file(std::FILE* source, bool* read_failed);

// A motion file read whole. The motions' keys are views into the payload
// that this object keeps, so it is moved, never copied.
struct MotionFile {
  std::optional<MotionParams> params;  // absent without a parameters chunk
  std::optional<Motions> motions;      // absent without a motions chunk
  std::optional<ChunkSource> motions_payload;

  MotionFile() = default;
  MotionFile(MotionFile&&) = default;
  MotionFile& operator=(MotionFile&&) = default;
};

enum class MotionFileRead { OK, READ_FAILED };

// Reads the first parameters chunk and the first motions chunk of the top
// level, through the same readers and bounds as the dump; the motions get
// as many tracks as the parameters' partitions name bones. Prints nothing.
MotionFileRead read_motion_file(std::FILE* source, std::uint64_t source_size, MotionFile* file);

}  // namespace ogf
