#pragma once
// What the reader carries from one chunk to the next during one walk. The
// printer and the writers keep their own state.

#include <cstdint>

#include "ogf/records.h"

namespace ogf {

// A texture name is kept up to this many bytes.
inline constexpr std::size_t MAX_TEXTURE_NAME = 1023;

// A motion file's parameters, read before its walk (its motions need their
// bone count), and where their chunk's payload lies.
struct MotionFileParams {
  MotionParams params;
  std::uint64_t payload_offset = 0;
};

struct DecoderState {
  // The chunk id of the next nested model in a children chunk.
  std::uint16_t next_model_index = 0;
  // Tracks per motion and IK records: from the latest bone names chunk, or
  // a motion file's parameters.
  std::uint32_t bone_count = 0;
  // A motion file's parameters, read ahead; null for a model.
  const MotionFileParams* motion_file = nullptr;
};

}  // namespace ogf
