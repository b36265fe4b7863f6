// level.cform, level.details and .dm files built in code: what they hold,
// and each damage with the diagnostic it must give.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "level/cform.h"
#include "level/details.h"
#include "level/level_texts.h"
#include "tests/support/level_builder.h"

namespace {

using level::Fault;
using level::Subject;

// Four corners of a unit square with y = 0. Triangles 0, 1, 2 and 0, 2, 3 cover it and share the
// diagonal from 0 to 2; the highest valid index is 3.
const std::vector<std::array<float, 3>> SQUARE = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};

// Reads the bytes and returns what was reported. A caller that also wants the form passes a
// pointer, which is overwritten in either case and left empty when nothing could be read.
std::vector<level::Diagnostic> cform_diagnostics(const std::vector<std::uint8_t>& bytes,
                                                 std::optional<level::CollisionForm>* form = nullptr) {
  std::vector<level::Diagnostic> said;
  std::optional<level::CollisionForm> read = level::read_collision_form(bytes, level::Reporter(said, level::CFORM_FILE));
  if (form != nullptr) *form = std::move(read);
  return said;
}

TEST(CollisionForm, ReadsTrianglesWithTheirMaterialsAndSectors) {
  // Triangle 1's word: material 15 in bits 0-13, sector 3 from bit 16,
  // and the two flags set (bits 14 and 15), which are not the material.
  std::vector<std::uint8_t> bytes = level_fixture::cform_file(SQUARE, {{{0, 1, 2}, 3, 0}, {{0, 2, 3}, 15, 3}});
  // The word fills the last four bytes of the file, lowest byte first, so offset 1 in it holds
  // bits 8 to 15 and 0xC0 sets bits 14 and 15. The word goes from 0x0003000F to 0x0003C00F.
  bytes[bytes.size() - 4 + 1] |= 0xC0;
  std::optional<level::CollisionForm> form;
  EXPECT_TRUE(cform_diagnostics(bytes, &form).empty());
  ASSERT_TRUE(form.has_value());
  ASSERT_EQ(form->triangles.size(), 2u);
  EXPECT_EQ(form->triangles[1].corners, (std::array<std::uint32_t, 3>{0, 2, 3}));
  EXPECT_EQ(form->triangles[1].material, 15u);
  EXPECT_EQ(form->triangles[1].sector, 3u);
  // Bits 14 and 15 moved down to 0 and 1, so both flags set read as 3 while the material above
  // stays 15.
  EXPECT_EQ(form->triangles[1].flags, 3u);
  EXPECT_EQ(form->triangles[0].sector, 0u);
}

TEST(CollisionForm, SaysWhatIsWrong) {
  // The undamaged file that several cases cut or extend, so each of them differs from a valid file
  // in one respect.
  const auto whole = level_fixture::cform_file(SQUARE, {{{0, 1, 2}, 3, 0}, {{0, 2, 3}, 15, 1}});
  auto with_trailing = whole;
  with_trailing.push_back(0);
  auto not_finite = level_fixture::cform_file({{0, std::numeric_limits<float>::quiet_NaN(), 0}}, {});
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    Fault fault;
    bool read;
    // Compared only when a form is returned, so the cases with read = false leave it out.
    std::size_t triangles = 0;
    // Left empty, it means that the wording is not checked, only the fault.
    std::string message = {};
  };
  // A fault in the version, header or vertices leaves no form at all, since triangles mean nothing
  // without their vertices. A fault in the triangles costs only the triangles it touches: with
  // corner 9 in triangle 0, triangle 1 is kept, and a file short by the last 4 bytes keeps the
  // first. A byte too many costs none.
  const Case cases[] = {
      {.what = "version 3", .bytes = level_fixture::cform_file(SQUARE, {}, 3), .fault = Fault::VERSION, .read = false,
       .message = "version 3; only version 4 is read"},
      {.what = "cut in the header", .bytes = {whole.begin(), whole.begin() + 20}, .fault = Fault::CUT, .read = false,
       .message = "the file is cut short"},
      {.what = "cut in the vertices", .bytes = {whole.begin(), whole.begin() + 50}, .fault = Fault::CUT, .read = false},
      {.what = "cut in the triangles", .bytes = {whole.begin(), whole.end() - 4}, .fault = Fault::CUT, .read = true,
       .triangles = 1},
      {.what = "a corner beyond the vertices", .bytes = level_fixture::cform_file(SQUARE, {{{0, 1, 9}, 3, 0}, {{0, 2, 3}, 3, 0}}),
       .fault = Fault::CORNER_BEYOND_VERTICES, .read = true, .triangles = 1,
       .message = "triangle 0: it names vertex 9, and there are 4"},
      {.what = "bytes after the triangles", .bytes = with_trailing, .fault = Fault::TRAILING_BYTES, .read = true,
       .triangles = 2},
      {.what = "a vertex that is not finite", .bytes = not_finite, .fault = Fault::NOT_FINITE, .read = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<level::CollisionForm> form;
    const auto said = cform_diagnostics(c.bytes, &form);
    // Exactly one diagnostic: a single damage must not set off further reports. It has to be an
    // ASSERT because said[0] is read next.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].fault, c.fault);
    EXPECT_EQ(form.has_value(), c.read);
    if (form) {
      EXPECT_EQ(form->triangles.size(), c.triangles);
    }
    if (!c.message.empty()) {
      EXPECT_EQ(level::text::message(said[0]), c.message);
    }
  }
}

