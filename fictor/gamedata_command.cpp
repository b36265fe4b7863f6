/*
 * Checks the parsed arguments of a game folder conversion and turns them into gamedata::Options.
 * Values are checked in a fixed order, and the first bad one ends the run with a usage error
 * before any conversion starts. What convert_game_folder returns is the exit code.
 */
#include "fictor/gamedata_command.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <thread>

#include "fictor/fictor_texts.h"
#include "gamedata/conversion.h"

namespace fictor {

namespace {

constexpr unsigned MAX_JOBS = 1024;

}  // namespace

int run_gamedata(const Arguments& arguments, Console& console) {
  gamedata::Options options;
  options.gamedata = arguments.positional[0];
  options.out = arguments.positional[1];
  // hardware_concurrency may return 0 where the count is unknown, so at least one job is asked
  // for.
  options.jobs = std::max(1u, std::thread::hardware_concurrency());
  if (const std::string* jobs = arguments.value("-j")) {
    unsigned value = 0;
    const auto parsed = std::from_chars(jobs->data(), jobs->data() + jobs->size(), value);
    // from_chars stops at the first character that is no digit without an error, so "8x" gives 8
    // and is caught by the pointer test. 1024 passes; 0 and 1025 do not.
    if (parsed.ec != std::errc() || parsed.ptr != jobs->data() + jobs->size() || value < 1 || value > MAX_JOBS) {
      text::usage_error(console.err, arguments.where, text::JOBS_OUT_OF_RANGE, *jobs);
      return EXIT_USAGE;
    }
    options.jobs = value;
  }
  if (const std::string* format = arguments.value("--format")) {
    if (*format == "gltf") {
      options.format = gamedata::OutputFormat::GLTF;
    } else if (*format == "glb") {
      options.format = gamedata::OutputFormat::GLB;
    } else {
      text::usage_error(console.err, arguments.where, text::FORMAT_UNKNOWN, *format);
      return EXIT_USAGE;
    }
  }
  if (const std::string* only = arguments.value("--only")) {
    if (*only == "models") {
      options.only = gamedata::Only::MODELS;
    } else if (*only == "textures") {
      options.only = gamedata::Only::TEXTURES;
    } else {
      text::usage_error(console.err, arguments.where, text::ONLY_UNKNOWN, *only);
      return EXIT_USAGE;
    }
  }
  options.includes = arguments.all_values("--include");
  options.force = arguments.has_flag("--force");
  options.quiet = arguments.has_flag("--quiet");
  return gamedata::convert_game_folder(options, console.out, console.err);
}

}  // namespace fictor
