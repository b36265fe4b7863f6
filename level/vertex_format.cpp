/*
 * Turns a D3D9 vertex declaration into a layout of byte offsets, and raw vertices into floats by
 * that layout. read_declaration gathers the records up to the end marker, measures the stride of
 * stream 0 and hands the list to format_of, which looks each element up in one table and gives no
 * format if a lookup fails. decode_position and decode_vertex then follow the offsets in that
 * format. They take a bare pointer without a length, so the caller must see to it that a whole
 * stride of bytes is there.
 */
#include "level/vertex_format.h"

#include <algorithm>
#include <vector>

#include "common/byte_cursor.h"
#include "common/little_endian.h"

namespace level {

namespace {

// The element kinds that are read, each with the types it may have.
struct Readable {
  std::uint8_t usage;
  std::uint8_t usage_index;
  std::uint8_t types[3];
  std::optional<ElementPlace> VertexFormat::*place;  // null for POSITION
};
constexpr std::uint8_t NO_TYPE = 0xFF;
// The pairs of usage and index are distinct, so the first row that matches an element's pair
// decides about it. The member pointer tells format_of where to store the element. A new type here
// also needs its own branch in decode_vertex, whose last branches read plain floats.
constexpr Readable READABLE[] = {
    {DECLUSAGE_POSITION, 0, {DECLTYPE_FLOAT3, NO_TYPE, NO_TYPE}, nullptr},
    {DECLUSAGE_NORMAL, 0, {DECLTYPE_D3DCOLOR, DECLTYPE_FLOAT3, NO_TYPE}, &VertexFormat::normal},
    {DECLUSAGE_TANGENT, 0, {DECLTYPE_D3DCOLOR, DECLTYPE_FLOAT3, NO_TYPE}, &VertexFormat::tangent},
    {DECLUSAGE_BINORMAL, 0, {DECLTYPE_D3DCOLOR, DECLTYPE_FLOAT3, NO_TYPE}, &VertexFormat::binormal},
    {DECLUSAGE_TEXCOORD, 0, {DECLTYPE_SHORT2, DECLTYPE_SHORT4, DECLTYPE_FLOAT2}, &VertexFormat::uv},
    {DECLUSAGE_TEXCOORD, 1, {DECLTYPE_SHORT2, DECLTYPE_FLOAT2, NO_TYPE}, &VertexFormat::lightmap_uv},
    {DECLUSAGE_COLOR, 0, {DECLTYPE_D3DCOLOR, NO_TYPE, NO_TYPE}, &VertexFormat::colour},
};

const Readable* readable_kind(const DeclarationElement& e) {
  for (const Readable& r : READABLE) {
    if (r.usage != e.usage || r.usage_index != e.usage_index) continue;
    if (std::find(std::begin(r.types), std::end(r.types), e.type) == std::end(r.types)) return nullptr;
    return &r;
  }
  return nullptr;
}

// D3DCOLOR's bytes are B, G, R, A in memory; a packed direction is each
// byte / 255 * 2 - 1.
float packed_unit(std::uint8_t byte) { return static_cast<float>(byte / 255.0 * 2.0 - 1.0); }
float byte_fraction(std::uint8_t byte) { return static_cast<float>(byte / 255.0); }

// The fourth byte of a packed direction comes back in alpha; a FLOAT3 has none and gives 0, so
// decode_vertex can use the value without asking for the type. Byte 255 unpacks to 1, 0 to -1 and
// 128 to about 0.004, so an exact zero cannot be packed.
void decode_direction(const ElementPlace& place, const std::uint8_t* vertex, std::array<float, 3>* out,
                      std::uint8_t* alpha) {
  const std::uint8_t* at = vertex + place.offset;
  if (place.type == DECLTYPE_D3DCOLOR) {
    (*out)[0] = packed_unit(at[2]);
    (*out)[1] = packed_unit(at[1]);
    (*out)[2] = packed_unit(at[0]);
    *alpha = at[3];
  } else {
    for (int i = 0; i < 3; ++i) (*out)[i] = common::load_f32(at + 4 * i);
    *alpha = 0;
  }
}

std::int16_t load_s16(const std::uint8_t* at) { return static_cast<std::int16_t>(common::load_u16(at)); }

}  // namespace

// A fault does not stop the loop: later elements are still checked and reported, and the format is
// withheld at the end.
std::optional<VertexFormat> format_of(std::span<const DeclarationElement> elements, const Reporter& reporter) {
  VertexFormat format;
  bool readable = true;
  bool has_position = false;
  std::vector<const Readable*> seen;
  for (const DeclarationElement& e : elements) {
    const Readable* kind = e.stream == 0 && e.method == 0 ? readable_kind(e) : nullptr;
    if (kind == nullptr) {
      reporter.report(Fault::DECLARATION_ELEMENT, {e.usage, e.usage_index, e.type, e.stream, e.method, e.offset});
      readable = false;
      continue;
    }
    // Rows are compared by address, so a second NORMAL counts as a repeat even when its type
    // differs from the first.
    if (std::find(seen.begin(), seen.end(), kind) != seen.end()) {
      reporter.report(Fault::DECLARATION_TWICE, {e.usage, e.usage_index});
      readable = false;
      continue;
    }
    seen.push_back(kind);
    if (kind->place == nullptr) {
      format.position = e.offset;
      has_position = true;
    } else {
      format.*(kind->place) = ElementPlace{e.offset, e.type};
    }
    // The furthest end counts, not the sum, so gaps and any order are fine: FLOAT3 at 0 ends at
    // 12, SHORT2 at 28 ends at 32, and the stride is 32.
    format.stride = std::max<std::uint32_t>(format.stride, e.offset + DECLTYPE_SIZES[e.type]);
  }
  if (!has_position) {
    reporter.report(Fault::DECLARATION_NO_POSITION);
    readable = false;
  }
  if (!readable) return std::nullopt;
  return format;
}

DeclarationRead read_declaration(std::span<const std::uint8_t> elements_bytes, const Reporter& reporter) {
  DeclarationRead read;
  common::ByteCursor cursor(elements_bytes);
  std::vector<DeclarationElement> elements;
  for (;;) {
    DeclarationElement e;
    // The reads below take 8 bytes together and their results are not tested, so this check must
    // come first.
    if (cursor.remaining() < DECL_ELEMENT_SIZE) {
      reporter.report(Fault::CUT, {FSL_VB});
      return read;
    }
    cursor.read_u16(&e.stream);
    cursor.read_u16(&e.offset);
    cursor.read_u8(&e.type);
    cursor.read_u8(&e.method);
    cursor.read_u8(&e.usage);
    cursor.read_u8(&e.usage_index);
    if (e.stream == DECL_END_STREAM) break;
    // Tested after the end marker, so a list of exactly DECL_MAX_ELEMENTS followed by its marker
    // is accepted.
    if (elements.size() == DECL_MAX_ELEMENTS) {
      reporter.report(Fault::DECLARATION_TOO_LONG);
      return read;
    }
    elements.push_back(e);
  }
  read.bytes = cursor.position();
  // The stride as the engine measures it: the end of the furthest element
  // of stream 0 that takes bytes. An element of a type with no size known
  // leaves the stride unknown, and the vertices cannot be stepped over.
  std::uint32_t stride = 0;
  for (const DeclarationElement& e : elements) {
    if (e.stream != 0 || e.method == DECLMETHOD_UV) continue;
    if (e.type >= DECLTYPE_UNUSED) {
      read.format = format_of(elements, reporter);
      return read;
    }
    stride = std::max<std::uint32_t>(stride, e.offset + DECLTYPE_SIZES[e.type]);
  }
  read.stride = stride;
  read.format = format_of(elements, reporter);
  return read;
}

std::array<float, 3> decode_position(const VertexFormat& format, const std::uint8_t* vertex) {
  const std::uint8_t* at = vertex + format.position;
  return {common::load_f32(at), common::load_f32(at + 4), common::load_f32(at + 8)};
}

// Writes just the fields the format has; the others keep what out held before, so a Vertex reused
// across formats must be reset.
void decode_vertex(const VertexFormat& format, const std::uint8_t* vertex, Vertex* out) {
  out->position = decode_position(format, vertex);
  // These bytes are filled by the direction decoding below and used by the SHORT2 branch, so the
  // directions must be decoded before the texture coordinates.
  std::uint8_t hemi = 0, du = 0, dv = 0;
  if (format.normal) {
    decode_direction(*format.normal, vertex, &out->normal, &hemi);
    out->hemi = byte_fraction(hemi);
  }
  if (format.tangent) decode_direction(*format.tangent, vertex, &out->tangent, &du);
  if (format.binormal) decode_direction(*format.binormal, vertex, &out->binormal, &dv);
  if (format.uv) {
    const std::uint8_t* at = vertex + format.uv->offset;
    switch (format.uv->type) {
      case DECLTYPE_SHORT2:
        out->uv[0] = static_cast<float>((load_s16(at) + du / FRACTION_BYTE_SCALE) * STATIC_UV_SCALE);
        out->uv[1] = static_cast<float>((load_s16(at + 2) + dv / FRACTION_BYTE_SCALE) * STATIC_UV_SCALE);
        break;
      case DECLTYPE_SHORT4:
        // Trees take no fraction bytes, and the fourth short is left unread.
        out->uv[0] = static_cast<float>(load_s16(at) * TREE_UV_SCALE);
        out->uv[1] = static_cast<float>(load_s16(at + 2) * TREE_UV_SCALE);
        out->wind = static_cast<float>(load_s16(at + 4) * TREE_UV_SCALE);
        break;
      default:  // FLOAT2
        out->uv[0] = common::load_f32(at);
        out->uv[1] = common::load_f32(at + 4);
        break;
    }
  }
  if (format.lightmap_uv) {
    const std::uint8_t* at = vertex + format.lightmap_uv->offset;
    if (format.lightmap_uv->type == DECLTYPE_SHORT2) {
      out->lightmap_uv[0] = static_cast<float>(load_s16(at) * LIGHTMAP_UV_SCALE);
      out->lightmap_uv[1] = static_cast<float>(load_s16(at + 2) * LIGHTMAP_UV_SCALE);
    } else {
      out->lightmap_uv[0] = common::load_f32(at);
      out->lightmap_uv[1] = common::load_f32(at + 4);
    }
  }
  if (format.colour) {
    const std::uint8_t* at = vertex + format.colour->offset;
    out->colour = {byte_fraction(at[2]), byte_fraction(at[1]), byte_fraction(at[0])};
    out->sun = byte_fraction(at[3]);
  }
}

}  // namespace level
