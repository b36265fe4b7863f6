#pragma once
// A vertex buffer's declaration (D3DVERTEXELEMENT9 records up to the end
// marker) and the decoding of its vertices to floats, element by element,
// as the engine's shaders take them (level-facts section 4.3). The
// declaration decides, never the vertex size: the three declarations a
// level uses are all 32 bytes.
//
// Read: POSITION FLOAT3; NORMAL, TANGENT and BINORMAL as D3DCOLOR or
// FLOAT3; TEXCOORD 0 as SHORT2 (static, with the fraction bytes of
// TANGENT.w and BINORMAL.w), SHORT4 (trees) or FLOAT2; TEXCOORD 1 as
// SHORT2 (light map) or FLOAT2; COLOR 0 as D3DCOLOR; all in stream 0 with
// the default method. Any other element is refused: the reader cannot say
// what it would mean.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "level/diagnostics.h"
#include "level/level_format.h"

namespace level {

struct DeclarationElement {
  std::uint16_t stream = 0;
  std::uint16_t offset = 0;
  std::uint8_t type = 0;
  std::uint8_t method = 0;
  std::uint8_t usage = 0;
  std::uint8_t usage_index = 0;
};

// Where one decoded element sits in a vertex, and as what type.
struct ElementPlace {
  std::uint16_t offset = 0;
  std::uint8_t type = 0;
};

struct VertexFormat {
  std::uint32_t stride = 0;
  std::uint16_t position = 0;  // FLOAT3, always there
  std::optional<ElementPlace> normal, tangent, binormal, uv, lightmap_uv, colour;

  // The surface keeps its light in its vertices: COLOR0's rgb and sun.
  bool has_vertex_colour() const { return colour.has_value(); }
  // NORMAL.w holds the hemisphere term.
  bool has_hemi() const { return normal && normal->type == DECLTYPE_D3DCOLOR; }
  // TEXCOORD0 as trees pack it (SHORT4: u, v, wind stiffness).
  bool is_tree_layout() const { return uv && uv->type == DECLTYPE_SHORT4; }
};

// A vertex decoded: the engine's space, nothing mirrored. Elements the
// declaration lacks stay zero.
struct Vertex {
  std::array<float, 3> position{};
  std::array<float, 3> normal{};
  float hemi = 0;
  std::array<float, 3> tangent{};
  std::array<float, 3> binormal{};
  std::array<float, 2> uv{};
  std::array<float, 2> lightmap_uv{};
  std::array<float, 3> colour{};
  float sun = 0;
  float wind = 0;  // a tree's wind stiffness (TEXCOORD0.z)
};

// Reads a declaration from the cursor's bytes: the elements up to and
// including the end marker. Returns the bytes it took (0 when the end
// marker is not found within DECL_MAX_ELEMENTS, or the bytes run out:
// said), and the format when every element is one that is read (the
// other faults said). `elements_bytes` is what the buffer chunk still
// holds.
struct DeclarationRead {
  std::size_t bytes = 0;  // 0: the declaration has no end here
  // As the engine measures it, whatever the elements; none where an
  // element's type has no known size.
  std::optional<std::uint32_t> stride;
  std::optional<VertexFormat> format;
};
DeclarationRead read_declaration(std::span<const std::uint8_t> elements_bytes, const Reporter& reporter);

// The format of a declaration's elements (the same checks, said).
std::optional<VertexFormat> format_of(std::span<const DeclarationElement> elements, const Reporter& reporter);

void decode_vertex(const VertexFormat& format, const std::uint8_t* vertex, Vertex* out);

// Only the position, for the boxes and checks that need no more.
std::array<float, 3> decode_position(const VertexFormat& format, const std::uint8_t* vertex);

}  // namespace level
