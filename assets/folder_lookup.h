#pragma once
// The probing of folders on disk by which the model tools find the files a
// model names, as the game's folders hold them. A name is a path with
// backslashes (or slashes), matched component by component without regard
// to case (ASCII letters), since the names in models and the files on disk
// often differ in case: where a folder holds several names that differ
// only in case, the one spelled as asked for is tried first, then the
// others in name order.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "common/ascii_case.h"

namespace assets {

// The file `relative` under `folder`, or none.
std::optional<std::filesystem::path> find_ignoring_case(const std::filesystem::path& folder, std::string_view relative);

// The same under `start` and then each folder above it, nearest first: the
// first folder that holds the file wins.
std::optional<std::filesystem::path> find_in_folder_or_above(const std::filesystem::path& start,
                                                             std::string_view relative);

// The folder `relative` under `start` or a folder above it, as above.
std::optional<std::filesystem::path> find_folder_in_folder_or_above(const std::filesystem::path& start,
                                                                    std::string_view relative);

// The regular files of `folder` whose names end in `extension` (any case),
// sorted by name.
std::vector<std::filesystem::path> files_with_extension(const std::filesystem::path& folder,
                                                        std::string_view extension);

}  // namespace assets
