#pragma once
// What the OGF writer's tests share: fictor and vortig run in-process, a
// written file read back through the project's reader, the dump of a
// written file, and the engine's load checks (engine_checker.h).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/buffered_writer.h"
#include "fictor/commands.h"
#include "gltfwriter/gltf_exporter.h"
#include "ogf/driver.h"
#include "ogf/model.h"
#include "tests/ogfwriter/engine_checker.h"
#include "tests/support/console_capture.h"
#include "tests/support/fictor_run.h"
#include "tests/support/files.h"

namespace ogf_test {

inline FictorRun run_fictor(std::vector<std::string> arguments) { return run_fictor_in_process(std::move(arguments)); }

// vortig with its glTF export and its dump.
inline ToolRun run_vortig(std::vector<std::string> arguments) {
  CommandLine command_line("vortig", std::move(arguments));
  static const ogf::ConversionKind kinds[] = {
      {".glb", [](const ogf::ConversionRequest& r) { return gltfwriter::make_gltf_conversion(r, "vortig"); }}};
  const ogf::ModelTool tool{ogf::VORTIG_TEXTS, kinds};
  return run_with_console([&](common::BufferedWriter& console) {
    return ogf::run_model_tool(command_line.argc(), command_line.argv(), tool, console);
  });
}

// What one of fictor's text functions puts, as a string: the tests take
// their expected texts from fictor/fictor_texts.h.
template <typename Put>
std::string text_of(Put&& put) {
  CapturedFile file;
  {
    common::BufferedWriter out(file.file());
    put(out);
  }
  return file.text();
}

// A model file, or a motion file, read back.
inline ogf::Model read_back(const std::filesystem::path& path) {
  ogf::Model model;
  std::uint64_t size = 0;
  std::FILE* file = std::fopen(path.string().c_str(), "rb");
  EXPECT_NE(file, nullptr) << path;
  if (file == nullptr) return model;
  size = std::filesystem::file_size(path);
  bool read_failed = false;
  if (ogf::starts_like_motion_file(file, &read_failed)) {
    bool has_motions = false;
    EXPECT_EQ(ogf::read_motion_file(file, size, &model, &has_motions), ogf::MotionFileRead::OK) << path;
  } else {
    EXPECT_TRUE(ogf::read_model(file, size, &model)) << path;
  }
  std::fclose(file);
  return model;
}

// The dump of a written file has no line of damage, and the engine's
// checks find nothing in it (with the motion files it references).
inline void expect_engine_loads(const std::filesystem::path& model, const std::vector<std::filesystem::path>& motions,
                                engine_check::Game game = engine_check::Game::COP) {
  for (const std::filesystem::path& file : [&] {
         std::vector<std::filesystem::path> all{model};
         all.insert(all.end(), motions.begin(), motions.end());
         return all;
       }()) {
    const ToolRun dump = run_vortig({file.string()});
    EXPECT_EQ(dump.status, 0) << file;
    EXPECT_EQ(dump.console.find("!!!"), std::string::npos) << file << "\n" << dump.console;
  }
  std::vector<std::vector<std::uint8_t>> motion_bytes;
  for (const std::filesystem::path& file : motions) motion_bytes.push_back(read_file_bytes(file.string()));
  const std::vector<std::string> problems =
      engine_check::model_problems(read_file_bytes(model.string()), game, motion_bytes);
  std::string all;
  for (const std::string& p : problems) all += p + "\n";
  EXPECT_TRUE(problems.empty()) << model << ":\n" << all;
}

}  // namespace ogf_test
