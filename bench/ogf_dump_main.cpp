// The model tools' dump alone, without a conversion: built once on the
// reader as it ships (ogf_dump_fast) and once with the vertex lines
// formatted by printf (ogf_dump_printf), to time the two against each other.

#include "ogf/driver.h"

int main(int argc, char** argv) { return ogf::run_model_tool(argc, argv, ogf::ModelTool{ogf::VORTIG_TEXTS, {}}); }
