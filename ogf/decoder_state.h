#pragma once
// The one process-wide state of a model tool, shared by the driver, the
// walker, the decoders and the tool's writer.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/buffered_writer.h"

namespace ogf {

// texture_name holds at most this many bytes of a name, then a zero.
inline constexpr std::size_t MAX_TEXTURE_NAME = 1023;

struct DecoderState {
  bool conversion_mode = false;
  // The destination, opened by the driver in conversion mode; the writers
  // write all their text through it.
  common::BufferedWriter* dest_file = nullptr;
  std::uint16_t next_model_index = 0;
  char texture_name[MAX_TEXTURE_NAME + 1] = {};
  std::uint32_t bone_count = 0;
  std::FILE* temp_file = nullptr;  // .x writer only
  // .x writer only, one bit per temporary file: the files this run has
  // written in full, and those whose latest write in this run failed (never
  // spliced, whatever an earlier run left in them).
  std::uint8_t temp_files_written = 0;
  std::uint8_t temp_files_failed = 0;
  std::uint16_t mesh_number = 1;   // POV-Ray writer only
  // The first file of a writer's own, beside the destination, that this run
  // could not write or read back in full; null when there is none. The
  // driver names it at the end and fails the run.
  const char* failed_temp_file = nullptr;
};

}  // namespace ogf
