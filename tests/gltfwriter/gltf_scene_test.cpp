// The glTF scene of a model built in code, without a tool run: GltfScene
// makes the document, GltfDocument gives the .glb bytes in memory, and
// tinygltf reads them back. Tables of the skeleton's parents, the level
// of detail a mesh's triangles come from, and each vertex's joints and
// weights, every expected value worked out by hand.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gltfwriter/gltf_scene.h"
#include "gltfwriter/gltf_texts.h"
#include "tests/gltfwriter/gltf_test_support.h"
#include "tests/support/console_capture.h"

namespace {

using gltf_test::accessor_values;

// A mesh of four vertices at the corners of a unit square, with the links
// given for every vertex (link_count() of them each), and its indices.
ogf::Mesh square_mesh(const ogf::VertexLayout& layout, const std::vector<std::int32_t>& bones = {},
                      const std::vector<float>& weights = {},
                      std::vector<std::uint16_t> indices = {0, 1, 2, 1, 2, 3, 2, 3, 0},
                      std::vector<ogf::SwiLod> lods = {}) {
  ogf::Mesh mesh;
  mesh.layout = &layout;
  mesh.vertex_count = 4;
  mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  mesh.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  mesh.uvs = std::vector<float>(8, 0);
  for (int k = 0; k < 4; ++k) {
    mesh.link_bones.insert(mesh.link_bones.end(), bones.begin(), bones.end());
    mesh.link_weights.insert(mesh.link_weights.end(), weights.begin(), weights.end());
  }
  mesh.indices = std::move(indices);
  mesh.lods = std::move(lods);
  return mesh;
}

// Bones (name, parent name), each with an IK record when ik_records says
// so (at rest where its parent is).
void add_bones(ogf::Model& model, const std::vector<std::pair<std::string, std::string>>& bones,
               std::size_t ik_records) {
  for (const auto& [name, parent] : bones) model.bones.push_back(ogf::SkeletonBone{name, parent, {}});
  model.ik.resize(ik_records);
  model.has_ik = ik_records > 0;
}

struct Scene {
  tinygltf::Model gltf;
  std::string console;
};

// The .glb bytes of the model's scene, as the export makes it, read back,
// with the console lines of what it says.
Scene scene_of(const ogf::Model& model) {
  CapturedFile capture;
  std::vector<std::uint8_t> glb;
  {
    gltfwriter::ExportNotes notes;
    gltfwriter::GltfScene scene(model, "gltf_scene_test");
    if (scene.build_skeleton(notes)) scene.add_model_motions(notes);
    glb = scene.take_document(assets::TextureImages{}, notes).glb_bytes();
    common::BufferedWriter console(capture.file());
    for (const gltfwriter::ExportNote& note : notes) gltfwriter::gltf_text::note_line(console, note);
  }
  Scene out;
  out.console = capture.text();
  tinygltf::TinyGLTF loader;
  std::string error, warning;
  EXPECT_FALSE(glb.empty());
  EXPECT_TRUE(loader.LoadBinaryFromMemory(&out.gltf, &error, &warning, glb.data(),
                                          static_cast<unsigned int>(glb.size())))
      << error << warning;
  return out;
}

const tinygltf::Primitive& first_primitive(const tinygltf::Model& gltf) {
  return gltf.meshes.at(0).primitives.at(0);
}

// ---- the skeleton ----

struct SkeletonCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> bones;
  std::size_t ik_records;
  bool skinned_mesh = true;
  // The parent of each bone's node (-1 for a root); empty where the scene
  // has no skeleton.
  std::vector<int> parents;
  std::string console;
};

