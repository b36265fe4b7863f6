// Levels built in code (tests/support/level_builder.h): every type of
// visual with the triangles the draw rule gives (vertex base plus index,
// progressive ones at window 0, progressive trees through the shared
// sliding windows), several vertex buffers with non-zero bases, and the
// hostile variants, each with the diagnostic it must give.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "level/level_reader.h"
#include "level/level_texts.h"
#include "tests/support/level_builder.h"

namespace {

using level::Fault;
using level::GeometryContainer;
using level::Subject;
using level_fixture::LevelBuilder;
using level_fixture::PlainVertex;
using level_fixture::VertexKind;
using level_fixture::VisualSpec;

// Vertex i stands at (x + i, i % 3, 1), so vertices(6, 10) runs from (10, 0, 1) to (15, 2, 1). A
// different x for each buffer keeps their positions apart, and every position is finite, so the
// finiteness check has nothing to say unless a case damages a vertex itself.
std::vector<PlainVertex> vertices(int count, float x = 0) {
  std::vector<PlainVertex> out(count);
  for (int i = 0; i < count; ++i) out[i].position = {x + static_cast<float>(i), static_cast<float>(i % 3), 1};
  return out;
}

// Sets only the matrix and the colour scale; the other fields keep the defaults of TreeDefinition.
// All values are finite, so a case can spoil one element of the result and expect a single
// diagnostic.
level::TreeDefinition tree(float angle, std::array<float, 3> at) {
  level::TreeDefinition t;
  t.xform = level_fixture::tree_matrix(angle, 1.5f, at);
  t.colour_scale = {0.5f, 0.5f, 0.5f, 1, 1};
  return t;
}

// A small sound level: shaders 1 (light-mapped), 2 (vertex-lit), 3 (tree);
// vertex buffers 0 (8 light-mapped), 1 (6 vertex-lit), 2 (4 tree); one
// index buffer; visuals 0 (normal), 1 (tree), 2 (a hierarchy of both),
// the root of sector 0; the sun.
LevelBuilder sound_level() {
  // Numbers follow the order of the calls, and the tests rely on them: moving or adding a call
  // here shifts the visual, buffer and sector numbers in every expectation below. Shader entries
  // count from 1 here because the list already has an entry 0, so these three calls make a list of
  // 4.
  LevelBuilder b;
  // The text before '/' is the engine shader and the names after it, parted by commas, are the
  // textures. The lmap textures make this entry light-mapped, so the visuals using it need
  // vertices with light-map coordinates.
  b.shader("default/crete\\crete_roof1,lmap#1_1,lmap#1_2");
  b.shader("def_shaders\\def_vertex/ston\\ston_beton04");
  b.shader("flora\\leaf_wave/trees\\trees_elka");
  b.vertex_buffer(VertexKind::LIGHT_MAPPED, vertices(8));
  b.vertex_buffer(VertexKind::VERTEX_LIT, vertices(6, 10));
  b.vertex_buffer(VertexKind::TREE, vertices(4, 20));
  // 0..5: a quad of buffer 0 from base 4; 6..11: two triangles of buffer 1;
  // 12..17: the tree.
  b.index_buffer({0, 1, 2, 0, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 0, 2, 3});
  // The container reads as vertex buffer, vertex base, vertex count, index buffer, first index,
  // index count: vertices 4 to 7 of buffer 0, drawn by indices 0 to 5. Index 3 therefore means
  // vertex 4 + 3 = 7, the last of the 8.
  b.visual({.type = level::MT_NORMAL, .shader = 1, .geometry = GeometryContainer{0, 4, 4, 0, 0, 6}});
  // Vertices 0 to 3 of buffer 2, drawn by indices 12 to 17, whose largest is 3 and so just fits
  // the 4 vertices.
  b.visual({.type = level::MT_TREE_ST, .shader = 3, .geometry = GeometryContainer{2, 0, 4, 0, 12, 6},
            .tree = tree(0.3f, {5, 0, 5})});
  // Children must have lower numbers than their parent, so this visual has to be added after 0 and
  // 1. It has no shader or geometry of its own.
  b.visual({.type = level::MT_HIERRARHY, .children = std::vector<std::uint32_t>{0, 1}});
  b.sector(2);
  // The direction has length 1 (0.36 + 0.64), and a level without a sun or with a zero direction
  // gets a diagnostic, so this light is needed for a silent read.
  b.light(3, {1, 1, 1, 1}, {0, 0, 0}, {0.6f, -0.8f, 0}, 0);
  return b;
}

// One diagnostic as a case wants it, compared field by field with the one at the same position.
// The index counts within the subject's own kind (visual 3, sector 1) and is 0 where the subject
// is the file.
struct Expected {
  Fault fault;
  Subject subject;
  std::uint32_t index;
};

// Joins all diagnostics, one per line, for the failure output, so a wrong count or order shows
// everything that was said and not just the first mismatch.
std::string described(const std::vector<level::Diagnostic>& diagnostics) {
  std::string out;
  for (const level::Diagnostic& d : diagnostics) out += d.file + ": " + level::text::message(d) + "\n";
  return out;
}

// The base and the indices stay separate in the result: the largest index is 3, as written in the
// buffer, and not 7, the vertex it reaches once base 4 is added.
TEST(LevelReader, ReadsASoundLevelWithoutASay) {
  const level::LevelRead read = level::read_level(sound_level().files());
  ASSERT_TRUE(read.level.has_value());
  EXPECT_TRUE(read.diagnostics.empty()) << described(read.diagnostics);
  const level::Visual& wall = read.level->visuals[0];
  ASSERT_TRUE(wall.drawn.has_value());
  EXPECT_EQ(wall.drawn->vertex_base, 4u);
  EXPECT_EQ(wall.drawn->first_index, 0u);
  EXPECT_EQ(wall.drawn->index_count, 6u);
  EXPECT_EQ(wall.drawn->largest_index, 3u);
  EXPECT_TRUE(read.level->visuals[2].usable);
  EXPECT_EQ(read.level->visuals[2].children, (std::vector<std::uint32_t>{0, 1}));
}

TEST(LevelReader, DrawsProgressiveVisualsAtWindowZero) {
  LevelBuilder b = sound_level();
  // Buffer 3: 10 vertices; index buffer 1: 30 indices. The progressive
  // mesh's container runs from index 6 over 24; window 0 is 5 triangles
  // from offset 3 (indices 9 to 23), window 1 coarser.
  b.vertex_buffer(VertexKind::LIGHT_MAPPED, vertices(10, 30));
  std::vector<std::uint16_t> indices(30);
  // Taking i % 10 keeps every index below the container's 10 vertices (index 29 holds 9), so no
  // window can trip the check for indices beyond the vertices.
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint16_t>(i % 10);
  b.index_buffer(indices);
  // The builder returns the number of the new visual, which finds it again in the level that was
  // read. First index 9 is the container's 6 plus the window's offset 3, and 15 is 5 triangles of
  // 3. Window 1 has the same offset but 2 triangles, so taking it would show as a count of 6.
  const auto progressive = b.visual({.type = level::MT_PROGRESSIVE, .shader = 1,
                                     .geometry = GeometryContainer{3, 0, 10, 1, 6, 24},
                                     .windows = {{3, 5, 10}, {3, 2, 6}}});
  // A progressive tree: item 1 of the shared windows, whose window 0 is 1
  // triangle from offset 3 of the tree's own range (indices 15 to 17).
  b.swi({{0, 2, 4}});
  // Item 0 is there to be told apart from item 1: its window would give first index 12 and count
  // 6, and window 1 of this item would give 12 and 3. Only window 0 of item 1 gives 12 + 3 = 15
  // and 3.
  b.swi({{3, 1, 3}, {0, 1, 3}});
  // Uses the same buffers and index range as the plain tree, visual 1, so the difference in what
  // is drawn comes from the shared window alone. Indices 15 to 17 are 0, 2 and 3, within the
  // container's 4 vertices.
  const auto tree_pm = b.visual({.type = level::MT_TREE_PM, .shader = 3,
                                 .geometry = GeometryContainer{2, 0, 4, 0, 12, 6}, .shared_windows = 1,
                                 .tree = tree(0, {1, 2, 3})});
  const level::LevelRead read = level::read_level(b.files());
  ASSERT_TRUE(read.level.has_value());
  EXPECT_TRUE(read.diagnostics.empty()) << described(read.diagnostics);
  const level::DrawnTriangles& p = *read.level->visuals[progressive].drawn;
  EXPECT_EQ(p.first_index, 9u);
  EXPECT_EQ(p.index_count, 15u);
  EXPECT_EQ(p.vertex_buffer, 3u);
  const level::DrawnTriangles& t = *read.level->visuals[tree_pm].drawn;
  EXPECT_EQ(t.first_index, 15u);
  EXPECT_EQ(t.index_count, 3u);
}

// One row of the table: a sound level with one thing changed, through the builder, through the
// finished files, or both. The rows use designated initialisers, which must follow the order of
// these fields, so a field moved here has to move in the rows too.
struct HostileCase {
  const char* what;
  std::function<void(LevelBuilder&)> build;
  // Runs after the builder has produced the files, for changes made to the finished bytes or for
  // taking a whole file away. Left null when the builder is enough.
  std::function<void(level::LevelFiles&)> files = nullptr;
  // The complete list in the order of reporting: one diagnostic too many fails the case just as a
  // missing one does.
  std::vector<Expected> expected;
  bool readable = true;       // a Level comes back
  std::string message = {};  // the first diagnostic's words, where given
};

// Two light-mapped records, the second with a NaN as its y. They are returned as bytes, so the
// caller must give the matching declaration and the count of 2.
std::vector<std::uint8_t> nan_vertex_buffer() {
  ByteBuilder records;
  level_fixture::append_vertex(records, VertexKind::LIGHT_MAPPED, PlainVertex{});
  PlainVertex bad;
  bad.position[1] = std::numeric_limits<float>::quiet_NaN();
  level_fixture::append_vertex(records, VertexKind::LIGHT_MAPPED, bad);
  return records.data();
}

// Every case starts from a fresh sound level, so whatever it adds gets the next free number:
// visual 3, vertex buffer 3, index buffer 1, sector 1, light 1, shader entry 4, portal 0, glow 0.
// The expected indices follow from that.
TEST(LevelReader, SaysWhatIsWrongWithHostileLevels) {
  // The inner lambda copies the spec, since it is stored in the table and called long after this
  // parameter is gone; a capture by reference would dangle.
  const auto visual = [](VisualSpec spec) { return [spec](LevelBuilder& b) { b.visual(spec); }; };
  // The container of visual 0, known to read without a diagnostic, so that a case using it can
  // fail only for its other fields.
  const GeometryContainer sound{0, 4, 4, 0, 0, 6};
  // Range cases go just past an end: vertices 6 + 4 = 10 of 8, indices 15 + 6 = 21 of 18, and a
  // window of 3 triangles from 12, which also ends at 21. In the run 0, 1, 2, 0, 2, 3, position 5
  // holds 3, too large for 3 vertices. The 81 bytes of portals are one record and a byte over: the
  // whole record is still read, and being all zeros it has too few corners, hence a second
  // diagnostic.
  const HostileCase cases[] = {
      {.what = "another level version", .build = [](LevelBuilder& b) { b.version = 13; },
       .expected = {{Fault::VERSION, Subject::FILE, 0}}, .readable = false,
       .message = "version 13; only version 14 is read"},
      {.what = "no level file", .build = [](LevelBuilder&) {}, .files = [](level::LevelFiles& f) { f.level.reset(); },
       .expected = {{Fault::FILE_MISSING, Subject::FILE, 0}}, .readable = false},
      {.what = "no level.geom", .build = [](LevelBuilder&) {}, .files = [](level::LevelFiles& f) { f.geom.reset(); },
       .expected = {{Fault::FILE_MISSING, Subject::FILE, 0}}, .readable = false},
      {.what = "no level.geomx", .build = [](LevelBuilder&) {}, .files = [](level::LevelFiles& f) { f.geomx.reset(); },
       .expected = {{Fault::FILE_MISSING, Subject::FILE, 0}}},
      {.what = "a vertex buffer that does not exist",
       .build = visual({.shader = 1, .geometry = GeometryContainer{4, 0, 4, 0, 0, 6}}),
       .expected = {{Fault::NO_BUFFER, Subject::VISUAL, 3}},
       .message = "visual 3: it names vertex buffer 4 of level.geom, which has 3"},
      {.what = "vertices beyond their buffer", .build = visual({.shader = 1, .geometry = GeometryContainer{0, 6, 4, 0, 0, 6}}),
       .expected = {{Fault::VERTEX_RANGE, Subject::VISUAL, 3}},
       .message = "visual 3: its 4 vertices from 6 run past vertex buffer 0 of level.geom, which has 8"},
      {.what = "an index buffer that does not exist", .build = visual({.shader = 1, .geometry = GeometryContainer{0, 0, 4, 1, 0, 6}}),
       .expected = {{Fault::NO_BUFFER, Subject::VISUAL, 3}}},
      {.what = "indices beyond their buffer", .build = visual({.shader = 1, .geometry = GeometryContainer{0, 0, 4, 0, 15, 6}}),
       .expected = {{Fault::INDEX_RANGE, Subject::VISUAL, 3}},
       .message = "visual 3: its 6 indices from 15 run past index buffer 0 of level.geom, which has 18"},
      {.what = "an index beyond the vertices", .build = visual({.shader = 1, .geometry = GeometryContainer{0, 0, 3, 0, 0, 6}}),
       .expected = {{Fault::INDEX_BEYOND_VERTICES, Subject::VISUAL, 3}},
       .message = "visual 3: index 5 of index buffer 0 of level.geom is 3, beyond its 3 vertices"},
      {.what = "a declaration element that is not read",
       .build = [](LevelBuilder& b) {
         std::vector<level_fixture::Element> d = level_fixture::declaration_of(VertexKind::LIGHT_MAPPED);
         // Only the declaration is changed; the records below keep the usual layout. The buffer is
         // reported first, and then the visual that draws from it, which is why the case adds a
         // visual and expects two diagnostics.
         d[5].usage_index = 3;
         ByteBuilder records;
         for (const PlainVertex& v : vertices(4)) level_fixture::append_vertex(records, VertexKind::LIGHT_MAPPED, v);
         b.raw_vertex_buffer(d, records.data(), 4);
         b.visual({.shader = 1, .geometry = GeometryContainer{3, 0, 4, 0, 0, 6}});
       },
       .expected = {{Fault::DECLARATION_ELEMENT, Subject::VERTEX_BUFFER, 3}, {Fault::BUFFER_NOT_READ, Subject::VISUAL, 3}}},
      {.what = "a shader entry out of range", .build = visual({.shader = 9, .geometry = sound}),
       .expected = {{Fault::SHADER_OUT_OF_RANGE, Subject::VISUAL, 3}},
       .message = "visual 3: it names shader entry 9, and the list has 4"},
      {.what = "a tree matrix that is not finite",
       .build = [](LevelBuilder& b) {
         level::TreeDefinition t = tree(0, {0, 0, 0});
         // A single infinite element is enough to refuse the matrix. The rest matches visual 1, so
         // nothing else can be reported.
         t.xform[13] = std::numeric_limits<float>::infinity();
         b.visual({.type = level::MT_TREE_ST, .shader = 3, .geometry = GeometryContainer{2, 0, 4, 0, 12, 6}, .tree = t});
       },
       .expected = {{Fault::TREE_MATRIX_NOT_FINITE, Subject::VISUAL, 3}}},
      {.what = "a vertex that is not finite",
       .build = [](LevelBuilder& b) {
         b.raw_vertex_buffer(level_fixture::declaration_of(VertexKind::LIGHT_MAPPED), nan_vertex_buffer(), 2);
         // The triangle has to touch vertex 1, the damaged one, and the fault is expected on the
         // visual, not on the buffer. Index buffer 0 would not do: its runs reach indices 2 and
         // more, beyond these 2 vertices, and would bring a different fault.
         b.index_buffer({0, 1, 0});
         b.visual({.shader = 1, .geometry = GeometryContainer{3, 0, 2, 1, 0, 3}});
       },
       .expected = {{Fault::VERTEX_NOT_FINITE, Subject::VISUAL, 3}}},
      {.what = "another visual version", .build = visual({.version = 3, .geometry = sound}),
       .expected = {{Fault::VISUAL_VERSION, Subject::VISUAL, 3}}},
      {.what = "a type a level does not hold", .build = visual({.type = 5}),
       .expected = {{Fault::VISUAL_TYPE, Subject::VISUAL, 3}}},
      {.what = "a header of another size",
       .build = visual({.raw = ChunkBuilder().begin_chunk(1).u8(4).u8(0).u16(1).fill(36).end_chunk().data()}),
       .expected = {{Fault::CHUNK_SIZE, Subject::VISUAL, 3}},
       .message = "visual 3: chunk 1 (OGF_HEADER) holds 40 bytes, not 44"},
      {.what = "no geometry container", .build = visual({.shader = 1}),
       .expected = {{Fault::CHUNK_MISSING, Subject::VISUAL, 3}},
       .message = "visual 3: chunk 21 (OGF_GCONTAINER) is missing"},
      {.what = "geometry of its own",
       .build = visual({.shader = 1, .geometry = sound, .extra_chunks = {{ogf::OGF_VCONTAINER, {0, 0, 0, 0}}}}),
       .expected = {{Fault::VISUAL_OWN_GEOMETRY, Subject::VISUAL, 3}}},
      {.what = "a child that does not come first",
       .build = visual({.type = level::MT_HIERRARHY, .children = std::vector<std::uint32_t>{0, 7}}),
       .expected = {{Fault::CHILD_NOT_BEFORE, Subject::VISUAL, 3}}},
      {.what = "a progressive mesh without windows", .build = visual({.type = level::MT_PROGRESSIVE, .shader = 1, .geometry = sound}),
       .expected = {{Fault::CHUNK_MISSING, Subject::VISUAL, 3}}},
      {.what = "a progressive mesh whose sliding window is empty",
       .build = visual({.type = level::MT_PROGRESSIVE, .shader = 1, .geometry = sound,
                        .extra_chunks = {{ogf::OGF_SWIDATA, std::vector<std::uint8_t>(20, 0)}}}),
       .expected = {{Fault::NO_WINDOWS, Subject::VISUAL, 3}}},
      {.what = "a window past the index buffer",
       .build = visual({.type = level::MT_PROGRESSIVE, .shader = 1, .geometry = sound, .windows = {{12, 3, 4}}}),
       .expected = {{Fault::INDEX_RANGE, Subject::VISUAL, 3}}},
      {.what = "a progressive tree naming a sliding-window item that does not exist",
       .build = visual({.type = level::MT_TREE_PM, .shader = 3, .geometry = GeometryContainer{2, 0, 4, 0, 12, 6},
                        .shared_windows = 5, .tree = tree(0, {0, 0, 0})}),
       .expected = {{Fault::NO_BUFFER, Subject::VISUAL, 3}},
       .message = "visual 3: it names sliding-window item 5 of level.geom, which has 0"},
      {.what = "an LOD without billboards", .build = visual({.type = level::MT_LOD, .shader = 1,
                                                             .children = std::vector<std::uint32_t>{1}}),
       .expected = {{Fault::CHUNK_MISSING, Subject::VISUAL, 3}}},
      {.what = "a sector root that does not exist", .build = [](LevelBuilder& b) { b.sector(40); },
       .expected = {{Fault::NO_VISUAL, Subject::SECTOR, 1}},
       .message = "sector 1: its root is visual 40, and the level has 3"},
      {.what = "a sector without a root",
       .build =
           [](LevelBuilder& b) {
             // A sector chunk holds something, or it counts as missing.
             b.portal(0, 1, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
             // Naming portal 0 gives the sector chunk its content, and the portal above links
             // sectors 0 and 1, so it is sound only once this sector exists. The missing root is
             // then the one thing left to report.
             b.sector(std::nullopt, {0});
           },
       .expected = {{Fault::CHUNK_MISSING, Subject::SECTOR, 1}}, .message = "sector 1: chunk 2 (root) is missing"},
      {.what = "a portal of seven corners",
       .build = [](LevelBuilder& b) { b.portal(0, 0, std::vector<std::array<float, 3>>(7, {0, 0, 0})); },
       .expected = {{Fault::PORTAL_VERTEX_COUNT, Subject::PORTAL, 0}}},
      {.what = "a portal to a sector that does not exist",
       .build = [](LevelBuilder& b) { b.portal(0, 9, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}); },
       .expected = {{Fault::NO_SECTOR, Subject::PORTAL, 0}}},
      {.what = "a sector naming a portal that does not exist", .build = [](LevelBuilder& b) { b.sector(2, {4}); },
       .expected = {{Fault::NO_PORTAL, Subject::SECTOR, 1}}},
      {.what = "portals that are not whole records",
       .build = [](LevelBuilder& b) { b.replace_level_chunk(level::FSL_PORTALS, std::vector<std::uint8_t>(81, 0)); },
       .expected = {{Fault::NOT_RECORDS, Subject::FILE, 0}, {Fault::PORTAL_VERTEX_COUNT, Subject::PORTAL, 0}},
       .message = "chunk 4 (portals) holds 81 bytes, not a whole number of 80-byte records"},
      {.what = "no sun", .build = [](LevelBuilder& b) { b.replace_level_chunk(level::FSL_LIGHT_DYNAMIC, std::nullopt); },
       .expected = {{Fault::NO_SUN, Subject::FILE, 0}}},
      {.what = "a sun without a direction", .build = [](LevelBuilder& b) { b.light(3, {1, 1, 1, 1}, {}, {0, 0, 0}, 0); },
       .expected = {{Fault::NO_DIRECTION, Subject::LIGHT, 1}}},
      {.what = "a glow naming a shader entry out of range", .build = [](LevelBuilder& b) { b.glow({0, 0, 0}, 1, 8); },
       .expected = {{Fault::SHADER_OUT_OF_RANGE, Subject::GLOW, 0}}},
      {.what = "a shader entry without its '/'", .build = [](LevelBuilder& b) { b.shader("crete\\crete_roof1"); },
       .expected = {{Fault::SHADER_WITHOUT_SLASH, Subject::SHADER, 4}},
       .message = "shader entry 4: 'crete\\crete_roof1' has no '/' between its engine shader and its textures"},
      {.what = "a compressed visuals chunk",
       .build = [](LevelBuilder& b) { b.replace_level_chunk(level::FSL_VISUALS, std::nullopt); },
       .files =
           [](level::LevelFiles& f) {
             ChunkBuilder visuals;
             // The compression mark is a bit in the chunk's id. The three bytes need not unpack to
             // anything, as the chunk is refused unread. The level still comes back but without
             // visuals, so the root of sector 0 is reported as well.
             visuals.chunk(level::FSL_VISUALS | level::CHUNK_COMPRESSED, std::vector<std::uint8_t>{1, 2, 3});
             // The file is a run of chunks, so one can be appended at the end. The build step has
             // already removed the builder's own visuals chunk, which leaves this as the only one.
             f.level->insert(f.level->end(), visuals.data().begin(), visuals.data().end());
           },
       .expected = {{Fault::CHUNK_COMPRESSED, Subject::FILE, 0}, {Fault::NO_VISUAL, Subject::SECTOR, 0}},
       .message = "chunk 3 (visuals) is compressed, which is not read"},
      {.what = "a fast path naming a buffer level.geomx does not have",
       .build = visual({.shader = 1, .geometry = sound, .fast_path = GeometryContainer{2, 0, 4, 0, 0, 6}}),
       .expected = {{Fault::NO_BUFFER, Subject::VISUAL, 3}},
       .message = "visual 3: it names vertex buffer 2 of level.geomx, which has 0"},
      {.what = "indices that are not whole triangles", .build = visual({.shader = 1, .geometry = GeometryContainer{0, 4, 4, 0, 0, 5}}),
       .expected = {{Fault::LEFTOVER_INDICES, Subject::VISUAL, 3}}},
      {.what = "a light-mapped shader on vertices without light-map coordinates",
       .build = visual({.shader = 1, .geometry = GeometryContainer{1, 0, 6, 0, 6, 6}}),
       .expected = {{Fault::NO_LIGHTMAP_COORDINATES, Subject::VISUAL, 3}}},
      {.what = "a visual's chunk cut short",
       .build = [](LevelBuilder& b) { b.replace_level_chunk(level::FSL_VISUALS, std::nullopt); },
       .files =
           [](level::LevelFiles& f) {
             ChunkBuilder visuals;
             // Visual 0 declares 100 bytes and has 28: its header chunk
             // declares 44 and has 20.
             visuals.begin_chunk(level::FSL_VISUALS).u32(0).u32(100).u32(1).u32(44).fill(20).end_chunk();
             f.level->insert(f.level->end(), visuals.data().begin(), visuals.data().end());
           },
       .expected = {{Fault::SUBJECT_CUT, Subject::VISUAL, 0}, {Fault::CHUNK_SIZE, Subject::VISUAL, 0},
                    {Fault::NO_VISUAL, Subject::SECTOR, 0}}},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so no change carries over and the numbering above holds.
    LevelBuilder b = sound_level();
    c.build(b);
    level::LevelFiles files = b.files();
    // Most cases leave this function empty, and calling an empty std::function throws.
    if (c.files) c.files(files);
    const level::LevelRead read = level::read_level(std::move(files));
    EXPECT_EQ(read.level.has_value(), c.readable);
    // The loop below indexes both lists by the same i, so the counts must agree first. A mismatch
    // ends the whole test, and the cases after it do not run.
    ASSERT_EQ(read.diagnostics.size(), c.expected.size()) << described(read.diagnostics);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(read.diagnostics[i].fault, c.expected[i].fault) << described(read.diagnostics);
      EXPECT_EQ(read.diagnostics[i].subject, c.expected[i].subject) << described(read.diagnostics);
      EXPECT_EQ(read.diagnostics[i].index, c.expected[i].index) << described(read.diagnostics);
    }
    if (!c.message.empty()) {
      // Only the first diagnostic is compared in words; the others are checked by fault, subject
      // and index.
      EXPECT_EQ(level::text::message(read.diagnostics[0]), c.message);
    }
    // What is damaged is left out; the sound visuals stay.
    if (read.level && read.level->visuals.size() > 2) {
      // The size check above passes over the cases that replace the visuals chunk, where visuals 0
      // and 1 of the sound level no longer exist.
      EXPECT_TRUE(read.level->visuals[0].usable);
      EXPECT_TRUE(read.level->visuals[1].usable);
    }
  }
}

