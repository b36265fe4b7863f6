// vortig or vortan with the fprintf writers of writers_fprintf.h: the
// yardstick of the writers benchmark. WRITERS_POV selects vortan.
#include "bench/writers_fprintf.h"
#include "ogf/driver.h"

int main(int argc, char** argv) {
#ifdef WRITERS_POV
  PovSceneWriterFprintf writer;
  return run_model_tool(argc, argv, VORTAN_TEXTS, writer);
#else
  XFileWriterFprintf writer;
  return run_model_tool(argc, argv, VORTIG_TEXTS, writer);
#endif
}
