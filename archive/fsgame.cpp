/*
 * Parses fsgame.ltx in two passes: the first splits the text into numbered lines, the second turns
 * each line into an alias with its fields. The first error ends the parse and clears the lines
 * already collected, so a caller gets either the full list or none. The check for $app_data_root$
 * has to wait until every line has been seen.
 */
#include "archive/fsgame.h"

#include <algorithm>
#include <set>

#include "common/ascii_case.h"

namespace archive {

namespace {

constexpr std::size_t MAX_LINE_BYTES = 4094;

// Trimmed of every character up to and including the space.
std::string_view trim_blank(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// The match is exact: "True" or "ON" gives false, without an error.
bool engine_true(std::string_view text) { return text == "on" || text == "yes" || text == "true" || text == "1"; }

std::string cut(std::string_view line) { return std::string(line.substr(0, 80)); }

}  // namespace

FsParse parse_fsgame(std::string_view text) {
  FsParse parse;
  std::vector<std::pair<std::size_t, std::string_view>> lines;
  std::size_t at = 0;
  std::size_t number = 1;
  if (!text.empty() && (text.front() == '\r' || text.front() == '\n')) {
    parse.error = FsError::LEADING_LINE_BREAK;
    parse.line_number = 1;
    return parse;
  }
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    // The line is never empty, because a leading break was refused above and each run of breaks is
    // skipped whole; line.front() below depends on that.
    lines.emplace_back(number, text.substr(at, end - at));
    // A run of line breaks ends one line; the lines are numbered as an
    // editor shows them.
    at = end;
    while (at < text.size() && (text[at] == '\r' || text[at] == '\n')) {
      if (text[at] == '\n' || (text[at] == '\r' && (at + 1 >= text.size() || text[at + 1] != '\n'))) ++number;
      ++at;
    }
  }
  std::set<std::string> seen;
  for (const auto& [line_number, line] : lines) {
    auto fail = [&, line_number = line_number](FsError error, std::string what) {
      parse.error = error;
      parse.line_number = line_number;
      parse.text = std::move(what);
      parse.lines.clear();
      return parse;
    };
    // Tested before the comment check, so an overlong comment is refused too.
    if (line.size() > MAX_LINE_BYTES) return fail(FsError::LINE_TOO_LONG, cut(line));
    if (line.front() == ';') continue;
    const std::size_t equals = line.find('=');
    std::string alias(trim_blank(line.substr(0, equals)));
    for (char& c : alias) c = common::ascii_lower(c);
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = line.substr(equals + 1);
      value = value.substr(0, value.find('='));
    }
    // Skipped before the field and duplicate checks, so these lines may be malformed or repeated.
    if (alias == "$build_copy$") continue;
    std::vector<std::string_view> fields;
    std::size_t from = 0;
    while (from <= value.size()) {
      std::size_t bar = value.find('|', from);
      if (bar == std::string_view::npos) bar = value.size();
      const std::string_view field = trim_blank(value.substr(from, bar - from));
      // "true||$fs_root$" therefore counts as one field and is refused. A line with no '=' has an
      // empty value and stops here with none.
      if (field.empty()) break;
      fields.push_back(field);
      from = bar + 1;
    }
    if (fields.size() < 3) return fail(FsError::TOO_FEW_FIELDS, cut(line));
    if (!seen.insert(alias).second) return fail(FsError::DUPLICATE_ALIAS, alias);
    FsLine parsed;
    parsed.line_number = line_number;
    parsed.alias = alias;
    parsed.recurse = engine_true(fields[0]);
    parsed.notify = engine_true(fields[1]);
    parsed.root = std::string(fields[2]);
    if (fields.size() > 3) parsed.add = std::string(fields[3]);
    parse.lines.push_back(std::move(parsed));
  }
  if (!seen.count("$app_data_root$")) {
    parse.error = FsError::NO_APP_DATA_ROOT;
    // No single line is at fault, so this is the last number the line count reached.
    parse.line_number = number;
    parse.lines.clear();
  }
  return parse;
}

}  // namespace archive