TEST(GltfScene, SkeletonsFromTheBoneNames) {
  const std::string no_ik = "glTF: the model has bones but no IK data for them; written without its skeleton\n";
  const SkeletonCase cases[] = {
      {.name = "no bones", .bones = {}, .ik_records = 0, .parents = {}, .console = ""},
      {.name = "bones without IK records",
       .bones = {{"root", ""}, {"arm", "root"}},
       .ik_records = 0,
       .parents = {},
       .console = no_ik},
      {.name = "an IK record for one bone of two",
       .bones = {{"root", ""}, {"arm", "root"}},
       .ik_records = 1,
       .parents = {},
       .console = no_ik},
      // Nothing that bones would move: said nowhere.
      {.name = "bones without IK records and a static mesh",
       .bones = {{"root", ""}, {"arm", "root"}},
       .ik_records = 0,
       .skinned_mesh = false,
       .parents = {},
       .console = ""},
      {.name = "a chain",
       .bones = {{"root", ""}, {"arm", "root"}, {"hand", "arm"}},
       .ik_records = 3,
       .parents = {-1, 0, 1},
       .console = ""},
      {.name = "a parent that comes later in the file",
       .bones = {{"root", ""}, {"hand", "arm"}, {"arm", "root"}},
       .ik_records = 3,
       .parents = {-1, 2, 0},
       .console = ""},
      {.name = "a parent name that no bone has",
       .bones = {{"root", ""}, {"arm", "nobody"}},
       .ik_records = 2,
       .parents = {-1, -1},
       .console = ""},
      // The first bone of a cycle in file order gives up its parent; that
      // ends the cycle for the others.
      {.name = "two bones each other's parent",
       .bones = {{"root", ""}, {"x", "y"}, {"y", "x"}},
       .ik_records = 3,
       .parents = {-1, -1, 1},
       .console = ""},
      {.name = "a bone of its own parent",
       .bones = {{"root", ""}, {"self", "self"}},
       .ik_records = 2,
       .parents = {-1, -1},
       .console = ""},
      // A bone whose chain leads into a cycle, but not back to itself,
      // keeps its parent.
      {.name = "a bone hanging from a cycle after it",
       .bones = {{"root", ""}, {"w", "x"}, {"x", "y"}, {"y", "x"}},
       .ik_records = 4,
       .parents = {-1, 2, -1, 2},
       .console = ""},
      {.name = "parent names in another case",
       .bones = {{"Root", ""}, {"ARM", "root"}, {"hand", "Arm"}},
       .ik_records = 3,
       .parents = {-1, 0, 1},
       .console = ""},
      // A name of the same case wins over one that differs in case only.
      {.name = "a parent name in two cases",
       .bones = {{"root", ""}, {"Arm", "root"}, {"arm", "root"}, {"hand", "arm"}},
       .ik_records = 4,
       .parents = {-1, 0, 0, 2},
       .console = ""},
  };
  for (const SkeletonCase& c : cases) {
    SCOPED_TRACE(c.name);
    ogf::Model model;
    add_bones(model, c.bones, c.ik_records);
    model.meshes.push_back(c.skinned_mesh ? square_mesh(ogf::VERTEX60, {0}, {1}) : square_mesh(ogf::VERTEX32));
    const Scene scene = scene_of(model);
    EXPECT_EQ(scene.console, c.console);
    const tinygltf::Model& gltf = scene.gltf;
    const std::size_t bone_count = c.parents.size();
    ASSERT_EQ(gltf.meshes.size(), 1u);

    if (bone_count == 0) {
      // The mesh's node alone, not skinned.
      ASSERT_EQ(gltf.nodes.size(), 1u);
      EXPECT_EQ(gltf.nodes[0].mesh, 0);
      EXPECT_EQ(gltf.nodes[0].skin, -1);
      EXPECT_TRUE(gltf.skins.empty());
      EXPECT_EQ(first_primitive(gltf).attributes.count("JOINTS_0"), 0u);
      continue;
    }
    // The bones are nodes 0 to n - 1, parented through their children.
    std::vector<int> parents(bone_count, -1);
    for (std::size_t n = 0; n < bone_count; ++n) {
      EXPECT_EQ(gltf.nodes[n].name, c.bones[n].first);
      for (int child : gltf.nodes[n].children) {
        ASSERT_LT(static_cast<std::size_t>(child), bone_count);
        parents[static_cast<std::size_t>(child)] = static_cast<int>(n);
      }
    }
    EXPECT_EQ(parents, c.parents);
    // Several roots are held by one node "skeleton", which the scene
    // shows; one root is shown itself.
    std::vector<int> roots;
    for (std::size_t b = 0; b < bone_count; ++b)
      if (c.parents[b] < 0) roots.push_back(static_cast<int>(b));
    const std::vector<int>& scene_nodes = gltf.scenes.at(0).nodes;
    if (roots.size() > 1) {
      ASSERT_GT(gltf.nodes.size(), bone_count);
      EXPECT_EQ(gltf.nodes[bone_count].name, "skeleton");
      EXPECT_EQ(gltf.nodes[bone_count].children, roots);
      EXPECT_EQ(scene_nodes.front(), static_cast<int>(bone_count));
    } else {
      EXPECT_EQ(scene_nodes.front(), roots.front());
    }
    // The skinned mesh has every bone as a joint.
    ASSERT_EQ(gltf.skins.size(), 1u);
    std::vector<int> joints;
    for (std::size_t b = 0; b < bone_count; ++b) joints.push_back(static_cast<int>(b));
    EXPECT_EQ(gltf.skins[0].joints, joints);
    EXPECT_EQ(first_primitive(gltf).attributes.count("JOINTS_0"), 1u);
  }
}

