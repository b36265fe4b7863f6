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
#include <string_view>

#include "ogf/conversion.h"

namespace gltfwriter {

// Makes the export for a destination whose name ends in .glb or .gltf (any
// case), null for any other. generator names the tool in the file.
std::unique_ptr<ogf::Conversion> make_gltf_conversion(const ogf::ConversionRequest& request,
                                                      std::string_view generator);

}  // namespace gltfwriter
