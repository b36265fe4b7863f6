#pragma once
// What the engine needs of a model file and its motion file, checked on
// their bytes: an independent reading, written from ../shared/engine-facts.md
// (sections 2 to 22 and the checklist of section 24), that shares no code
// with the writer or the project's reader. Each problem is one line of
// text; none for files that the engine loads.

#include <cstdint>
#include <string>
#include <vector>

namespace engine_check {

enum class Game { SOC, COP };

// `motion_files`: the bytes of the motion files that the model references
// (checked against the model's bones), in any order.
std::vector<std::string> model_problems(const std::vector<std::uint8_t>& model, Game game,
                                        const std::vector<std::vector<std::uint8_t>>& motion_files = {});

}  // namespace engine_check