// ---- the level of detail ----

struct LodCase {
  const char* name;
  std::vector<ogf::SwiLod> lods;
  std::vector<double> indices;  // as written: each triangle's order reversed
};

TEST(GltfScene, TrianglesOfTheMostDetailedLevelWhereItFits) {
  // The index list (0 1 2) (1 2 3) (2 3 0), 9 indices.
  const std::vector<double> whole = {0, 2, 1, 1, 3, 2, 2, 0, 3};
  const LodCase cases[] = {
      {.name = "no levels", .lods = {}, .indices = whole},
      {.name = "the first level, from index 3",
       .lods = {{.offset = 3, .tris = 2, .verts = 4}, {.offset = 0, .tris = 1, .verts = 3}},
       .indices = {1, 3, 2, 2, 0, 3}},
      {.name = "a level that ends where the list does",
       .lods = {{.offset = 6, .tris = 1, .verts = 3}},
       .indices = {2, 0, 3}},
      {.name = "a level one triangle past the end",
       .lods = {{.offset = 6, .tris = 2, .verts = 4}},
       .indices = whole},
      {.name = "a level that starts past the end", .lods = {{.offset = 10, .tris = 0, .verts = 0}}, .indices = whole},
      {.name = "a negative offset", .lods = {{.offset = -3, .tris = 1, .verts = 3}}, .indices = whole},
      // Only the first level counts: where it does not fit, the whole list
      // is written, though the second would fit.
      {.name = "a first level that does not fit before one that would",
       .lods = {{.offset = 6, .tris = 2, .verts = 4}, {.offset = 0, .tris = 1, .verts = 3}},
       .indices = whole},
  };
  for (const LodCase& c : cases) {
    SCOPED_TRACE(c.name);
    ogf::Model model;
    model.meshes.push_back(square_mesh(ogf::VERTEX32, {}, {}, {0, 1, 2, 1, 2, 3, 2, 3, 0}, c.lods));
    const Scene scene = scene_of(model);
    EXPECT_EQ(scene.console, "");
    ASSERT_EQ(scene.gltf.meshes.size(), 1u);
    EXPECT_EQ(accessor_values(scene.gltf, first_primitive(scene.gltf).indices), c.indices);
  }
}

// ---- the skin ----

struct SkinCase {
  const char* name;
  const ogf::VertexLayout* layout;
  std::vector<std::int32_t> bones;  // every vertex's links
  std::vector<float> weights;
  std::vector<double> joints;  // every vertex's JOINTS_0; empty: none written
  std::vector<double> vertex_weights;
  std::string console;
};

