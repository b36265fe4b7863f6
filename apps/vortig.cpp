// vortig: dumps an OGF model, or converts it to a DirectX .x file or to
// glTF 2.0 (.glb, .gltf).
#include "gltfwriter/gltf_exporter.h"
#include "ogf/driver.h"
#include "xwriter/x_writer.h"

namespace {

std::unique_ptr<ogf::Conversion> make_gltf(const ogf::ConversionRequest& request) {
  return gltfwriter::make_gltf_conversion(request, "vortig");
}

const ogf::ConversionKind CONVERSIONS[] = {
    {".glb", make_gltf},
    {".gltf", make_gltf},
    {"", xwriter::make_x_file_conversion},
};

}  // namespace

int main(int argc, char** argv) { return ogf::run_model_tool(argc, argv, ogf::ModelTool{ogf::VORTIG_TEXTS, CONVERSIONS}); }
