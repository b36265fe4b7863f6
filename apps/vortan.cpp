// vortan: dumps an OGF model, or converts it to a POV-Ray scene or to glTF
// 2.0 (.glb, .gltf).
#include "gltfwriter/gltf_exporter.h"
#include "ogf/driver.h"
#include "povwriter/pov_writer.h"

namespace {

std::unique_ptr<ogf::Conversion> make_gltf(const ogf::ConversionRequest& request) {
  return gltfwriter::make_gltf_conversion(request, "vortan");
}

const ogf::ConversionKind CONVERSIONS[] = {
    {".glb", make_gltf},
    {".gltf", make_gltf},
    {"", povwriter::make_pov_scene_conversion},
};

}  // namespace

int main(int argc, char** argv) { return ogf::run_model_tool(argc, argv, ogf::ModelTool{ogf::VORTAN_TEXTS, CONVERSIONS}); }