TEST(GltfScene, JointsAndWeightsOfEachVertex) {
  // Two bones, each with its IK record.
  const std::string missing =
      "glTF: mesh 0: 4 vertices name bones the model does not have; they follow the bones they name that it has, or "
      "bone 0\n";
  const SkinCase cases[] = {
      {.name = "a static mesh", .layout = &ogf::VERTEX32, .bones = {}, .weights = {}, .joints = {},
       .vertex_weights = {}, .console = ""},
      {.name = "one link", .layout = &ogf::VERTEX60, .bones = {1}, .weights = {1}, .joints = {1, 0, 0, 0},
       .vertex_weights = {1, 0, 0, 0}, .console = ""},
      {.name = "two links", .layout = &ogf::VERTEX64, .bones = {0, 1}, .weights = {0.75f, 0.25f},
       .joints = {0, 1, 0, 0}, .vertex_weights = {0.75, 0.25, 0, 0}, .console = ""},
      // One bone named twice counts once, with both weights.
      {.name = "one bone in two links", .layout = &ogf::VERTEX64, .bones = {1, 1}, .weights = {0.5f, 0.5f},
       .joints = {1, 0, 0, 0}, .vertex_weights = {1, 0, 0, 0}, .console = ""},
      // A negative weight counts as none: the other bone takes it all.
      {.name = "a negative weight", .layout = &ogf::VERTEX64, .bones = {0, 1}, .weights = {-0.5f, 1.5f},
       .joints = {0, 1, 0, 0}, .vertex_weights = {0, 1, 0, 0}, .console = ""},
      {.name = "one link to a bone the model lacks", .layout = &ogf::VERTEX60, .bones = {9}, .weights = {1},
       .joints = {0, 0, 0, 0}, .vertex_weights = {1, 0, 0, 0}, .console = missing},
      {.name = "two links, one to a bone the model lacks", .layout = &ogf::VERTEX64, .bones = {1, 9},
       .weights = {0.5f, 0.5f}, .joints = {1, 0, 0, 0}, .vertex_weights = {1, 0, 0, 0}, .console = missing},
  };
  for (const SkinCase& c : cases) {
    SCOPED_TRACE(c.name);
    ogf::Model model;
    add_bones(model, {{"root", ""}, {"arm", "root"}}, 2);
    model.meshes.push_back(square_mesh(*c.layout, c.bones, c.weights));
    const Scene scene = scene_of(model);
    EXPECT_EQ(scene.console, c.console);
    const tinygltf::Model& gltf = scene.gltf;
    ASSERT_EQ(gltf.meshes.size(), 1u);
    const tinygltf::Primitive& primitive = first_primitive(gltf);
    const int mesh_node = gltf_test::first_mesh_node(gltf);
    ASSERT_GE(mesh_node, 0);
    if (c.joints.empty()) {
      EXPECT_EQ(primitive.attributes.count("JOINTS_0"), 0u);
      EXPECT_EQ(primitive.attributes.count("WEIGHTS_0"), 0u);
      EXPECT_EQ(gltf.nodes[static_cast<std::size_t>(mesh_node)].skin, -1);
      EXPECT_TRUE(gltf.skins.empty());
      continue;
    }
    EXPECT_EQ(gltf.nodes[static_cast<std::size_t>(mesh_node)].skin, 0);
    ASSERT_EQ(primitive.attributes.count("JOINTS_0"), 1u);
    ASSERT_EQ(primitive.attributes.count("WEIGHTS_0"), 1u);
    const std::vector<double> joints = accessor_values(gltf, primitive.attributes.at("JOINTS_0"));
    const std::vector<double> weights = accessor_values(gltf, primitive.attributes.at("WEIGHTS_0"));
    ASSERT_EQ(joints.size(), 16u);
    ASSERT_EQ(weights.size(), 16u);
    for (std::size_t k = 0; k < 4; ++k)
      for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(joints[4 * k + i], c.joints[i]) << "vertex " << k << ", slot " << i;
        EXPECT_EQ(weights[4 * k + i], c.vertex_weights[i]) << "vertex " << k << ", slot " << i;
      }
  }
}

