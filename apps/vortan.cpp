// vortan: dumps an OGF model, or converts it to a POV-Ray scene or to glTF
// 2.0 (.glb, .gltf).
#include "gltfwriter/gltf_exporter.h"
#include "ogf/driver.h"
#include "povwriter/pov_writer.h"

int main(int argc, char** argv) {
  const ogf::ModelTool tool{ogf::VORTAN_TEXTS, povwriter::make_pov_scene_writer, [](const ogf::ExportRequest& request) {
                              return gltfwriter::make_gltf_exporter(request, "vortan");
                            }};
  return ogf::run_model_tool(argc, argv, tool);
}
