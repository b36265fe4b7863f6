// vortig: dumps an OGF model, or converts its geometry to a DirectX .x file.
#include "ogf/driver.h"
#include "xwriter/x_writer.h"

int main(int argc, char** argv) {
  xwriter::XFileWriter writer;
  return ogf::run_model_tool(argc, argv, ogf::VORTIG_TEXTS, writer);
}
