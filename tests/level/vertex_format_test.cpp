// Vertex declarations and the decoding of each packed element (level-facts
// section 4.3), from bytes written out here and values worked out by hand;
// the elements the reader refuses, each with its fault.

#include <gtest/gtest.h>

#include <cmath>

#include "level/level_texts.h"
#include "level/vertex_format.h"
#include "tests/support/byte_builder.h"
#include "tests/support/level_builder.h"

namespace {

using level::Fault;
using level_fixture::Element;

// Builds vertex declarations as raw bytes and checks what the level reader makes of them: the
// stride, the values decoded from one vertex, and the faults for what it refuses. A test lists its
// elements, declaration_bytes packs them, and read hands the bytes to the reader and keeps its
// result with its diagnostics. decode goes a step further: it expects a format and no diagnostics,
// then decodes one hand-packed vertex. The tests share no state, and the bytes of each vertex must
// lie at the offsets its elements name.
std::vector<std::uint8_t> declaration_bytes(const std::vector<Element>& elements, bool end = true) {
  ByteBuilder out;
  // Eight bytes an element, in an order unlike the initializers below: those give offset, type,
  // usage and usage index first, then stream and method, which most tests leave at their defaults.
  for (const Element& e : elements) out.u16(e.stream).u16(e.offset).u8(e.type).u8(e.method).u8(e.usage).u8(e.usage_index);
  // The end record is as long as an element. Passing false for end leaves it off, which makes the
  // declaration that must fault as CUT.
  if (end) out.u16(0xFF).u16(0).u8(17).u8(0).u8(0).u8(0);
  return out.data();
}

struct Read {
  level::DeclarationRead declaration;
  std::vector<level::Diagnostic> diagnostics;
};

Read read(const std::vector<std::uint8_t>& bytes) {
  Read r;
  // The reporter writes into r's own list, so the number of faults a test counts comes from this
  // one read.
  r.declaration = level::read_declaration(bytes, level::Reporter(r.diagnostics, level::GEOM_FILE));
  return r;
}

level::Vertex decode(const std::vector<Element>& elements, const std::vector<std::uint8_t>& vertex) {
  const Read r = read(declaration_bytes(elements));
  // EXPECT and not ASSERT, since a fatal gtest assertion cannot be used in a function that returns
  // a value. The run goes on after a failure, hence the check before the format is dereferenced
  // below.
  EXPECT_TRUE(r.declaration.format.has_value());
  EXPECT_TRUE(r.diagnostics.empty());
  level::Vertex v;
  // Only a bare pointer is passed, with no length, so the caller's vertex must hold at least a
  // full stride of bytes.
  if (r.declaration.format) level::decode_vertex(*r.declaration.format, vertex.data(), &v);
  return v;
}

TEST(VertexFormat, MeasuresTheThreeDeclarationsOfALevel) {
  for (auto kind : {level_fixture::VertexKind::LIGHT_MAPPED, level_fixture::VertexKind::VERTEX_LIT,
                    level_fixture::VertexKind::TREE}) {
    const Read r = read(declaration_bytes(level_fixture::declaration_of(kind)));
    ASSERT_TRUE(r.declaration.format.has_value());
    EXPECT_EQ(r.declaration.format->stride, 32u);
    // The length read includes the end record, hence the + 1: five elements would give 8 * 6 = 48
    // bytes.
    EXPECT_EQ(r.declaration.bytes, 8u * (level_fixture::declaration_of(kind).size() + 1));
  }
  const Read x = read(declaration_bytes(level_fixture::declaration_of(level_fixture::VertexKind::POSITION_ONLY)));
  ASSERT_TRUE(x.declaration.format.has_value());
  // One FLOAT3, 3 * 4 bytes.
  EXPECT_EQ(x.declaration.format->stride, 12u);
}

TEST(VertexFormat, DecodesD3DColorInBlueGreenRedAlphaOrder) {
  // NORMAL bytes 00 80 FF 40: x from byte 2 (255 -> 1), y from byte 1
  // (128 -> 128/255*2-1), z from byte 0 (0 -> -1), hemi 64/255.
  // COLOR0 bytes 0A 14 1E 28: r = 30/255, g = 20/255, b = 10/255, sun 40/255.
  ByteBuilder vertex;
  vertex.f32(1).f32(2).f32(3).bytes({0x00, 0x80, 0xFF, 0x40}).bytes({0x0A, 0x14, 0x1E, 0x28});
  const level::Vertex v = decode({{0, level::DECLTYPE_FLOAT3, level::DECLUSAGE_POSITION, 0},
                                  {12, level::DECLTYPE_D3DCOLOR, level::DECLUSAGE_NORMAL, 0},
                                  {16, level::DECLTYPE_D3DCOLOR, level::DECLUSAGE_COLOR, 0}},
                                 vertex.data());
  EXPECT_EQ(v.position, (std::array<float, 3>{1, 2, 3}));
  EXPECT_FLOAT_EQ(v.normal[0], 1.0f);
  // Byte 128 is not quite zero once spread over -1 to 1: 128/255*2-1 is about 0.0039.
  EXPECT_FLOAT_EQ(v.normal[1], static_cast<float>(128.0 / 255 * 2 - 1));
  EXPECT_FLOAT_EQ(v.normal[2], -1.0f);
  // The alpha byte stays in 0 to 1, unlike the three axes beside it.
  EXPECT_FLOAT_EQ(v.hemi, 64.0f / 255);
  EXPECT_FLOAT_EQ(v.colour[0], 30.0f / 255);
  EXPECT_FLOAT_EQ(v.colour[1], 20.0f / 255);
  EXPECT_FLOAT_EQ(v.colour[2], 10.0f / 255);
  EXPECT_FLOAT_EQ(v.sun, 40.0f / 255);
}

TEST(VertexFormat, StaticCoordinatesTakeTheFractionBytesOfTangentAndBinormal) {
  // TEXCOORD0 SHORT2 (512, -1024), TANGENT.w = 51, BINORMAL.w = 255:
  // u = (512 + 51/255) / 1024 = 0.5001953125, v = (-1024 + 1) / 1024.
  // TEXCOORD1 SHORT2 (16384, -32768): 0.5 and -1.
  ByteBuilder vertex;
  // Tangent and binormal start at 12 and 16, so their w bytes, the last of each four, are at 15
  // and 19; the shorts follow from 20.
  vertex.f32(0).f32(0).f32(0).bytes({0, 0, 0, 51}).bytes({0, 0, 0, 255}).i16(512).i16(-1024).i16(16384).i16(-32768);
  const level::Vertex v = decode({{0, level::DECLTYPE_FLOAT3, level::DECLUSAGE_POSITION, 0},
                                  {12, level::DECLTYPE_D3DCOLOR, level::DECLUSAGE_TANGENT, 0},
                                  {16, level::DECLTYPE_D3DCOLOR, level::DECLUSAGE_BINORMAL, 0},
                                  {20, level::DECLTYPE_SHORT2, level::DECLUSAGE_TEXCOORD, 0},
                                  {24, level::DECLTYPE_SHORT2, level::DECLUSAGE_TEXCOORD, 1}},
                                 vertex.data());
  EXPECT_FLOAT_EQ(v.uv[0], 0.5001953125f);
  EXPECT_FLOAT_EQ(v.uv[1], -1023.0f / 1024);
  // The second set is divided by 32768 and not 1024, and takes no fraction although the tangent
  // frame is there. The result is exact in a float, so EXPECT_EQ will do.
  EXPECT_EQ(v.lightmap_uv[0], 0.5f);
  EXPECT_EQ(v.lightmap_uv[1], -1.0f);

  // Without a tangent frame there are no fractions.
  ByteBuilder bare;
  bare.f32(0).f32(0).f32(0).i16(512).i16(-1024);
  const level::Vertex w = decode({{0, level::DECLTYPE_FLOAT3, level::DECLUSAGE_POSITION, 0},
                                  {12, level::DECLTYPE_SHORT2, level::DECLUSAGE_TEXCOORD, 0}},
                                 bare.data());
  EXPECT_EQ(w.uv[0], 0.5f);
  EXPECT_EQ(w.uv[1], -1.0f);
}

TEST(VertexFormat, TreeCoordinatesAreCountedIn2048ths) {
  // SHORT4 (2048, -1024, 512, 7): u = 1, v = -0.5, wind stiffness 0.25
  // (each / 2048, not / 1024), the fourth unused; no fractions even with
  // a tangent frame whose alphas are set.
  ByteBuilder vertex;
  vertex.f32(0).f32(0).f32(0).bytes({0, 0, 0, 200}).bytes({0, 0, 0, 100}).i16(2048).i16(-1024).i16(512).i16(7);
  const level::Vertex v = decode({{0, level::DECLTYPE_FLOAT3, level::DECLUSAGE_POSITION, 0},
                                  {12, level::DECLTYPE_D3DCOLOR, level::DECLUSAGE_TANGENT, 0},
                                  {16, level::DECLTYPE_D3DCOLOR, level::DECLUSAGE_BINORMAL, 0},
                                  {20, level::DECLTYPE_SHORT4, level::DECLUSAGE_TEXCOORD, 0}},
                                 vertex.data());
  // Compared exactly so that a stray fraction shows: with the tangent's alpha added, u would be
  // (2048 + 200/255) / 2048, about 1.0004.
  EXPECT_EQ(v.uv[0], 1.0f);
  EXPECT_EQ(v.uv[1], -0.5f);
  EXPECT_EQ(v.wind, 0.25f);
}

TEST(VertexFormat, FloatElementsAreTakenAsTheyAre) {
  // The fixed-function ("_unpacked") declarations: FLOAT2 coordinates, and
  // a FLOAT3 normal, which has no hemisphere term.
  ByteBuilder vertex;
  // Position at 0, first coordinates at 12, normal at 20, second coordinates at 32: 40 bytes in
  // all.
  vertex.f32(0).f32(0).f32(0).f32(0.25f).f32(-0.5f).f32(0).f32(0).f32(1).f32(0.125f).f32(0.75f);
  const level::Vertex v = decode({{0, level::DECLTYPE_FLOAT3, level::DECLUSAGE_POSITION, 0},
                                  {12, level::DECLTYPE_FLOAT2, level::DECLUSAGE_TEXCOORD, 0},
                                  {20, level::DECLTYPE_FLOAT3, level::DECLUSAGE_NORMAL, 0},
                                  {32, level::DECLTYPE_FLOAT2, level::DECLUSAGE_TEXCOORD, 1}},
                                 vertex.data());
  EXPECT_EQ(v.uv, (std::array<float, 2>{0.25f, -0.5f}));
  EXPECT_EQ(v.normal, (std::array<float, 3>{0, 0, 1}));
  EXPECT_EQ(v.lightmap_uv, (std::array<float, 2>{0.125f, 0.75f}));
  // Read again without decoding, because decode returns the vertex alone and has_hemi is asked of
  // the format.
  const Read r = read(declaration_bytes({{0, level::DECLTYPE_FLOAT3, level::DECLUSAGE_POSITION, 0},
                                         {12, level::DECLTYPE_FLOAT3, level::DECLUSAGE_NORMAL, 0}}));
  EXPECT_FALSE(r.declaration.format->has_hemi());
  EXPECT_EQ(r.declaration.format->stride, 24u);
}

TEST(VertexFormat, RefusesWhatItCannotRead) {
  // Shared by the cases so that a missing position adds no second fault to the one under test.
  const Element position{0, level::DECLTYPE_FLOAT3, level::DECLUSAGE_POSITION, 0};
  struct Case {
    const char* what;
    std::vector<Element> elements;
    std::vector<Fault> faults;
    // Whether the stride is still reported although the format is refused.
    bool stride_known;
  };
  const Case cases[] = {
      {.what = "blend weights", .elements = {position, {12, level::DECLTYPE_FLOAT1, level::DECLUSAGE_BLENDWEIGHT, 0}},
       .faults = {Fault::DECLARATION_ELEMENT}, .stride_known = true},
      {.what = "a third coordinate set", .elements = {position, {12, level::DECLTYPE_SHORT2, level::DECLUSAGE_TEXCOORD, 2}},
       .faults = {Fault::DECLARATION_ELEMENT}, .stride_known = true},
      {.what = "a normal of SHORT4N", .elements = {position, {12, level::DECLTYPE_SHORT4N, level::DECLUSAGE_NORMAL, 0}},
       .faults = {Fault::DECLARATION_ELEMENT}, .stride_known = true},
      {.what = "a position of four floats", .elements = {{0, level::DECLTYPE_FLOAT4, level::DECLUSAGE_POSITION, 0}},
       .faults = {Fault::DECLARATION_ELEMENT, Fault::DECLARATION_NO_POSITION}, .stride_known = true},
      {.what = "a second stream", .elements = {position, {0, level::DECLTYPE_FLOAT2, level::DECLUSAGE_TEXCOORD, 0, 1}},
       .faults = {Fault::DECLARATION_ELEMENT}, .stride_known = true},
      {.what = "a method", .elements = {position, {12, level::DECLTYPE_FLOAT2, level::DECLUSAGE_TEXCOORD, 0, 0, 4}},
       .faults = {Fault::DECLARATION_ELEMENT}, .stride_known = true},
      {.what = "a type of no known size", .elements = {position, {12, 40, level::DECLUSAGE_TEXCOORD, 0}},
       .faults = {Fault::DECLARATION_ELEMENT}, .stride_known = false},
      {.what = "two normals", .elements = {position, {12, level::DECLTYPE_D3DCOLOR, level::DECLUSAGE_NORMAL, 0},
                                           {16, level::DECLTYPE_D3DCOLOR, level::DECLUSAGE_NORMAL, 0}},
       .faults = {Fault::DECLARATION_TWICE}, .stride_known = true},
      {.what = "no position", .elements = {{0, level::DECLTYPE_D3DCOLOR, level::DECLUSAGE_NORMAL, 0}},
       .faults = {Fault::DECLARATION_NO_POSITION}, .stride_known = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Read r = read(declaration_bytes(c.elements));
    EXPECT_FALSE(r.declaration.format.has_value());
    // A refused element of known size still counts towards the stride; type 40 has no size, so
    // there the stride stays empty.
    EXPECT_EQ(r.declaration.stride.has_value(), c.stride_known);
    // Fatal, because the loop below indexes the diagnostics by the expected count.
    ASSERT_EQ(r.diagnostics.size(), c.faults.size());
    // Order counts too: the four-float position is first refused as an element, and only then is
    // the position found missing.
    for (std::size_t i = 0; i < c.faults.size(); ++i) EXPECT_EQ(r.diagnostics[i].fault, c.faults[i]);
  }
}

TEST(VertexFormat, NamesTheElementItRefuses) {
  const Read r = read(declaration_bytes({{0, level::DECLTYPE_FLOAT3, level::DECLUSAGE_POSITION, 0},
                                         {12, level::DECLTYPE_FLOAT3, level::DECLUSAGE_DEPTH, 0}}));
  ASSERT_EQ(r.diagnostics.size(), 1u);
  // Usage and type are given as number and name; the 0 after DEPTH is the usage index.
  EXPECT_EQ(level::text::message(r.diagnostics[0]),
            "its declaration has an element that is not read: usage 12 (DEPTH) 0, type 2 (FLOAT3), stream 0, "
            "method 0, at offset 12");
}

TEST(VertexFormat, ADeclarationEndsWithinSixtyFourElements) {
  // The 65 elements are all the same position, yet the one fault expected is the length, with no
  // DECLARATION_TWICE beside it.
  const std::vector<Element> many(65, Element{0, level::DECLTYPE_FLOAT3, level::DECLUSAGE_POSITION, 0});
  const Read too_long = read(declaration_bytes(many));
  // Zero bytes, where a declaration that ends properly gives its full length.
  EXPECT_EQ(too_long.declaration.bytes, 0u);
  ASSERT_EQ(too_long.diagnostics.size(), 1u);
  EXPECT_EQ(too_long.diagnostics[0].fault, Fault::DECLARATION_TOO_LONG);

  // A single element and then nothing: the bytes run out long before the limit of 64, so the fault
  // is CUT and not DECLARATION_TOO_LONG.
  const Read unended = read(declaration_bytes({{0, level::DECLTYPE_FLOAT3, level::DECLUSAGE_POSITION, 0}}, false));
  EXPECT_EQ(unended.declaration.bytes, 0u);
  ASSERT_EQ(unended.diagnostics.size(), 1u);
  EXPECT_EQ(unended.diagnostics[0].fault, Fault::CUT);
}

}  // namespace
