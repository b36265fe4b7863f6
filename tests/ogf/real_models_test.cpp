// The real model files in the shared reference folder dump in both modes
// without a single "!!!" line, and the dump's full size is the file's length.

#include <filesystem>

#include "tests/ogf/model_tool_harness.h"

namespace ogf {
namespace {

namespace fs = std::filesystem;

using RealModelsTest = ModelToolTest;

TEST_F(RealModelsTest, EveryRealModelDumpsWithoutDamageLines) {
  fs::path folder = fs::path(OGF_SOURCE_DIR) / ".." / "shared" / "real-models";
  if (!fs::is_directory(folder)) GTEST_SKIP() << folder << " is absent";
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".ogf") continue;
    ++seen;
    std::string source = entry.path().string();
    ToolRun r = run({source});
    EXPECT_EQ(r.status, 0) << source;
    EXPECT_EQ(r.console.find("!!!"), std::string::npos) << source << "\n" << r.console;
    char full[64];
    auto length = static_cast<unsigned>(fs::file_size(entry.path()));
    std::snprintf(full, sizeof full, "Full size is 0x%08X (%u)\n", length, length);
    EXPECT_NE(r.console.find(full), std::string::npos) << source;

    r = run({source, path("out.x")});
    EXPECT_EQ(r.status, 0) << source;
    EXPECT_EQ(r.console.find("!!!"), std::string::npos) << source << "\n" << r.console;
  }
  EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace ogf
