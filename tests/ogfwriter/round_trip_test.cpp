// The round trip of every model with a skeleton of the shared real files:
// OGF -> glTF (the export, through vortig) -> OGF (fictor ogf), compared as
// decoded values: bone names, parents, IK records (the bind rotation as a
// matrix), motion parameters and references, texture and shader names
// equal; positions and texture coordinates exact; normals in direction
// within 1e-5; weights per bone within 1e-6; the bind pose within 1e-5;
// motion rotations as quaternions up to sign within one step of 1/32767,
// translations within the step of 8-bit keys over the track's extent.
// Every written file is read back by the project's reader, dumped without
// a line of damage, and passes the engine's load checks. The largest
// difference of each quantity is printed per model. And the tangent frames
// of a model built here whose texture has a bump pair, which the export
// writes as TANGENT.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bumpmap/bump_pair.h"
#include "common/ascii_case.h"
#include "common/little_endian.h"
#include "gltfwriter/pose.h"
#include "imagecodec/formats.h"
#include "tests/ogfwriter/ogf_test_support.h"
#include "tests/support/chunk_builder.h"
#include "tests/support/reference_files.h"
#include "tests/support/scratch_directory.h"

namespace {

using ogf_test::read_back;

// The cast to unsigned char keeps std::tolower defined for bytes above 0x7F, which a plain char
// may hold as negative values. The comparisons below lower the source side only, so a written name
// has to be in lower case already to be equal.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The two lists play different parts: motion_files are read by the test to build the expected
// motions and are never passed to vortig, while command_line files are passed to vortig and add
// nothing to what is expected.
struct Case {
  const char* model;                     // under the shared folder
  std::vector<const char*> motion_files;  // whose motions the export takes, in its order
  std::vector<const char*> command_line;  // those given to vortig
};

// A row with a command_line file and no motion_files states that the export takes no animation
// from that file: the number of animations must then equal the number of motions the model itself
// holds.
const Case CASES[] = {
    {.model = "real-models/dev_bolt.ogf", .motion_files = {},
     .command_line = {"real-motions/dev_hand_bolt_hud_animation.omf"}},
    {.model = "real-models/dev_flashlight_hud.ogf", .motion_files = {}, .command_line = {}},
    {.model = "real-models/stalker_hero_1.ogf", .motion_files = {}, .command_line = {}},
    {.model = "real-models/test_fmt_ogf_gl.ogf", .motion_files = {},
     .command_line = {"real-motions/test_fmt.omf"}},
    {.model = "real-models/test_fmt_ogf_pm_1_link.ogf", .motion_files = {},
     .command_line = {"real-motions/test_fmt.omf"}},
    {.model = "real-models/test_fmt_ogf_pm_act.ogf", .motion_files = {},
     .command_line = {"real-motions/test_fmt.omf"}},
    {.model = "real-models/test_fmt_ogf_st.ogf", .motion_files = {},
     .command_line = {"real-motions/test_fmt.omf"}},
    {.model = "real-models/test_fmt_ogf_v3.ogf", .motion_files = {}, .command_line = {}},
    {.model = "real-gamedata/meshes/dynamics/devices/dev_bolt/dev_bolt_hud.ogf",
     .motion_files = {"real-gamedata/meshes/dynamics/devices/dev_bolt/dev_bolt_hud_animation.omf"},
     .command_line = {}},
    {.model = "real-gamedata/meshes/dynamics/devices/dev_flashlight/dev_flashlight_hud.ogf",
     .motion_files = {"real-gamedata/meshes/dynamics/devices/dev_detector_1/dev_detector_1_hud_animation.omf"},
     .command_line = {}},
};

// The longest result, 0xFFFFFFFF, takes 10 characters and the terminator, so 16 are enough.
std::string hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

// The largest difference of each quantity, for the report.
struct Differences {
  // Each figure starts at 0 and only grows through std::max over all meshes, bones and frames.
  // They serve the printed line alone; passing or failing is decided by the expectations beside
  // them.
  double positions = 0, uvs = 0, normals = 0, weights = 0, bind = 0, rotations = 0, translations = 0;
  std::vector<std::string> layouts;
};

// A rotation matrix of the engine's angles, through the export's rest
// rotation (a glTF rotation; the same matrix whichever angles give it).
gltfwriter::Mat4 bind_matrix(const ogf::IkRecord& ik) {
  return gltfwriter::compose(gltfwriter::rest_translation(ik.bind_pos.data()), gltfwriter::rest_rotation(ik.bind_rot.data()));
}

// Each vertex's weight per bone, as the export takes them: a bone named
// twice counts once, negative weights as none, normalised.
std::map<std::int32_t, double> weights_of(const ogf::Mesh& mesh, std::uint32_t k) {
  // Links (bone 3, 0.25), (bone 3, 0.25), (bone 5, 0.5) give {3: 0.5, 5: 0.5}. The order of the
  // links and a bone split over several of them therefore make no difference to the comparison.
  std::map<std::int32_t, double> out;
  const std::uint32_t links = mesh.link_count();
  double sum = 0;
  for (std::uint32_t i = 0; i < links; ++i) {
    const double w = std::max(0.0f, mesh.link_weights[std::size_t{k} * links + i]);
    out[mesh.link_bones[std::size_t{k} * links + i]] += w;
    sum += w;
  }
  // Bones of zero weight are dropped, so a link that only fills up a layout does not count as a
  // difference. erase already returns the next entry, hence the step forward for kept entries
  // only. The division is reached only with a weight above 0, so sum is not 0 there; a vertex
  // without any positive weight gives an empty map.
  for (auto it = out.begin(); it != out.end();) {
    if (it->second == 0) {
      it = out.erase(it);
      continue;
    }
    it->second /= sum;
    ++it;
  }
  return out;
}

// The window of a mesh's index list that the round trip is expected to keep, as first index and
// count. With levels of detail it is that of the first level: offset 30 and 100 triangles give
// {30, 300}. Without levels, or with a window that does not fit the list, it is the whole list.
std::pair<std::size_t, std::size_t> detailed_range(const ogf::Mesh& mesh) {
  if (!mesh.lods.empty() && mesh.lods.front().offset >= 0) {
    const std::size_t offset = static_cast<std::size_t>(mesh.lods.front().offset);
    const std::size_t count = 3 * std::size_t{mesh.lods.front().tris};
    // The offset is checked first so that the unsigned subtraction cannot wrap, and subtracting
    // instead of adding offset and count keeps a huge count from overflowing into a match.
    if (offset <= mesh.indices.size() && count <= mesh.indices.size() - offset) return {offset, count};
  }
  return {0, mesh.indices.size()};
}

// Here a is the source and c what came back. A failed ASSERT leaves only this function, so the
// calling test goes on with its other comparisons; the same holds for the other compare functions.
void compare_meshes(const ogf::Model& a, const ogf::Model& c, Differences& d) {
  ASSERT_EQ(a.meshes.size(), c.meshes.size());
  for (std::size_t m = 0; m < a.meshes.size(); ++m) {
    SCOPED_TRACE("mesh " + std::to_string(m));
    const ogf::Mesh& ma = a.meshes[m];
    const ogf::Mesh& mc = c.meshes[m];
    EXPECT_EQ(ma.texture, mc.texture);
    EXPECT_EQ(ma.shader, mc.shader);
    ASSERT_EQ(ma.vertex_count, mc.vertex_count);
    // A changed type id is no failure by itself: it goes into the report, and the id that was
    // written is judged on its own just below.
    if (ma.vertex_type_id != mc.vertex_type_id)
      d.layouts.push_back("mesh " + std::to_string(m) + ": " + ma.layout->name + " (" + hex(ma.vertex_type_id) +
                          ") -> " + mc.layout->name + " (" + hex(mc.vertex_type_id) + ")");
    // The type id the games' own files hold for the layout (engine-facts.md,
    // section 8: 4 for the 4-link meshes of stalker_hero_1.ogf); glTF keeps
    // no id, so 1 and 2 links get the constants, which both games read.
    const std::uint32_t links = mc.link_count();
    // With 3 or 4 links the expected id is the number of links itself.
    EXPECT_EQ(mc.vertex_type_id, links == 1 ? ogf::VERTEX_TYPE_1_LINK : links == 2 ? ogf::VERTEX_TYPE_2_LINKS : links);
    // The written mesh keeps no levels of detail, which is why its whole index list is held
    // against the source's detailed window at the end of the loop.
    EXPECT_TRUE(mc.lods.empty());
    // Vertices are compared number by number, so the round trip may neither reorder, merge nor
    // split them.
    for (std::uint32_t k = 0; k < ma.vertex_count; ++k) {
      for (int i = 0; i < 3; ++i) {
        d.positions = std::max(d.positions, static_cast<double>(std::abs(ma.positions[3 * k + i] - mc.positions[3 * k + i])));
        // Equality is exact for positions and texture coordinates, so their figures in the report
        // can differ from 0 only in a run that fails here too.
        EXPECT_EQ(ma.positions[3 * k + i], mc.positions[3 * k + i]) << "vertex " << k;
      }
      for (int i = 0; i < 2; ++i) {
        d.uvs = std::max(d.uvs, static_cast<double>(std::abs(ma.uvs[2 * k + i] - mc.uvs[2 * k + i])));
        EXPECT_EQ(ma.uvs[2 * k + i], mc.uvs[2 * k + i]) << "vertex " << k;
      }
      const float* na = &ma.normals[3 * k];
      // The source normal need not have unit length, so it is scaled to it before the comparison.
      // The written one is taken as stored and so has to be of unit length itself. A source normal
      // of length 0 has no direction and is passed over.
      const double length = std::sqrt(double{na[0]} * na[0] + double{na[1]} * na[1] + double{na[2]} * na[2]);
      if (length > 0)
        for (int i = 0; i < 3; ++i) {
          const double diff = std::abs(na[i] / length - mc.normals[3 * k + i]);
          d.normals = std::max(d.normals, diff);
          EXPECT_LE(diff, 1e-5) << "vertex " << k;
        }
      const std::map<std::int32_t, double> wa = weights_of(ma, k), wc = weights_of(mc, k);
      // The union of the bones of both sides: insert leaves bones already present alone. A bone
      // found on one side only counts as 0 on the other, so a lost link of weight 0.3 shows as a
      // difference of 0.3.
      std::map<std::int32_t, double> all = wa;
      all.insert(wc.begin(), wc.end());
      for (const auto& [bone, unused] : all) {
        (void)unused;
        const double diff = std::abs((wa.count(bone) ? wa.at(bone) : 0.0) - (wc.count(bone) ? wc.at(bone) : 0.0));
        d.weights = std::max(d.weights, diff);
        EXPECT_LE(diff, 1e-6) << "vertex " << k << ", bone " << bone;
      }
    }
    // The index values are compared without any shift: only the place in the list moves by first,
    // while the vertex numbers stay those of the whole mesh.
    const auto [first, count] = detailed_range(ma);
    ASSERT_EQ(count, mc.indices.size());
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(ma.indices[first + i], mc.indices[i]) << "index " << i;
  }
}

// Bones are matched by position, not looked up by name, so this also proves that their order is
// kept. compare_motions relies on that when it uses one bone number for the source's tracks and
// the written ones.
void compare_skeleton(const ogf::Model& a, const ogf::Model& c, Differences& d) {
  ASSERT_EQ(a.bones.size(), c.bones.size());
  ASSERT_EQ(c.ik.size(), c.bones.size());
  for (std::size_t b = 0; b < a.bones.size(); ++b) {
    SCOPED_TRACE("bone " + a.bones[b].name);
    EXPECT_EQ(lower(a.bones[b].name), c.bones[b].name);
    EXPECT_EQ(lower(a.bones[b].parent_name), c.bones[b].parent_name);
    const ogf::IkRecord& ia = a.ik[b];
    const ogf::IkRecord& ic = c.ik[b];
    EXPECT_EQ(ia.game_mtl_name, ic.game_mtl_name);
    EXPECT_EQ(ia.shape_type, ic.shape_type);
    EXPECT_EQ(ia.shape_flags, ic.shape_flags);
    EXPECT_EQ(ia.box, ic.box);
    EXPECT_EQ(ia.sphere, ic.sphere);
    EXPECT_EQ(ia.cylinder, ic.cylinder);
    // Where the source record has no joint part there is nothing to hold the written joint values
    // against, so they stay unchecked.
    if (ia.has_joint) {
      EXPECT_EQ(ia.joint_type, ic.joint_type);
      EXPECT_EQ(ia.limits, ic.limits);
      EXPECT_EQ(ia.joint_spring, ic.joint_spring);
      EXPECT_EQ(ia.joint_damping, ic.joint_damping);
      EXPECT_EQ(ia.joint_flags, ic.joint_flags);
      EXPECT_EQ(ia.break_force, ic.break_force);
      EXPECT_EQ(ia.break_torque, ic.break_torque);
      EXPECT_EQ(ia.friction, ic.friction);
    }
    EXPECT_EQ(ia.mass, ic.mass);
    EXPECT_EQ(ia.mass_center, ic.mass_center);
    const gltfwriter::Mat4 ma = bind_matrix(ia), mc = bind_matrix(ic);
    // The limit applies to each matrix element, which covers rotation and translation of the bind
    // pose in one pass.
    for (int i = 0; i < 16; ++i) {
      d.bind = std::max(d.bind, std::abs(ma[i] - mc[i]));
      EXPECT_LE(std::abs(ma[i] - mc[i]), 1e-5) << "bind matrix element " << i;
    }
  }
}

// The source motions in the export's order, each with the track of each
// bone of the model (none where its parameters name the bone not).
struct SourceMotion {
  // Both pointers reach into models the test has read, which must stay alive and unchanged until
  // the comparison is done. def is null where the model has no definition for the motion, and the
  // definition is then not compared.
  const ogf::MotionKeys* keys;
  const ogf::MotionDef* def;
  std::vector<std::optional<std::uint32_t>> track_of_bone;
};

// The track that drives each bone of the model, found by name, because a motion file numbers its
// tracks by its own parameters and not by the model's bones. The first partition entry with the
// name wins; a bone that no partition names stays empty.
std::vector<std::optional<std::uint32_t>> tracks_by_names(const ogf::Model& model, const ogf::MotionParams& params) {
  std::vector<std::optional<std::uint32_t>> out(model.bones.size());
  for (std::size_t b = 0; b < model.bones.size(); ++b)
    for (const ogf::Partition& p : params.partitions)
      for (const ogf::PartitionBone& bone : p.bones)
        if (!out[b] && common::equal_ignoring_case(bone.name, model.bones[b].name)) out[b] = bone.track;
  return out;
}

// Compares the written motion file o with the expected motions, pair by pair in order. The test
// passes the model read back from the written OGF as a, which supplies the bone names and the bind
// pose for bones without a track.
void compare_motions(const ogf::Model& a, const std::vector<SourceMotion>& expected, const ogf::Model& o,
                     Differences& d) {
  ASSERT_EQ(expected.size(), o.motions.size());
  ASSERT_TRUE(o.motion_params.has_value());
  ASSERT_EQ(o.motion_params->motions.size(), expected.size());
  for (std::size_t m = 0; m < expected.size(); ++m) {
    const ogf::MotionKeys& ka = *expected[m].keys;
    const ogf::MotionKeys& kc = o.motions[m];
    SCOPED_TRACE("motion " + ka.name);
    EXPECT_EQ(lower(ka.name), kc.name);
    ASSERT_EQ(ka.frames, kc.frames);
    const ogf::MotionDef& dc = o.motion_params->motions[m];
    if (expected[m].def != nullptr) {
      const ogf::MotionDef& da = *expected[m].def;
      EXPECT_EQ(da.flags, dc.flags);
      EXPECT_EQ(da.bone_or_part, dc.bone_or_part);
      EXPECT_EQ(da.speed, dc.speed);
      EXPECT_EQ(da.power, dc.power);
      EXPECT_EQ(da.accrue, dc.accrue);
      EXPECT_EQ(da.falloff, dc.falloff);
      ASSERT_EQ(da.marks.size(), dc.marks.size());
      for (std::size_t k = 0; k < da.marks.size(); ++k) {
        EXPECT_EQ(da.marks[k].name, dc.marks[k].name);
        EXPECT_EQ(da.marks[k].intervals, dc.marks[k].intervals);
      }
    }
    // The written file holds a track for every bone, in the order of the model's bones, so bone b
    // is simply track b there, whatever number it had in the source.
    ASSERT_EQ(kc.tracks.size(), a.bones.size());
    for (std::size_t b = 0; b < a.bones.size(); ++b) {
      SCOPED_TRACE("bone " + a.bones[b].name);
      const ogf::TrackKeys& tc = kc.tracks[b];
      const std::optional<std::uint32_t> source = expected[m].track_of_bone[b];
      // A source track counts only if the bone is named, the number lies within the motion's
      // tracks and the track is usable. Otherwise the bone is expected to rest in its bind pose in
      // every frame.
      const ogf::TrackKeys* ta = source && *source < ka.tracks.size() && ka.tracks[*source].usable ? &ka.tracks[*source] : nullptr;
      double step[3] = {0, 0, 0};
      if (ta != nullptr)
        for (int i = 0; i < 3; ++i) {
          double low = ta->translations[0][i], high = low;
          for (const auto& t : ta->translations) low = std::min(low, t[i]), high = std::max(high, t[i]);
          // 8-bit keys run from -127 to 127, which is 254 steps over the extent of the axis: a
          // track moving from 0 to 2.54 may be off by 0.01. An axis that does not move has step 0
          // and is left with the 1e-6 allowed for rounding.
          step[i] = (high - low) / 254;
        }
      for (std::uint32_t f = 0; f < ka.frames; ++f) {
        ogf::KeyRotation qa;
        ogf::KeyTranslation pa;
        if (ta != nullptr) {
          // A held track stores a single key that stands for all frames, so it is read at index 0
          // whatever the frame.
          qa = ta->rotations[ta->rotation_held ? 0 : f];
          pa = ta->translations[ta->translation_held ? 0 : f];
        } else {
          // A bone no track drives holds its bind pose.
          qa = gltfwriter::key_of_rotation(gltfwriter::rest_rotation(a.ik[b].bind_rot.data()));
          pa = {a.ik[b].bind_pos[0], a.ik[b].bind_pos[1], a.ik[b].bind_pos[2]};
        }
        const ogf::KeyRotation& qc = tc.rotations[tc.rotation_held ? 0 : f];
        const ogf::KeyTranslation& pc = tc.translations[tc.translation_held ? 0 : f];
        // Keys stored as rounded integers decode to quaternions slightly off unit length, so both
        // sides are scaled before their components are compared.
        const auto unit = [](const ogf::KeyRotation& q) {
          const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
          return ogf::KeyRotation{q[0] / n, q[1] / n, q[2] / n, q[3] / n};
        };
        const ogf::KeyRotation ua = unit(qa), uc = unit(qc);
        // q and -q are the same rotation, so the smaller of the two distances counts: (0, 0, 0, 1)
        // against (0, 0, 0, -1) gives same = 2 and opposite = 0, hence no difference.
        double same = 0, opposite = 0;
        for (int i = 0; i < 4; ++i) {
          same = std::max(same, std::abs(ua[i] - uc[i]));
          opposite = std::max(opposite, std::abs(ua[i] + uc[i]));
        }
        const double rotation = std::min(same, opposite);
        d.rotations = std::max(d.rotations, rotation);
        EXPECT_LE(rotation, 1.0 / 32767 + 1e-6) << "frame " << f;
        for (int i = 0; i < 3; ++i) {
          const double diff = std::abs(pa[i] - pc[i]);
          d.translations = std::max(d.translations, diff);
          EXPECT_LE(diff, step[i] + 1e-6) << "frame " << f << ", axis " << i;
        }
      }
    }
  }
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class RealRoundTrip : public ::testing::TestWithParam<Case> {};

// The model goes through vortig to a .glb and through fictor back to an OGF, with a motion file
// beside it if there are animations. The expectation is built from the source files alone, never
// from the .glb. A second fictor run without --omf then checks what happens to the references.
TEST_P(RealRoundTrip, ComesBackAsItWent) {
  const Case& c = GetParam();
  const std::filesystem::path model_path = reference_file(c.model);
  // The shared files may be absent on a machine; the case is then skipped instead of failing.
  if (!std::filesystem::exists(model_path)) GTEST_SKIP() << "no " << model_path;
  ScratchDirectory scratch;
  const std::string glb = scratch.file("model.glb"), ogf_path = scratch.file("model.ogf"),
                    omf_path = scratch.file("model.omf");
  std::vector<std::string> export_arguments = {model_path.string(), glb};
  for (const char* file : c.command_line) export_arguments.push_back(reference_file(file).string());
  const ToolRun exported = ogf_test::run_vortig(export_arguments);
  ASSERT_EQ(exported.status, 0) << exported.console;
  // vortig's console is the only witness of how many animations it exported. The count decides
  // about --omf and the references below, and it must agree with the motions expected from the
  // source files.
  const std::size_t animations = count_of(exported.console, "glTF: animation '");

  const ogf::Model a = read_back(model_path);
  std::vector<ogf::Model> motion_files;
  // All motion files are read before the first pointer into them is taken, so the growing vector
  // cannot move a model that expected already points into.
  for (const char* file : c.motion_files) motion_files.push_back(read_back(reference_file(file)));
  std::vector<SourceMotion> expected;
  for (std::size_t m = 0; m < a.motions.size(); ++m) {
    std::vector<std::optional<std::uint32_t>> tracks(a.bones.size());
    if (a.motion_params) {
      tracks = tracks_by_names(a, *a.motion_params);
    } else {
      // Without parameters there are no names to go by, so track b is taken to drive bone b.
      for (std::size_t b = 0; b < a.bones.size(); ++b) tracks[b] = static_cast<std::uint32_t>(b);
    }
    expected.push_back({&a.motions[m], a.motion_params && m < a.motion_params->motions.size() ? &a.motion_params->motions[m] : nullptr, tracks});
  }
  // The model's own motions come first, then those of each motion file in turn. compare_motions
  // pairs them with the written motions by position, so this has to be the order of the export.
  for (const ogf::Model& file : motion_files)
    for (std::size_t m = 0; m < file.motions.size(); ++m)
      expected.push_back({&file.motions[m], &file.motion_params->motions[m], tracks_by_names(a, *file.motion_params)});
  ASSERT_EQ(animations, expected.size()) << exported.console;

  std::vector<std::string> arguments = {"ogf", glb, ogf_path};
  if (animations > 0) arguments.insert(arguments.end(), {"--omf", omf_path});
  const FictorRun written = ogf_test::run_fictor(arguments);
  ASSERT_EQ(written.status, 0) << written.err;
  const ogf::Model back = read_back(ogf_path);

  Differences d;
  compare_skeleton(a, back, d);
  compare_meshes(a, back, d);
  EXPECT_EQ(a.user_data, back.user_data);
  EXPECT_EQ(a.lod_reference, back.lod_reference);
  ASSERT_EQ(a.description.has_value(), back.description.has_value());
  if (a.description) {
    EXPECT_EQ(a.description->source_file, back.description->source_file);
    EXPECT_EQ(a.description->creator, back.description->creator);
    EXPECT_EQ(a.description->modify_time, back.description->modify_time);
  }
  std::vector<std::string> refs;
  // The source may hold its references in either of two forms; the first that is present and not
  // empty supplies the names. The written model is expected to use the counted form whichever the
  // source had.
  for (const auto* r : {&a.motion_refs_list, &a.motion_refs_counted})
    if (r->has_value() && refs.empty()) refs = (*r)->names;
  // The written model must also reference the new motion file, after the source's references:
  // "model" is the name of model.omf without its extension.
  if (animations > 0) refs.push_back("model");
  ASSERT_TRUE(back.motion_refs_counted.has_value() || refs.empty());
  if (!refs.empty()) {
    EXPECT_EQ(back.motion_refs_counted->names, refs);
  }
  std::vector<std::filesystem::path> omfs;
  if (animations > 0) {
    omfs.push_back(omf_path);
    const ogf::Model o = read_back(omf_path);
    // The model that came back is passed, not the source, since the written tracks belong to its
    // skeleton. The track numbers in expected were found with the source's bones, which
    // compare_skeleton has matched one to one.
    compare_motions(back, expected, o, d);
    // The partitions name the same bones.
    if (!motion_files.empty()) {
      const ogf::MotionParams& pa = *motion_files.front().motion_params;
      ASSERT_EQ(pa.partitions.size(), o.motion_params->partitions.size());
      for (std::size_t p = 0; p < pa.partitions.size(); ++p) {
        EXPECT_EQ(lower(pa.partitions[p].name), o.motion_params->partitions[p].name);
        std::vector<std::string> na, nc;
        for (const auto& bone : pa.partitions[p].bones) na.push_back(lower(bone.name));
        for (const auto& bone : o.motion_params->partitions[p].bones) nc.push_back(bone.name);
        // The order of the bones within a partition may change; only the set of names has to be
        // the same, so both lists are sorted first.
        std::sort(na.begin(), na.end());
        std::sort(nc.begin(), nc.end());
        EXPECT_EQ(na, nc);
      }
    }
  }
  ogf_test::expect_engine_loads(ogf_path, omfs);
  std::string layouts;
  for (const std::string& l : d.layouts) layouts += "; " + l;
  std::printf("round trip %s: positions %g, uvs %g, normals %g, weights %g, bind %g, rotations %g, translations %g%s\n",
              c.model, d.positions, d.uvs, d.normals, d.weights, d.bind, d.rotations, d.translations, layouts.c_str());

  // Without --omf: a model whose motions all came from the files it
  // references references them again and holds none.
  const std::string plain = scratch.file("plain.ogf");
  const FictorRun without = ogf_test::run_fictor({"ogf", glb, plain});
  ASSERT_EQ(without.status, 0) << without.err;
  const ogf::Model p = read_back(plain);
  EXPECT_TRUE(p.motions.empty());
  if (animations > 0) {
    // Takes off the "model" added above, which leaves exactly the references of the source.
    refs.pop_back();
    ASSERT_TRUE(p.motion_refs_counted.has_value());
    EXPECT_EQ(p.motion_refs_counted->names, refs);
  }
  ogf_test::expect_engine_loads(plain, {});
}

// A model whose texture has a bump pair: the export writes its stored
// tangent frames as TANGENT, and fictor ogf makes the tangents and
// binormals back from it. Two quads facing +y with v along +z, one with u
// along +x (tangent (1, 0, 0)) and one with u along -x (tangent
// (-1, 0, 0)), binormal (0, 0, 1) both: the two handednesses, glTF's w of
// -1 and +1. Each comes back within float rounding.
TEST(BumpPairRoundTrip, TangentsAndBinormalsComeBack) {
  ScratchDirectory scratch;
  const std::filesystem::path game = scratch.path() / "gamedata", textures = game / "textures";
  // vortig gets nothing but the model's path, so the textures have to lie where they can be found
  // from it: a textures folder beside meshes under one gamedata folder.
  std::filesystem::create_directories(textures / "fx");
  std::filesystem::create_directories(game / "meshes");
  // The texture, its description naming the pair, and the pair of a flat
  // normal map.
  imagecodec::Image flat;
  flat.format = D3DFMT_A8R8G8B8;
  flat.levels.push_back({4, 4, {}});
  // Blue, green, red, alpha in memory: blue full with red and green in the middle is the normal
  // (0, 0, 1) in every pixel. The same image serves as the colour texture and as the source of the
  // pair.
  for (int i = 0; i < 16; ++i) flat.levels[0].pixels.insert(flat.levels[0].pixels.end(), {0xFF, 0x80, 0x80, 0xFF});
  ASSERT_EQ(imagecodec::write_dds(flat, (textures / "fx" / "plate.dds").string().c_str()), imagecodec::WriteError::NONE);
  ASSERT_TRUE(write_file(textures / "textures.ltx",
                         std::string("[specification]\nfx\\plate = bump_mode[use:fx\\plate_bump], material[0.00]\n")));
  bumpmap::EncodedBump pair;
  ASSERT_EQ(bumpmap::encode_bump_pair(flat, nullptr, nullptr, bumpmap::YAxis::UP, pair), bumpmap::EncodeError::NONE);
  // The name has to match the one after use: in textures.ltx, or the export would not connect the
  // pair with the texture.
  ASSERT_EQ(bumpmap::write_bump_pair(pair, (textures / "fx" / "plate_bump").string()).error, bumpmap::WriteError::NONE);

  struct Corner {
    std::array<float, 3> position;
    std::array<float, 2> uv;
    float tangent_x;
  };
  // In the second quad u falls from 1 at x = 2 to 0 at x = 3, which turns its tangent to -x. The
  // cross product of normal and tangent is (0, 0, -1) for the first quad, against the binormal,
  // and (0, 0, 1) for the second, along it.
  const Corner corners[8] = {
      {{0, 0, 0}, {0, 0}, 1},  {{1, 0, 0}, {1, 0}, 1},  {{0, 0, 1}, {0, 1}, 1},  {{1, 0, 1}, {1, 1}, 1},
      {{2, 0, 0}, {1, 0}, -1}, {{3, 0, 0}, {0, 0}, -1}, {{2, 0, 1}, {1, 1}, -1}, {{3, 0, 1}, {0, 1}, -1},
  };
  std::vector<std::uint8_t> records;
  for (const Corner& c : corners) {
    std::vector<std::uint8_t> r = make_vertex_record(ogf::VERTEX60, c.position, {0, 1, 0}, c.uv);
    common::store_f32(r.data() + ogf::VERTEX60.normal_offset + ogf::TANGENT_AFTER_NORMAL, c.tangent_x);
    // The 8 bytes skip x and y, so the 1 lands in the binormal's z.
    common::store_f32(r.data() + ogf::VERTEX60.normal_offset + ogf::BINORMAL_AFTER_NORMAL + 8, 1);
    records.insert(records.end(), r.begin(), r.end());
  }
  ChunkBuilder b;
  b.header_v4(1).texture("fx\\plate").vertices(3, 1, 8, records).indices(4, {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6});
  const std::filesystem::path model = game / "meshes" / "plate.ogf";
  ASSERT_TRUE(write_file(model, b.data()));

  const std::string glb = scratch.file("plate.glb"), back_path = scratch.file("back.ogf");
  const ToolRun exported = ogf_test::run_vortig({model.string(), glb});
  ASSERT_EQ(exported.status, 0) << exported.console;
  // Makes sure the pair was really found: tangents are exported because of it, and without it the
  // comparison below would not test the stored frames.
  ASSERT_NE(exported.console.find("glTF: texture fx\\plate_bump (normal map) embedded\n"), std::string::npos)
      << exported.console;
  const FictorRun written = ogf_test::run_fictor({"ogf", glb, back_path});
  ASSERT_EQ(written.status, 0) << written.err;
  const ogf::Model a = read_back(model), back = read_back(back_path);
  ASSERT_EQ(back.meshes.size(), 1u);
  // 8 vertices of 3 floats. The size is asserted before the loop indexes the array; i / 3 is the
  // vertex, so i = 12 is the x of vertex 4, the first with tangent -1.
  ASSERT_EQ(back.meshes[0].tangents.size(), 24u);
  for (std::size_t i = 0; i < 24; ++i) {
    EXPECT_NEAR(back.meshes[0].tangents[i], a.meshes[0].tangents[i], 1e-6) << "vertex " << i / 3;
    EXPECT_NEAR(back.meshes[0].binormals[i], a.meshes[0].binormals[i], 1e-6) << "vertex " << i / 3;
  }
}

INSTANTIATE_TEST_SUITE_P(SharedFiles, RealRoundTrip, ::testing::ValuesIn(CASES), [](const auto& info) {
  std::string name = std::filesystem::path(info.param.model).stem().string();
  // Test names within a suite must be unique, and dev_flashlight_hud occurs both under real-models
  // and under real-gamedata; the prefix tells them apart. rfind with position 0 tests for a
  // leading match only. The file stems must consist of letters, digits and underscores, as
  // googletest allows nothing else in these names.
  if (std::string(info.param.model).rfind("real-gamedata", 0) == 0) name = "gamedata_" + name;
  return name;
});

}  // namespace
