// vortig: dumps an OGF model, or converts it to a DirectX .x file or to
// glTF 2.0 (.glb, .gltf).
#include "gltfwriter/gltf_exporter.h"
#include "ogf/driver.h"
#include "xwriter/x_writer.h"

int main(int argc, char** argv) {
  const ogf::ModelTool tool{ogf::VORTIG_TEXTS, xwriter::make_x_file_writer, [](const ogf::ExportRequest& request) {
                              return gltfwriter::make_gltf_exporter(request, "vortig");
                            }};
  return ogf::run_model_tool(argc, argv, tool);
}
