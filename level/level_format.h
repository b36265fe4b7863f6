#pragma once
// The numbers of a compiled level's files, named once for the reader, the
// scene, the test level builder and the benchmark generator. Each names
// its section of ../shared/level-facts.md (listed in README.md).

#include <cstdint>

namespace level {

// ---- the files of a level folder (section 1) ----
inline constexpr const char* LEVEL_FILE = "level";
inline constexpr const char* GEOM_FILE = "level.geom";
inline constexpr const char* GEOMX_FILE = "level.geomx";
inline constexpr const char* CFORM_FILE = "level.cform";
inline constexpr const char* DETAILS_FILE = "level.details";

// ---- the chunk container (section 0, engine-facts section 2) ----
inline constexpr std::uint32_t CHUNK_HEADER_SIZE = 8;
// Bit 31 of a chunk id marks a compressed payload.
inline constexpr std::uint32_t CHUNK_COMPRESSED = 0x80000000u;

// ---- `level` (section 2) ----
inline constexpr std::uint32_t FSL_HEADER = 1;
inline constexpr std::uint32_t FSL_SHADERS = 2;
inline constexpr std::uint32_t FSL_VISUALS = 3;
inline constexpr std::uint32_t FSL_PORTALS = 4;
inline constexpr std::uint32_t FSL_LIGHT_DYNAMIC = 6;
inline constexpr std::uint32_t FSL_GLOWS = 7;
inline constexpr std::uint32_t FSL_SECTORS = 8;
// `level.geom` and `level.geomx` (section 4): the header is chunk 1 too.
inline constexpr std::uint32_t FSL_VB = 9;
inline constexpr std::uint32_t FSL_IB = 10;
inline constexpr std::uint32_t FSL_SWIS = 11;

// hdrLEVEL: u16 version, u16 quality.
inline constexpr std::uint32_t LEVEL_HEADER_SIZE = 4;
inline constexpr std::uint16_t LEVEL_VERSION = 14;

// ---- a sector's sub-chunks (section 9) ----
inline constexpr std::uint32_t FSP_PORTALS = 1;
inline constexpr std::uint32_t FSP_ROOT = 2;
inline constexpr std::uint32_t SECTOR_ROOT_SIZE = 4;

// ---- fixed records (sections 9, 10, 11) ----
inline constexpr std::uint32_t PORTAL_RECORD_SIZE = 80;
inline constexpr std::uint32_t PORTAL_MAX_VERTICES = 6;
inline constexpr std::uint32_t PORTAL_MIN_VERTICES = 3;
inline constexpr std::uint32_t LIGHT_RECORD_SIZE = 108;
inline constexpr std::uint32_t GLOW_RECORD_SIZE = 18;
// D3DLIGHTTYPE: 1 point, 2 spot, 3 directional (the sun); every type but
// 3 is made a point light.
inline constexpr std::uint32_t LIGHT_DIRECTIONAL = 3;

// ---- vertex declarations (section 4.1) ----
inline constexpr std::uint32_t DECL_ELEMENT_SIZE = 8;
inline constexpr std::uint16_t DECL_END_STREAM = 0xFF;
// MAXD3DDECLLENGTH: a declaration holds at most this many elements before
// its end marker.
inline constexpr std::uint32_t DECL_MAX_ELEMENTS = 64;

// D3DDECLTYPE
enum DeclType : std::uint8_t {
  DECLTYPE_FLOAT1 = 0,
  DECLTYPE_FLOAT2 = 1,
  DECLTYPE_FLOAT3 = 2,
  DECLTYPE_FLOAT4 = 3,
  DECLTYPE_D3DCOLOR = 4,
  DECLTYPE_UBYTE4 = 5,
  DECLTYPE_SHORT2 = 6,
  DECLTYPE_SHORT4 = 7,
  DECLTYPE_UBYTE4N = 8,
  DECLTYPE_SHORT2N = 9,
  DECLTYPE_SHORT4N = 10,
  DECLTYPE_USHORT2N = 11,
  DECLTYPE_USHORT4N = 12,
  DECLTYPE_UDEC3 = 13,
  DECLTYPE_DEC3N = 14,
  DECLTYPE_FLOAT16_2 = 15,
  DECLTYPE_FLOAT16_4 = 16,
  DECLTYPE_UNUSED = 17,
};
// The size of each type in a vertex, by its number.
inline constexpr std::uint8_t DECLTYPE_SIZES[DECLTYPE_UNUSED + 1] = {4, 8, 12, 16, 4, 4, 4, 8, 4,
                                                                     4, 8, 4,  8,  4, 4, 4, 8, 0};
// D3DDECLMETHOD_UV: an element that takes no bytes of the vertex.
inline constexpr std::uint8_t DECLMETHOD_UV = 4;

// D3DDECLUSAGE
enum DeclUsage : std::uint8_t {
  DECLUSAGE_POSITION = 0,
  DECLUSAGE_BLENDWEIGHT = 1,
  DECLUSAGE_BLENDINDICES = 2,
  DECLUSAGE_NORMAL = 3,
  DECLUSAGE_PSIZE = 4,
  DECLUSAGE_TEXCOORD = 5,
  DECLUSAGE_TANGENT = 6,
  DECLUSAGE_BINORMAL = 7,
  DECLUSAGE_TESSFACTOR = 8,
  DECLUSAGE_POSITIONT = 9,
  DECLUSAGE_COLOR = 10,
  DECLUSAGE_FOG = 11,
  DECLUSAGE_DEPTH = 12,
  DECLUSAGE_SAMPLE = 13,
};

// ---- decoding the packed elements (section 4.3) ----
// Static texture coordinates: (s + fraction byte / 255) * 32 / 32768.
inline constexpr double STATIC_UV_SCALE = 32.0 / 32768.0;
inline constexpr double FRACTION_BYTE_SCALE = 255.0;
// Light-map coordinates: s / 32768.
inline constexpr double LIGHTMAP_UV_SCALE = 1.0 / 32768.0;
// Trees: 1 / FTreeVisual_quant, for u, v and the wind stiffness.
inline constexpr double TREE_UV_SCALE = 1.0 / 2048.0;

// ---- visuals (section 5) ----
// The types a level holds (enum MT). They belong with the model's
// constants (ogf/), where the reshaped model will name its own.
enum VisualType : std::uint8_t {
  MT_NORMAL = 0,
  MT_HIERRARHY = 1,
  MT_PROGRESSIVE = 2,
  MT_LOD = 6,
  MT_TREE_ST = 7,
  MT_TREE_PM = 11,
};
// The OGF chunks of a level's visuals that model files do not have; the
// others (OGF_HEADER, OGF_TEXTURE, OGF_SWIDATA, OGF_VCONTAINER,
// OGF_ICONTAINER, OGF_VERTICES, OGF_INDICES) are ogf/chunk_ids.h's. These
// belong there too, with the model's constants.
inline constexpr std::uint32_t OGF_CHILDREN_L = 0x0A;
inline constexpr std::uint32_t OGF_LODDEF2 = 0x0B;
inline constexpr std::uint32_t OGF_TREEDEF2 = 0x0C;
inline constexpr std::uint32_t OGF_SWICONTAINER = 0x14;
inline constexpr std::uint32_t OGF_GCONTAINER = 0x15;
inline constexpr std::uint32_t OGF_FASTPATH = 0x16;

// OGF_HEADER of a visual: u8 format version 4, u8 type, u16 shader entry,
// the box and the sphere (44 bytes).
inline constexpr std::uint32_t OGF_HEADER_SIZE = 44;
inline constexpr std::uint8_t OGF_VERSION = 4;
// GCONTAINER: vb, vertex base, vertex count, ib, index base, index count.
inline constexpr std::uint32_t GCONTAINER_SIZE = 24;
// SWIDATA and the SWI chunk: 4 reserved u32, the window count, 8 bytes a
// window (u32 offset, u16 triangles, u16 vertices).
inline constexpr std::uint32_t SWI_RESERVED_SIZE = 16;
inline constexpr std::uint32_t SWI_WINDOW_SIZE = 8;
inline constexpr std::uint32_t SWICONTAINER_SIZE = 4;

// ---- trees (section 7) ----
// xform (16 f32), then c_scale and c_bias: rgb, hemi, sun (5 f32 each).
inline constexpr std::uint32_t TREEDEF2_SIZE = 104;

// ---- LOD billboards (section 8) ----
inline constexpr std::uint32_t LOD_FACETS = 8;
inline constexpr std::uint32_t LOD_FACET_CORNERS = 4;
// position (3 f32), uv (2 f32), rgb + hemi (u32), sun (u8), 3 bytes of
// padding.
inline constexpr std::uint32_t LOD_CORNER_SIZE = 28;
inline constexpr std::uint32_t LODDEF2_SIZE = LOD_FACETS * LOD_FACET_CORNERS * LOD_CORNER_SIZE;

// ---- level.cform (section 12) ----
inline constexpr std::uint32_t CFORM_VERSION = 4;
// version, vertex count, triangle count, box.
inline constexpr std::uint32_t CFORM_HEADER_SIZE = 36;
inline constexpr std::uint32_t CFORM_VERTEX_SIZE = 12;
// 3 u32 corners, then material (bits 0-13), two flags (14, 15) and the
// sector (16-31).
inline constexpr std::uint32_t CFORM_TRIANGLE_SIZE = 16;
inline constexpr std::uint32_t CFORM_MATERIAL_MASK = 0x3FFF;
inline constexpr std::uint32_t CFORM_SECTOR_SHIFT = 16;

// ---- level.details and .dm (section 13) ----
inline constexpr std::uint32_t DETAILS_HEADER = 0;
inline constexpr std::uint32_t DETAILS_MODELS = 1;
inline constexpr std::uint32_t DETAILS_SLOTS = 2;
inline constexpr std::uint32_t DETAILS_VERSION = 3;
// version, model count, offs_x, offs_z, size_x, size_z.
inline constexpr std::uint32_t DETAILS_HEADER_SIZE = 24;
inline constexpr std::uint32_t DETAIL_SLOT_SIZE = 16;
// A slot covers 2 m x 2 m.
inline constexpr float DETAIL_SLOT_METRES = 2.0f;
// position (3 f32), u, v.
inline constexpr std::uint32_t DETAIL_VERTEX_SIZE = 20;

}  // namespace level
