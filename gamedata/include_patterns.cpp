/*
 * Matches paths against glob patterns by recursive backtracking over a position in each. Both
 * public entry points turn backslashes into slashes first, so the matcher knows a single
 * separator. It walks ordinary characters in a loop, leaves a bracket to the set parser, and
 * recurses for each stretch a star could take. The pattern list is normalized once at
 * construction, so a query converts just the path.
 */
#include "gamedata/include_patterns.h"

#include "common/ascii_case.h"

namespace gamedata {

namespace {

// The set at pattern[at] ("[" already there): whether c is in it, and
// where the pattern goes on; false in *well_formed for a set without its
// "]", which then stands for itself.
bool in_set(std::string_view pattern, std::size_t at, char c, std::size_t* next, bool* well_formed) {
  std::size_t i = at + 1;
  const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negated) ++i;
  bool matched = false;
  bool first = true;
  // `first` lets a "]" right after the opening be a member, so "[]a]" holds "]" and "a".
  for (; i < pattern.size() && (first || pattern[i] != ']'); first = false) {
    char low = common::ascii_lower(pattern[i]);
    char high = low;
    // A "-" just before the closing bracket makes no range: "[a-]" holds "a" and "-".
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      high = common::ascii_lower(pattern[i + 2]);
      i += 3;
    } else {
      ++i;
    }
    const char lowered = common::ascii_lower(c);
    if (lowered >= low && lowered <= high) matched = true;
  }
  *well_formed = i < pattern.size();
  *next = i + 1;
  // The slash is ruled out after the negation, so "[!a]" cannot step over a folder boundary
  // either.
  return matched != negated && c != '/';
}

bool matches_from(std::string_view pattern, std::size_t p, std::string_view path, std::size_t s) {
  while (p < pattern.size()) {
    const char c = pattern[p];
    if (c == '*') {
      const bool across = p + 1 < pattern.size() && pattern[p + 1] == '*';
      if (across) {
        std::size_t rest = p + 2;
        // "**/" may stand for no folder at all.
        if (rest < pattern.size() && pattern[rest] == '/' && matches_from(pattern, rest + 1, path, s)) return true;
        for (std::size_t t = s; t <= path.size(); ++t)
          if (matches_from(pattern, rest, path, t)) return true;
        return false;
      }
      for (std::size_t t = s; t <= path.size(); ++t) {
        if (matches_from(pattern, p + 1, path, t)) return true;
        // Checked after the attempt, so the star may stop right before a slash but never takes it.
        if (t < path.size() && path[t] == '/') break;
      }
      return false;
    }
    if (s >= path.size()) return false;
    if (c == '?') {
      if (path[s] == '/') return false;
      ++p, ++s;
      continue;
    }
    if (c == '[') {
      std::size_t next = 0;
      bool well_formed = false;
      const bool matched = in_set(pattern, p, path[s], &next, &well_formed);
      if (well_formed) {
        if (!matched) return false;
        p = next, ++s;
        continue;
      }
    }
    // A "[" without its "]" falls through to here and is compared as itself.
    if (common::ascii_lower(c) != common::ascii_lower(path[s])) return false;
    ++p, ++s;
  }
  // The pattern must use up the whole path: "meshes" does not match "meshes/a.ogf".
  return s == path.size();
}

std::string with_slashes(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view path) {
  return matches_from(with_slashes(pattern), 0, with_slashes(path), 0);
}

IncludePatterns::IncludePatterns(std::vector<std::string> patterns) {
  for (std::string& pattern : patterns) {
    std::string normal = with_slashes(pattern);
    // "./meshes/**" and "/meshes/**" mean the same below the game folder.
    while (normal.rfind("./", 0) == 0) normal.erase(0, 2);
    while (!normal.empty() && normal.front() == '/') normal.erase(0, 1);
    patterns_.push_back(std::move(normal));
  }
}

bool IncludePatterns::includes(std::string_view relative_path) const {
  if (patterns_.empty()) return true;
  const std::string path = with_slashes(relative_path);
  for (const std::string& pattern : patterns_)
    if (matches_from(pattern, 0, path, 0)) return true;
  return false;
}

}  // namespace gamedata
