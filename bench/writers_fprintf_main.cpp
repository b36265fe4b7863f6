// vortig or vortan with the fprintf writers of writers_fprintf.h: the
// yardstick of the writers benchmark. WRITERS_POV selects vortan.
#include <memory>

#include "bench/writers_fprintf.h"
#include "ogf/driver.h"

int main(int argc, char** argv) {
#ifdef WRITERS_POV
  return ogf::run_model_tool(argc, argv, ogf::ModelTool{ogf::VORTAN_TEXTS, [](common::BufferedWriter& dest) {
                               return std::make_unique<PovSceneWriterFprintf>(dest);
                             }, {}});
#else
  return ogf::run_model_tool(argc, argv, ogf::ModelTool{ogf::VORTIG_TEXTS, [](common::BufferedWriter& dest) {
                               return std::make_unique<XFileWriterFprintf>(dest);
                             }, {}});
#endif
}
