#pragma once
// The bump subcommands: "fictor bump decode" and "fictor bump encode".

#include "fictor/commands.h"

namespace fictor {

int run_bump_decode(const Arguments& arguments, Console& console);
int run_bump_encode(const Arguments& arguments, Console& console);

}  // namespace fictor
