/*
 * Turns the words of the command line into one call of a subcommand's function. run_fictor answers
 * the general help and version, finds the row of the table that matches the first one or two
 * words, lets parse sort the remaining words by that row's rules, and calls the row's function
 * with the filled Arguments. Usage errors are said before that call and return EXIT_USAGE;
 * otherwise the function's own status is returned. The same table feeds the general usage, so a
 * row is both listed and dispatched.
 */
#include "fictor/commands.h"

#include <algorithm>
#include <optional>
#include <string>

#include "fictor/archive_command.h"
#include "fictor/bump_commands.h"
#include "fictor/fictor_texts.h"
#include "fictor/gamedata_command.h"
#include "fictor/level_command.h"
#include "fictor/ogf_command.h"

namespace fictor {

namespace {

// The second field of each rule says whether the option takes a value. The table rows hold spans
// over these arrays, not copies, so the arrays must live as long as the table.
constexpr OptionRule BUMP_DECODE_OPTIONS[] = {{"--y-down", false}};
// The number of names is the number of words required, and a name is what the user reads when its
// word is missing.
constexpr std::string_view BUMP_DECODE_ARGUMENTS[] = {"X_bump.dds", "OUTPREFIX"};
constexpr OptionRule BUMP_ENCODE_OPTIONS[] = {
    {"--gloss", true}, {"--height", true}, {"--for", true}, {"--y-down", false}};
constexpr std::string_view BUMP_ENCODE_ARGUMENTS[] = {"normal.png", "OUTDIR/X_bump"};

// fictor ogf
constexpr OptionRule OGF_OPTIONS[] = {{"--omf", true}, {"--ref", true}, {"--game", true}, {"--gamedata", true}};
constexpr std::string_view OGF_ARGUMENTS[] = {"IN.glb", "OUT.ogf"};

// fictor gamedata
constexpr OptionRule GAMEDATA_OPTIONS[] = {{"-j", true},         {"--format", true}, {"--only", true},
                                           {"--include", true},  {"--force", false}, {"--quiet", false}};
constexpr std::string_view GAMEDATA_ARGUMENTS[] = {"GAME|GAMEDATA", "OUT"};

// fictor archive
constexpr OptionRule ARCHIVE_LIST_OPTIONS[] = {{"--json", false}};
constexpr std::string_view ARCHIVE_LIST_ARGUMENTS[] = {"ARCHIVE..."};
constexpr OptionRule ARCHIVE_EXTRACT_OPTIONS[] = {{"--include", true}, {"-j", true}, {"--force", false}};
// Two names, so at least two words. With "a.db b.db out" all three land in the positional list in
// order; parse does not mark which of them is OUT, so that split is left to the command.
constexpr std::string_view ARCHIVE_EXTRACT_ARGUMENTS[] = {"ARCHIVE...", "OUT"};
constexpr std::string_view ARCHIVE_VERIFY_ARGUMENTS[] = {"ARCHIVE..."};
constexpr OptionRule ARCHIVE_PACK_OPTIONS[] = {
    {"--game", true}, {"--split", true}, {"--entry-point", true}, {"-j", true}};
constexpr std::string_view ARCHIVE_PACK_ARGUMENTS[] = {"FOLDER", "OUT"};
// fictor level
constexpr OptionRule LEVEL_OPTIONS[] = {
    {"--lods", false}, {"--cform", false}, {"--details", false}, {"--keep-going", false}};
constexpr std::string_view LEVEL_ARGUMENTS[] = {"LEVEL", "OUT"};

// The order of the rows is the order of the lines in the general usage. A command must either have
// one row with an empty subcommand or only rows with names: the lookup takes the empty one first,
// which would leave named rows beside it out of reach.
constexpr Subcommand SUBCOMMANDS[] = {
    {"bump", "decode", text::BUMP_DECODE_SUMMARY, text::BUMP_DECODE_USAGE, BUMP_DECODE_OPTIONS, BUMP_DECODE_ARGUMENTS,
     run_bump_decode},
    {"bump", "encode", text::BUMP_ENCODE_SUMMARY, text::BUMP_ENCODE_USAGE, BUMP_ENCODE_OPTIONS, BUMP_ENCODE_ARGUMENTS,
     run_bump_encode},
    // fictor ogf
    {"ogf", "", text::OGF_SUMMARY, text::OGF_USAGE, OGF_OPTIONS, OGF_ARGUMENTS, run_ogf},
    // fictor gamedata
    {"gamedata", "", text::GAMEDATA_SUMMARY, text::GAMEDATA_USAGE, GAMEDATA_OPTIONS, GAMEDATA_ARGUMENTS, run_gamedata},
    // fictor archive
    {"archive", "list", text::ARCHIVE_LIST_SUMMARY, text::ARCHIVE_LIST_USAGE, ARCHIVE_LIST_OPTIONS,
     ARCHIVE_LIST_ARGUMENTS, run_archive_list},
    {"archive", "extract", text::ARCHIVE_EXTRACT_SUMMARY, text::ARCHIVE_EXTRACT_USAGE, ARCHIVE_EXTRACT_OPTIONS,
     ARCHIVE_EXTRACT_ARGUMENTS, run_archive_extract},
    {"archive", "verify", text::ARCHIVE_VERIFY_SUMMARY, text::ARCHIVE_VERIFY_USAGE, {}, ARCHIVE_VERIFY_ARGUMENTS,
     run_archive_verify},
    {"archive", "pack", text::ARCHIVE_PACK_SUMMARY, text::ARCHIVE_PACK_USAGE, ARCHIVE_PACK_OPTIONS,
     ARCHIVE_PACK_ARGUMENTS, run_archive_pack},
    // fictor level
    {"level", "", text::LEVEL_SUMMARY, text::LEVEL_USAGE, LEVEL_OPTIONS, LEVEL_ARGUMENTS, run_level},
};

// A row whose argument names end in "..." ("ARCHIVE...") takes one or
// more words for that name.
bool takes_many(const Subcommand& row) {
  return std::any_of(row.positional.begin(), row.positional.end(),
                     [](std::string_view name) { return name.ends_with("..."); });
}

bool is_help(std::string_view word) { return word == "--help" || word == "-h"; }

// Must count as text::usage_line does, or the summaries would not line up: "bump decode" is 4 + 1
// + 6 = 11, while "gamedata" alone is 8.
std::size_t name_width(const Subcommand& s) {
  return s.subcommand.empty() ? s.command.size() : s.command.size() + 1 + s.subcommand.size();
}

void print_usage(common::BufferedWriter& out) {
  out.put(text::USAGE);
  std::size_t column = 0;
  // A first pass finds the widest name, here "archive extract" with 15 characters, so the second
  // can pad every line to it. A longer name in a new row widens the column by itself.
  for (const Subcommand& s : SUBCOMMANDS) column = std::max(column, name_width(s));
  for (const Subcommand& s : SUBCOMMANDS) text::usage_line(out, s.command, s.subcommand, column, s.summary);
  out.put(text::USAGE_TAIL);
}

// Only an exact name matches; abbreviated long options are not accepted. The pointer leads into
// the static tables and is never owned by the caller.
const OptionRule* find_rule(const Subcommand& row, std::string_view name) {
  const auto rule =
      std::find_if(row.options.begin(), row.options.end(), [&](const OptionRule& o) { return o.name == name; });
  return rule == row.options.end() ? nullptr : &*rule;
}

// Sorts the words after the subcommand into options and arguments; false,
// with the usage error said, when they do not fit the row. An option's
// value follows it as the next word or after '='; a short option's ("-j")
// may also follow it at once ("-j4").
bool parse(const Subcommand& row, std::span<char* const> words, Arguments& arguments, Console& console) {
  // Must already be filled by the caller, since every error below starts with it.
  const std::string& where = arguments.where;
  bool options_end = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string word = words[i];
    // Only the first "--" is swallowed. After it every word is an argument, even one that starts
    // with a dash or a second "--".
    if (!options_end && word == "--") {
      options_end = true;
      continue;
    }
    // A lone "-" is too short to be an option and counts as an argument.
    if (!options_end && word.size() > 1 && word[0] == '-') {
      const bool is_long = word[1] == '-';
      // Only long options are cut at '='. With "--gloss=g.png" the name is "--gloss" and the value
      // "g.png"; without '=' the position is npos and substr takes the whole word. "--gloss="
      // attaches an empty value, which still counts as given.
      const std::size_t equals = is_long ? word.find('=') : std::string::npos;
      std::string name = word.substr(0, equals);
      std::optional<std::string> attached;
      if (equals != std::string::npos) attached = word.substr(equals + 1);
      const OptionRule* rule = find_rule(row, name);
      // Tried only after the whole word matched no rule. "-j4" is split into "-j" and "4"; a short
      // option that takes no value is not split, so the word stays unknown.
      if (rule == nullptr && !is_long && word.size() > 2) {
        const OptionRule* short_rule = find_rule(row, word.substr(0, 2));
        if (short_rule != nullptr && short_rule->takes_value) {
          rule = short_rule;
          name = word.substr(0, 2);
          attached = word.substr(2);
        }
      }
      if (rule == nullptr) {
        text::usage_error(console.err, where, text::UNKNOWN_OPTION, name);
        return false;
      }
      if (!rule->takes_value) {
        // "--force=yes" is refused instead of dropping the "yes" silently.
        if (attached) {
          text::usage_error(console.err, where, text::OPTION_TAKES_NO_VALUE, name);
          return false;
        }
        arguments.flags.push_back(name);
        continue;
      }
      if (attached) {
        arguments.values[name].push_back(*attached);
      } else if (i + 1 < words.size()) {
        // The next word is taken whatever it looks like, so in "--gloss --y-down" the second word
        // becomes the value. The increment keeps the loop from reading it again.
        arguments.values[name].push_back(words[++i]);
      } else {
        text::usage_error(console.err, where, text::OPTION_NEEDS_VALUE, name);
        return false;
      }
      continue;
    }
    // Checked before the word is stored, so a row with fixed names never holds more words than
    // names. A row with a "..." name has no upper limit.
    if (arguments.positional.size() == row.positional.size() && !takes_many(row)) {
      text::usage_error(console.err, where, text::EXTRA_ARGUMENT, word);
      return false;
    }
    arguments.positional.push_back(word);
  }
  // The count of words given is also the index of the first name without one: "archive extract
  // a.db" has one word, so the message names "OUT".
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

// The last value wins when an option is repeated. The pointer leads into this object's map, so it
// is valid only while the Arguments live and the option's values are unchanged.
const std::string* Arguments::value(std::string_view option) const {
  const auto found = values.find(std::string(option));
  return found == values.end() || found->second.empty() ? nullptr : &found->second.back();
}

// Returns a copy, empty when the option was not given, so callers can loop over it without a null
// check.
std::vector<std::string> Arguments::all_values(std::string_view option) const {
  const auto found = values.find(std::string(option));
  return found == values.end() ? std::vector<std::string>{} : found->second;
}

std::span<const Subcommand> subcommands() { return SUBCOMMANDS; }

int run_fictor(int argc, char** argv, Console& console) {
  // Skips the program's own name; the views made from these words point into argv.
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
  // Asked before the subcommand is looked at, so a mistyped command is reported as such and not as
  // a missing or unknown subcommand.
  const bool known_command = std::any_of(std::begin(SUBCOMMANDS), std::end(SUBCOMMANDS),
                                         [&](const Subcommand& s) { return s.command == first; });
  if (!known_command) {
    text::usage_error(console.err, "fictor", text::UNKNOWN_COMMAND, first);
    return EXIT_USAGE;
  }
  // Appended, not added up: MinGW's GCC 12 warns falsely (-Wrestrict) on
  // a literal plus a string here.
  std::string command_where = "fictor ";
  command_where += first;
  // A command that stands alone is its own row; the others need a
  // subcommand.
  const auto alone = std::find_if(std::begin(SUBCOMMANDS), std::end(SUBCOMMANDS),
                                  [&](const Subcommand& s) { return s.command == first && s.subcommand.empty(); });
  const Subcommand* row = alone != std::end(SUBCOMMANDS) ? &*alone : nullptr;
  // Starts after the command. For a command with subcommands it is moved one word further below,
  // so parse never sees the names.
  std::span<char* const> rest = words.subspan(1);
  std::string where = command_where;
  if (row == nullptr) {
    if (words.size() < 2) {
      text::usage_error(console.err, command_where, text::NO_SUBCOMMAND);
      return EXIT_USAGE;
    }
    const std::string_view second = words[1];
    // "fictor bump --help" names no single row, so it gets the general usage.
    if (is_help(second)) {
      print_usage(console.out);
      return EXIT_DONE;
    }
    const auto found = std::find_if(std::begin(SUBCOMMANDS), std::end(SUBCOMMANDS),
                                    [&](const Subcommand& s) { return s.command == first && s.subcommand == second; });
    if (found == std::end(SUBCOMMANDS)) {
      text::usage_error(console.err, command_where, text::UNKNOWN_SUBCOMMAND, second);
      return EXIT_USAGE;
    }
    row = &*found;
    rest = words.subspan(2);
    where += ' ';
    where += second;
  }
  // Looked for before parsing, so "fictor bump decode --help" prints the usage instead of
  // complaining about missing arguments.
  if (std::any_of(rest.begin(), rest.end(), [](const char* w) { return is_help(w); })) {
    console.out.put(row->usage);
    return EXIT_DONE;
  }
  Arguments arguments;
  // Has to be set before parse, which names it in its errors, for example "fictor bump decode".
  arguments.where = where;
  if (!parse(*row, rest, arguments, console)) return EXIT_USAGE;
  return row->run(arguments, console);
}

}  // namespace fictor
