#pragma once
// The glTF scene of a level (level-facts section 18), from the Level that
// level/ reads:
//   - one node per sector (`sector_N`) holding its root's node, each
//     visual a node `visual_N` under the visual that reaches it; visuals
//     reached from no sector under `unsectored`;
//   - every drawable visual's full-detail triangles (the draw rule:
//     vertex base plus index, progressive ones at window 0) as a mesh,
//     shared by every visual of the same triangles and shader entry: a
//     forest costs one mesh per kind of tree; trees are nodes whose
//     matrix is their own, mirrored;
//   - one material per shader entry, named as the level writes it;
//   - `portals` (portal_N with its sectors and polygon in extras),
//     `glows` (glow_N), `lights` (the sun and point lights,
//     KHR_lights_punctual), and on request `lods` (the billboards as
//     world-space quads), `cform` (the collision mesh, a primitive per
//     game material and sector) and `details` (the detail models and the
//     slot grid).
// Everything is mirrored in x with each triangle's corners reversed, as
// the model export does (section 14); texture coordinates stay.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "level/cform.h"
#include "level/details.h"
#include "level/diagnostics.h"
#include "level/level.h"
#include "levelgltf/scene_document.h"

namespace levelgltf {

// The seam through which materials get their images: given a texture's
// name as the engine looks it up (lower case, without an extension, with
// backslashes: "crete\crete_roof1"), the PNG bytes of its image, or none.
// The level's look-up (the level folder first, then the game's textures)
// and the image cache plug in here; without one, materials have no image.
using TextureLookup = std::function<std::optional<std::vector<std::uint8_t>>(std::string_view texture_name)>;

struct SceneOptions {
  bool lods = false;                                // --lods
  const level::CollisionForm* collision = nullptr;  // --cform
  const level::Details* details = nullptr;          // --details
  TextureLookup textures;
};

// The scene's own diagnostics (visuals reached twice, tree matrices that
// glTF cannot hold) are appended to `diagnostics`. The document's pieces
// read the level's buffers when it is written: the level (and the
// collision form and details) must outlive it.
SceneDocument build_level_scene(const level::Level& level, const SceneOptions& options,
                                std::vector<level::Diagnostic>& diagnostics, std::string generator);

// A texture name as the engine looks it up: lower case (ASCII letters),
// without a .tga, .dds, .bmp or .ogm extension.
std::string engine_texture_name(std::string_view name);

}  // namespace levelgltf
