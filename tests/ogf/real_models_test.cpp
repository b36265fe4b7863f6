// The real model files in the shared reference folder dump in both modes
// without a single "!!!" line, and the dump's full size is the file's length.

#include <cstdio>
#include <filesystem>

#include "tests/ogf/model_tool_harness.h"
#include "tests/support/reference_files.h"

namespace ogf {
namespace {

using RealModelsTest = ModelToolTest;

TEST_F(RealModelsTest, EveryRealModelDumpsWithoutDamageLines) {
  const auto models = reference_files("real-models", ".ogf");
  if (models.empty()) GTEST_SKIP() << "no real models in " << reference_file("real-models");
  for (const std::filesystem::path& model : models) {
    std::string source = model.string();
    ToolRun r = run({source});
    EXPECT_EQ(r.status, 0) << source;
    EXPECT_EQ(r.console.find("!!!"), std::string::npos) << source << "\n" << r.console;
    char full[64];
    auto length = static_cast<unsigned>(std::filesystem::file_size(model));
    std::snprintf(full, sizeof full, "Full size is 0x%08X (%u)\n", length, length);
    EXPECT_NE(r.console.find(full), std::string::npos) << source;

    r = run({source, path("out.x")});
    EXPECT_EQ(r.status, 0) << source;
    EXPECT_EQ(r.console.find("!!!"), std::string::npos) << source << "\n" << r.console;
  }
}

}  // namespace
}  // namespace ogf
