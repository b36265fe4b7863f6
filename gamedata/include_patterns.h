#pragma once
// The --include patterns of the game folder conversion: globs over paths
// relative to the game folder, "/" between components ("\" is taken as
// "/"), matched without regard to case (ASCII letters), as names in the
// games' files are:
//   *   any characters within one component
//   ?   one character other than "/"
//   **  any characters, across components; "**/" also matches nothing, so
//       "meshes/**/*.ogf" takes "meshes/a.ogf" too
//   [abc], [a-z], [!abc]  one character of a set (not "/")
// Every other character stands for itself.

#include <string>
#include <string_view>
#include <vector>

namespace gamedata {

bool glob_matches(std::string_view pattern, std::string_view path);

class IncludePatterns {
 public:
  explicit IncludePatterns(std::vector<std::string> patterns);
  // True when there are no patterns, or the path matches one.
  bool includes(std::string_view relative_path) const;
  bool empty() const { return patterns_.empty(); }

 private:
  std::vector<std::string> patterns_;
};

}  // namespace gamedata
