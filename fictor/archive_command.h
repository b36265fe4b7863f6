#pragma once
// "fictor archive list|extract|verify|pack": the command lines of the
// game's archives (archive/).

#include "fictor/commands.h"

namespace fictor {

int run_archive_list(const Arguments& arguments, Console& console);
int run_archive_extract(const Arguments& arguments, Console& console);
int run_archive_verify(const Arguments& arguments, Console& console);
int run_archive_pack(const Arguments& arguments, Console& console);

}  // namespace fictor
