#pragma once
// The glTF 2.0 export of both model tools: every mesh with its skin
// weights, the skeleton with its rest pose, one animation per motion (from
// the model, from the motion files it names, from those named on the
// command line), and the textures found beside the game's files.
//
// A destination ending in .glb is one binary file; one ending in .gltf is
// the JSON with its buffer (NAME.bin) and images (NAME_N.png) beside it.
// The export gathers the whole model during the walk and writes at the
// end; every file it creates goes through one write contract, so after a
// failure none of them remains.

#include <memory>
#include <string>
#include <string_view>

#include "ogf/model_exporter.h"

namespace gltfwriter {

// Makes the export for a destination whose name ends in .glb or .gltf (any
// case), null for any other. generator names the tool in the file.
std::unique_ptr<ogf::ModelExporter> make_gltf_exporter(const ogf::ExportRequest& request,
                                                       std::string_view generator);

// True for the destinations the export takes.
bool is_gltf_destination(std::string_view path);

}  // namespace gltfwriter
