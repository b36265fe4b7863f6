// vortig: dumps an OGF model, or converts its geometry to a DirectX .x file.
#include "ogf/driver.h"
#include "xwriter/x_writer.h"

int main(int argc, char** argv) {
  return ogf::run_model_tool(argc, argv, ogf::VORTIG_TEXTS, xwriter::make_x_file_writer);
}