// A valid model of one triangle that the tests copy and then damage in one place. Shader and
// texture names stay at the defaults of the spec, and those are the names the next test expects.
level_fixture::DetailModelSpec grass() {
  level_fixture::DetailModelSpec m;
  m.vertices = {{0, 0, 0, 0, 1}, {1, 0, 0, 1, 1}, {0, 1, 0, 0, 0}};
  m.indices = {0, 1, 2};
  return m;
}

TEST(Details, ReadsTheModelsAndTheSlotGrid) {
  // A slot record takes 16 bytes, so a grid of 2 x 3 slots needs 96.
  const std::vector<std::uint8_t> slots(2 * 3 * 16, 0xAB);
  const auto bytes = level_fixture::details_file({grass(), grass()}, -1, 2, 2, 3, slots);
  std::vector<level::Diagnostic> said;
  const std::optional<level::Details> details = level::read_details(bytes, level::Reporter(said, level::DETAILS_FILE));
  EXPECT_TRUE(said.empty());
  ASSERT_TRUE(details.has_value());
  ASSERT_EQ(details->models.size(), 2u);
  // The second model is examined because it is only right if the reader found the end of the
  // first.
  EXPECT_TRUE(details->models[1].usable);
  EXPECT_EQ(details->models[1].engine_shader, "details\\blend");  // shader first, then the texture
  EXPECT_EQ(details->models[1].texture, "detail\\grass");
  ASSERT_TRUE(details->slots.has_value());
  // A negative offset must survive, so the field has to be read as signed.
  EXPECT_EQ(details->slots->offset_x, -1);
  EXPECT_EQ(details->slots->size_z, 3u);
  // records counts bytes and not slots: 96 here, not 6.
  EXPECT_EQ(details->slots->records.size(), slots.size());
}

TEST(Details, SaysWhatIsWrong) {
  const std::vector<std::uint8_t> slots(16, 0);
  level_fixture::DetailModelSpec odd = grass();
  // The indices become 0, 1, 2, 0. Each names an existing vertex, so the count of 4 is the only
  // thing wrong.
  odd.indices.push_back(0);
  level_fixture::DetailModelSpec beyond = grass();
  // With three vertices the last valid index is 2, so 3 is the first one beyond them.
  beyond.indices[2] = 3;
  auto fewer_models = level_fixture::details_file({grass()}, 0, 0, 1, 1, slots);
  // The file holds one model; overwriting the low byte of the count makes the header promise two.
  fewer_models[8 + 4] = 2;  // the header's model count
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    Fault fault;
    Subject subject;
    bool read;
    std::string message = {};
  };
  // Only the wrong version prevents reading; the other faults are reported and details still come
  // back. A 2 x 2 grid needs 4 * 16 = 64 bytes against the 16 supplied. In the last case
  // 0xFFFFFFFF * 0xFFFFFFFF wraps to 1 in 32 bits, and 1 * 16 would match the 16 bytes exactly, so
  // a size computed that way would miss the fault.
  const Case cases[] = {
      {.what = "version 2", .bytes = level_fixture::details_file({}, 0, 0, 1, 1, slots, 2), .fault = Fault::VERSION,
       .subject = Subject::FILE, .read = false},
      {.what = "indices that are not whole triangles", .bytes = level_fixture::details_file({odd}, 0, 0, 1, 1, slots),
       .fault = Fault::INDICES_NOT_TRIANGLES, .subject = Subject::DETAIL_MODEL, .read = true,
       .message = "detail model 0: its 4 indices are not whole triangles"},
      {.what = "an index beyond the vertices", .bytes = level_fixture::details_file({beyond}, 0, 0, 1, 1, slots),
       .fault = Fault::CORNER_BEYOND_VERTICES, .subject = Subject::DETAIL_MODEL, .read = true},
      {.what = "fewer models than counted", .bytes = fewer_models, .fault = Fault::MODEL_COUNT, .subject = Subject::FILE,
       .read = true},
      {.what = "slots of another grid", .bytes = level_fixture::details_file({grass()}, 0, 0, 2, 2, slots),
       .fault = Fault::SLOTS_SIZE, .subject = Subject::FILE, .read = true,
       .message = "chunk 2 (slots) holds 16 bytes; the header's 2 x 2 slots need 64"},
      {.what = "a grid too large to count", .bytes = level_fixture::details_file({grass()}, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, slots),
       .fault = Fault::SLOTS_SIZE, .subject = Subject::FILE, .read = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<level::Diagnostic> said;
    const std::optional<level::Details> details = level::read_details(c.bytes, level::Reporter(said, level::DETAILS_FILE));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].fault, c.fault);
    EXPECT_EQ(said[0].subject, c.subject);
    EXPECT_EQ(details.has_value(), c.read);
    if (!c.message.empty()) {
      EXPECT_EQ(level::text::message(said[0]), c.message);
    }
  }
}

TEST(DetailModel, EveryCutIsSaid) {
  const std::vector<std::uint8_t> whole = level_fixture::detail_model_record(grass());
  // Tries each proper prefix, from no bytes up to one byte short. The full size is left out
  // because that record is whole.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    std::vector<level::Diagnostic> said;
    const level::DetailModel model = level::read_detail_model(
        std::span<const std::uint8_t>(whole.data(), size), level::Reporter(said, "grass.dm"));
    // A model is returned even from a cut record, so usable is what tells a caller not to draw on
    // it.
    EXPECT_FALSE(model.usable) << size;
    ASSERT_EQ(said.size(), 1u) << size;
    EXPECT_EQ(said[0].fault, Fault::CUT);
  }
}

}  // namespace
