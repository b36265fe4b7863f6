#pragma once
// The chunk ids of OGF model files, format versions 4 and 3, and of motion
// files (.omf), named once for the reader, the sample generator and the
// benchmark generators.

#include <cstdint>

namespace ogf {

// Every chunk starts with its id (u32) and its payload size (u32).
inline constexpr std::uint32_t CHUNK_HEADER_SIZE = 8;

// ---- version 4 ----
inline constexpr std::uint32_t OGF_HEADER = 0x01;
inline constexpr std::uint32_t OGF_TEXTURE = 0x02;
inline constexpr std::uint32_t OGF_VERTICES = 0x03;
inline constexpr std::uint32_t OGF_INDICES = 0x04;
inline constexpr std::uint32_t OGF4_P_MAP = 0x05;
inline constexpr std::uint32_t OGF_SWIDATA = 0x06;
inline constexpr std::uint32_t OGF_VCONTAINER = 0x07;
inline constexpr std::uint32_t OGF_ICONTAINER = 0x08;
inline constexpr std::uint32_t OGF_CHILDREN = 0x09;
inline constexpr std::uint32_t OGF_S_BONE_NAMES = 0x0D;
inline constexpr std::uint32_t OGF_S_MOTIONS = 0x0E;
inline constexpr std::uint32_t OGF_S_SMPARAMS = 0x0F;
inline constexpr std::uint32_t OGF_S_IKDATA = 0x10;
inline constexpr std::uint32_t OGF_S_USERDATA = 0x11;
inline constexpr std::uint32_t OGF_S_DESC = 0x12;
// The model drawn in place of this one far away: its name, one line.
inline constexpr std::uint32_t OGF_S_LODS = 0x17;
// The motion files a model uses: one string of names separated by commas
// (0x13), or a count and that many names (0x18).
inline constexpr std::uint32_t OGF_S_MOTION_REFS = 0x13;
inline constexpr std::uint32_t OGF_S_MOTION_REFS2 = 0x18;

// ---- version 3 ----
inline constexpr std::uint32_t OGF3_TEXTURE_L = 0x03;
inline constexpr std::uint32_t OGF3_CHILD_REFS = 0x05;
inline constexpr std::uint32_t OGF3_BBOX = 0x06;
inline constexpr std::uint32_t OGF3_VCONTAINER = 0x07;
inline constexpr std::uint32_t OGF3_INDICES = 0x08;
inline constexpr std::uint32_t OGF3_LODDATA = 0x09;
inline constexpr std::uint32_t OGF3_S_BONE_NAMES = 0x0D;
inline constexpr std::uint32_t OGF3_S_MOTIONS = 0x0E;
inline constexpr std::uint32_t OGF3_LODS = 0x10;
inline constexpr std::uint32_t OGF3_CHILDREN = 0x11;
inline constexpr std::uint32_t OGF3_S_IKDATA_0 = 0x17;
inline constexpr std::uint32_t OGF3_S_IKDATA = 0x19;
inline constexpr std::uint32_t OGF3_S_IKDATA_2 = 0x1C;

// A motion file holds OGF_S_MOTIONS and OGF_S_SMPARAMS at its top level,
// with no header chunk: one of them stands first, where a model's header
// would.

}  // namespace ogf
