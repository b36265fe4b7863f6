#pragma once
// The state of the reader during one run, shared by the driver, the walker
// and the decoders. The writers keep their own state.

#include <cstddef>
#include <cstdint>

namespace ogf {

// texture_name holds at most this many bytes of a name, then a zero.
inline constexpr std::size_t MAX_TEXTURE_NAME = 1023;

struct DecoderState {
  bool conversion_mode = false;
  std::uint16_t next_model_index = 0;
  char texture_name[MAX_TEXTURE_NAME + 1] = {};
  std::uint32_t bone_count = 0;
};

}  // namespace ogf
