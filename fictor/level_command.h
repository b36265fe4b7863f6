#pragma once
// fictor level: a compiled level's folder written as one glTF scene
// (levelgltf/, on level/'s reader).

#include "fictor/commands.h"

namespace fictor {

int run_level(const Arguments& arguments, Console& console);

}  // namespace fictor
