#pragma once
// fictor ogf: a glTF model written as the engine's model (.ogf) and motion
// (.omf) files, and with --gamedata its textures into a game folder.

#include "fictor/commands.h"

namespace fictor {

int run_ogf(const Arguments& arguments, Console& console);

}  // namespace fictor
