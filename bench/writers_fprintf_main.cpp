// vortig or vortan with the fprintf writers of writers_fprintf.h: the
// yardstick of the writers benchmark. WRITERS_POV selects vortan.
#include "bench/writers_fprintf.h"
#include "ogf/driver.h"

int main(int argc, char** argv) {
#ifdef WRITERS_POV
  PovSceneWriterFprintf writer;
  return ogf::run_model_tool(argc, argv, ogf::VORTAN_TEXTS, writer);
#else
  XFileWriterFprintf writer;
  return ogf::run_model_tool(argc, argv, ogf::VORTIG_TEXTS, writer);
#endif
}
