/*
 * Sorts faults into warnings and errors; a fault not listed here counts as an error, including one
 * newly added to the enum.
 */
#include "level/diagnostics.h"

namespace level {

Severity severity_of(Fault fault) {
  switch (fault) {
    case Fault::TRAILING_BYTES:
    case Fault::LEFTOVER_INDICES:
    case Fault::TREE_MATRIX_NOT_TRS:
    case Fault::FAST_PATH_DIFFERS:
    case Fault::REACHED_AGAIN:
    case Fault::NO_SUN:
    case Fault::NO_LIGHTMAP_COORDINATES:
      return Severity::WARNING;
    default:
      return Severity::ERROR;
  }
}

}  // namespace level
