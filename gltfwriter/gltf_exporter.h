#pragma once
// The glTF 2.0 export of both model tools: every mesh with its skin
// weights, the skeleton with its rest pose, one animation per motion (from
// the model, from the motion files it names, from those named on the
// command line), and the textures found beside the game's files.
//
// A destination ending in .glb is one binary file; one ending in .gltf is
// the JSON with its buffer (NAME.bin) and images (NAME_N.png) beside it.
// The export takes the whole model after the walk; what the model names is
// found first (assets/), then the document is built from the model and
// what was found, and written at the end. Every file it creates goes
// through one write contract, so after a failure none of them remains.

#include <memory>
#include <string>
#include <string_view>

#include "assets/model_assets.h"
#include "gltfwriter/export_notes.h"
#include "gltfwriter/gltf_document.h"
#include "ogf/conversion.h"
#include "ogf/model.h"

namespace gltfwriter {

// Makes the export for a destination whose name ends in .glb or .gltf (any
// case), null for any other. generator names the tool in the file. It
// finds what the model names in the folders on disk (assets::FolderProbe)
// and prints what the export says.
std::unique_ptr<ogf::Conversion> make_gltf_conversion(const ogf::ConversionRequest& request,
                                                      std::string_view generator);

// What the export of a model uses of the files it names, to be found
// before it is built: the motion files it references when it has a
// skeleton that they could move, and the textures of the meshes it writes,
// in the order it meets them. Motion files named apart from the model go
// into more_motion_files.
assets::Wanted export_wants(const ogf::Model& model);

// The document of a whole model as the export builds it: the skeleton,
// the model's own motions and those of the motion files found, the meshes
// with the images found of their textures (`found`, as assets::find_assets
// found what export_wants asks for). What it says (what finding said of
// each file it uses, and its own notes) goes into `notes`, in the order
// the export prints it.
GltfDocument build_gltf_document(const ogf::Model& model, std::string_view generator, const assets::ModelAssets& found,
                                 ExportNotes& notes);

// A name as a URI holds it: every byte but letters, digits and "-._~" as
// %XX (a "/" too: encode a path one component at a time).
std::string percent_encoded(std::string_view name);

}  // namespace gltfwriter
