#pragma once
// fictor's command line: "fictor COMMAND [SUBCOMMAND] [options] [arguments]",
// --help and --version. Each subcommand is one row of a table
// (commands.cpp): its names, its usage text, the options it takes and the
// names of its arguments, and the function that runs it. Adding a
// subcommand is adding a row; a row without a subcommand name is a command
// that stands alone ("fictor gamedata ...").
//
// Exit status: 0 when every output asked for was written, 1 when one was
// not, 2 for a usage error (said on standard error with the hint to
// --help).

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/buffered_writer.h"

namespace fictor {

inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_NOT_WRITTEN = 1;
inline constexpr int EXIT_USAGE = 2;

struct Console {
  common::BufferedWriter& out;  // results
  common::BufferedWriter& err;  // errors, warnings and notes
};

// What the command line gave a subcommand, checked against its row.
struct Arguments {
  // "fictor bump decode": what a usage error found by the subcommand itself
  // (a value out of range) names.
  std::string where;
  std::vector<std::string> positional;                     // in the order of the row's names
  std::map<std::string, std::vector<std::string>> values;  // "--gloss" -> {"g.png"}, every value in order
  std::vector<std::string> flags;                          // "--y-down"

  bool has_flag(std::string_view flag) const;
  // The option's value (the last one given), or null.
  const std::string* value(std::string_view option) const;
  // Every value the option was given, in order.
  std::vector<std::string> all_values(std::string_view option) const;
};

struct OptionRule {
  std::string_view name;  // "--gloss", or a short name such as "-j"
  bool takes_value;
};

struct Subcommand {
  std::string_view command;     // "bump"
  std::string_view subcommand;  // "decode"; empty for a command that stands alone
  std::string_view summary;     // one line of fictor's usage
  std::string_view usage;       // its --help
  std::span<const OptionRule> options;
  // Names, all required; one ending in "..." takes one or more words
  // (Arguments::positional then holds every word given).
  std::span<const std::string_view> positional;
  int (*run)(const Arguments& arguments, Console& console);
};

// The table.
std::span<const Subcommand> subcommands();

// main() of fictor.
int run_fictor(int argc, char** argv, Console& console);

}  // namespace fictor