// The portal, the glow and the LOD visual are added so that cuts also fall inside their chunks.
// They are sound themselves: the LOD has the billboards it needs, and its child comes before it.
TEST(LevelReader, EveryCutOfABuiltLevelIsSaid) {
  LevelBuilder b = sound_level();
  b.portal(0, 0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  b.glow({1, 2, 3}, 0.5f, 1);
  b.visual({.type = level::MT_LOD, .shader = 2, .children = std::vector<std::uint32_t>{1},
            .billboards = level_fixture::billboards_around({0, 0, 0}, 2)});
  const level::LevelFiles whole = b.files();
  // The sectors chunk ends `level`: every shorter file is cut inside a
  // chunk or lacks it.
  for (std::size_t size = 0; size < whole.level->size(); ++size) {
    // A fresh set of files each time, because the read below takes them by move.
    level::LevelFiles cut = b.files();
    // Size 0 leaves a level file that is present but empty, which is not the same as the missing
    // file in the table above.
    cut.level->resize(size);
    const level::LevelRead read = level::read_level(std::move(cut));
    // Asks for at least one error and not for a particular one, since the fault depends on where
    // the cut falls; whether a Level comes back is left open.
    EXPECT_TRUE(level::has_errors(read.diagnostics)) << "cut at " << size;
  }
}

}  // namespace
