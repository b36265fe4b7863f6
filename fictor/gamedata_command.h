#pragma once
// "fictor gamedata GAMEDATA OUT ...": the command line of the game folder
// conversion (gamedata/conversion.h).

#include "fictor/commands.h"

namespace fictor {

int run_gamedata(const Arguments& arguments, Console& console);

}  // namespace fictor
