#include "fictor/commands.h"

#include <algorithm>
#include <string>

#include "fictor/bump_commands.h"
#include "fictor/fictor_texts.h"

namespace fictor {

namespace {

constexpr OptionRule BUMP_DECODE_OPTIONS[] = {{"--y-down", false}};
constexpr std::string_view BUMP_DECODE_ARGUMENTS[] = {"X_bump.dds", "OUTPREFIX"};
constexpr OptionRule BUMP_ENCODE_OPTIONS[] = {
    {"--gloss", true}, {"--height", true}, {"--for", true}, {"--y-down", false}};
constexpr std::string_view BUMP_ENCODE_ARGUMENTS[] = {"normal.png", "OUTDIR/X_bump"};

constexpr Subcommand SUBCOMMANDS[] = {
    {"bump", "decode", text::BUMP_DECODE_SUMMARY, text::BUMP_DECODE_USAGE, BUMP_DECODE_OPTIONS, BUMP_DECODE_ARGUMENTS,
     run_bump_decode},
    {"bump", "encode", text::BUMP_ENCODE_SUMMARY, text::BUMP_ENCODE_USAGE, BUMP_ENCODE_OPTIONS, BUMP_ENCODE_ARGUMENTS,
     run_bump_encode},
};

bool is_help(std::string_view word) { return word == "--help" || word == "-h"; }

void print_usage(common::BufferedWriter& out) {
  out.put(text::USAGE);
  std::size_t column = 0;
  for (const Subcommand& s : SUBCOMMANDS) column = std::max(column, s.command.size() + 1 + s.subcommand.size());
  for (const Subcommand& s : SUBCOMMANDS) text::usage_line(out, s.command, s.subcommand, column, s.summary);
  out.put(text::USAGE_TAIL);
}

// Sorts the words after the subcommand into options and arguments; false,
// with the usage error said, when they do not fit the row.
bool parse(const Subcommand& row, std::span<char* const> words, const std::string& where, Arguments& arguments,
           Console& console) {
  bool options_end = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string word = words[i];
    if (!options_end && word == "--") {
      options_end = true;
      continue;
    }
    if (!options_end && word.size() > 1 && word[0] == '-') {
      const std::size_t equals = word.find('=');
      const std::string name = word.substr(0, equals);
      const auto rule = std::find_if(row.options.begin(), row.options.end(),
                                     [&](const OptionRule& o) { return o.name == name; });
      if (rule == row.options.end()) {
        text::usage_error(console.err, where, text::UNKNOWN_OPTION, name);
        return false;
      }
      if (!rule->takes_value) {
        if (equals != std::string::npos) {
          text::usage_error(console.err, where, text::OPTION_TAKES_NO_VALUE, name);
          return false;
        }
        arguments.flags.push_back(name);
        continue;
      }
      if (equals != std::string::npos) {
        arguments.values[name] = word.substr(equals + 1);
      } else if (i + 1 < words.size()) {
        arguments.values[name] = words[++i];
      } else {
        text::usage_error(console.err, where, text::OPTION_NEEDS_VALUE, name);
        return false;
      }
      continue;
    }
    if (arguments.positional.size() == row.positional.size()) {
      text::usage_error(console.err, where, text::EXTRA_ARGUMENT, word);
      return false;
    }
    arguments.positional.push_back(word);
  }
  if (arguments.positional.size() < row.positional.size()) {
    text::usage_error(console.err, where, text::MISSING_ARGUMENT, row.positional[arguments.positional.size()]);
    return false;
  }
  return true;
}

}  // namespace

bool Arguments::has_flag(std::string_view flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

const std::string* Arguments::value(std::string_view option) const {
  const auto found = values.find(std::string(option));
  return found == values.end() ? nullptr : &found->second;
}

std::span<const Subcommand> subcommands() { return SUBCOMMANDS; }

int run_fictor(int argc, char** argv, Console& console) {
  const std::span<char* const> words(argv + 1, argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
  if (words.empty()) {
    text::usage_error(console.err, "fictor", text::NO_COMMAND);
    return EXIT_USAGE;
  }
  const std::string_view first = words[0];
  if (is_help(first)) {
    print_usage(console.out);
    return EXIT_DONE;
  }
  if (first == "--version") {
    console.out.put(text::VERSION);
    return EXIT_DONE;
  }
  const bool known_command = std::any_of(std::begin(SUBCOMMANDS), std::end(SUBCOMMANDS),
                                         [&](const Subcommand& s) { return s.command == first; });
  if (!known_command) {
    text::usage_error(console.err, "fictor", text::UNKNOWN_COMMAND, first);
    return EXIT_USAGE;
  }
  const std::string command_where = "fictor " + std::string(first);
  if (words.size() < 2) {
    text::usage_error(console.err, command_where, text::NO_SUBCOMMAND);
    return EXIT_USAGE;
  }
  const std::string_view second = words[1];
  if (is_help(second)) {
    print_usage(console.out);
    return EXIT_DONE;
  }
  const auto row = std::find_if(std::begin(SUBCOMMANDS), std::end(SUBCOMMANDS),
                                [&](const Subcommand& s) { return s.command == first && s.subcommand == second; });
  if (row == std::end(SUBCOMMANDS)) {
    text::usage_error(console.err, command_where, text::UNKNOWN_SUBCOMMAND, second);
    return EXIT_USAGE;
  }
  const std::span<char* const> rest = words.subspan(2);
  if (std::any_of(rest.begin(), rest.end(), [](const char* w) { return is_help(w); })) {
    console.out.put(row->usage);
    return EXIT_DONE;
  }
  Arguments arguments;
  if (!parse(*row, rest, command_where + " " + std::string(second), arguments, console)) return EXIT_USAGE;
  return row->run(arguments, console);
}

}  // namespace fictor
