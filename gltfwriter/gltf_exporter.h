#pragma once
// The glTF 2.0 export of both model tools: every mesh with its skin
// weights, the skeleton with its rest pose, one animation per motion (from
// the model, from the motion files it names, from those named on the
// command line), and the textures found beside the game's files.
//
// A destination ending in .glb is one binary file; one ending in .gltf is
// the JSON with its buffer (NAME.bin) and images (NAME_N.png) beside it.
// The export takes the whole model after the walk and writes at the end;
// every file it creates goes through one write contract, so after a
// failure none of them remains.

#include <memory>
#include <string>
#include <string_view>

#include "common/buffered_writer.h"
#include "gltfwriter/gltf_document.h"
#include "gltfwriter/motion_sources.h"
#include "gltfwriter/texture_images.h"
#include "ogf/conversion.h"
#include "ogf/model.h"

namespace gltfwriter {

// Makes the export for a destination whose name ends in .glb or .gltf (any
// case), null for any other. generator names the tool in the file.
std::unique_ptr<ogf::Conversion> make_gltf_conversion(const ogf::ConversionRequest& request,
                                                      std::string_view generator);

// The document of a whole model as the export builds it: the skeleton,
// the model's own motions and those `motions` finds, the meshes with the
// images `textures` finds; what it finds and leaves out is said on the
// console, as the export says it.
GltfDocument build_gltf_document(const ogf::Model& model, std::string_view generator, MotionSources& motions,
                                 TextureImages& textures, common::BufferedWriter& console);

// A name as a URI holds it: every byte but letters, digits and "-._~" as
// %XX (a "/" too: encode a path one component at a time).
std::string percent_encoded(std::string_view name);

}  // namespace gltfwriter