// ---- what the export says ----

// Each note as its console line: every text the export prints of a model,
// from the values that the finding and the scene hand on.
TEST(ExportNotes, EachAsItsConsoleLine) {
  using assets::Note;
  using gltfwriter::SceneNote;
  Note bump_missing = Note::of(Note::Kind::BUMP_NOT_FOUND, "fx\\glow_bump");
  bump_missing.texture = "fx\\glow";
  Note damaged = Note::of(Note::Kind::DESCRIPTION_DAMAGED, "/g/textures/fx/glow.thm");
  damaged.thm_error = bumpmap::ThmError::KIND_MISSING;
  const struct {
    gltfwriter::ExportNote note;
    const char* line;
  } cases[] = {
      {SceneNote::animation_written("idle", 2, "the model"), "glTF: animation 'idle', 2 frames, from the model\n"},
      {SceneNote::animation_written("wave", 1, "a.omf"), "glTF: animation 'wave', 1 frame, from a.omf\n"},
      {SceneNote::of_motion(SceneNote::Kind::MOTION_WITHOUT_FRAMES, "still", "a.omf"),
       "glTF: motion 'still' of a.omf has no frames; skipped\n"},
      {SceneNote::of_motion(SceneNote::Kind::MOTION_FILE_UNMATCHED, {}, "a.omf"),
       "glTF: motion file a.omf moves no bone of the model; skipped\n"},
      {SceneNote::of(SceneNote::Kind::NO_IK_DATA),
       "glTF: the model has bones but no IK data for them; written without its skeleton\n"},
      {SceneNote::of_mesh(SceneNote::Kind::TRIANGLES_OUT_OF_RANGE, 1, 2),
       "glTF: mesh 1: 2 triangles name vertices it does not have; left out\n"},
      {SceneNote::of_mesh(SceneNote::Kind::NOT_FINITE, 0, 6), "glTF: mesh 0: 6 numbers are not finite; written as 0\n"},
      {SceneNote::of_mesh(SceneNote::Kind::TANGENTS_REPLACED, 3, 4),
       "glTF: mesh 3: 4 tangents are zero, not finite or along the normal; made from the texture coordinates\n"},
      {Note::of(Note::Kind::MOTION_FILE_NOT_FOUND, "anims\\walk"), "glTF: motion file anims\\walk not found\n"},
      {Note::of(Note::Kind::MOTION_FILE_UNREADABLE, "walk.omf"), "glTF: motion file walk.omf cannot be read\n"},
      {Note::of(Note::Kind::TEXTURE_NOT_FOUND, "fx\\glow"), "glTF: texture fx\\glow not found\n"},
      {Note::of(Note::Kind::TEXTURE_UNREADABLE, "fx\\glow"),
       "glTF: texture fx\\glow cannot be read; the material has no image\n"},
      {bump_missing, "glTF: bump fx\\glow_bump of texture fx\\glow not found; the material keeps its base colour only\n"},
      {damaged,
       "glTF: /g/textures/fx/glow.thm: the kind chunk (0x0813) is missing; the texture it describes has no normal map\n"},
      {Note::of(Note::Kind::BUMP_UNREADABLE, "fx\\glow_bump"),
       "glTF: bump fx\\glow_bump cannot be read; the material keeps its base colour only\n"},
      {Note::of(Note::Kind::BUMP_WITHOUT_CORRECTION, "fx\\glow_bump"),
       "glTF: bump fx\\glow_bump has no fx\\glow_bump#; its normal map is decoded without the correction\n"},
  };
  for (const auto& c : cases) {
    const std::string line = common::text_of([&](common::BufferedWriter& out) { gltfwriter::gltf_text::note_line(out, c.note); });
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(gltfwriter::gltf_text::tells_of_animation_written(c.note), line.rfind("glTF: animation '", 0) == 0)
        << c.line;
  }
}

}  // namespace
