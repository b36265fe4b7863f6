// vortig: dumps an OGF model, or converts its geometry to a DirectX .x file.
#include "ogf/driver.h"
#include "xwriter/x_writer.h"

int main(int argc, char** argv) {
  XFileWriter writer;
  return run_model_tool(argc, argv, VORTIG_TEXTS, writer);
}
