// vortan: dumps an OGF model, or converts its geometry to a POV-Ray scene.
#include "ogf/driver.h"
#include "povwriter/pov_writer.h"

int main(int argc, char** argv) {
  return ogf::run_model_tool(argc, argv, ogf::VORTAN_TEXTS, povwriter::make_pov_scene_writer);
}
