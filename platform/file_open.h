#pragma once
// The model tools open their files by this name. The opening itself lives
// in common/file_open.h, below the image codecs, which use it too.

#include "common/file_open.h"

namespace platform {

using common::open_file;

}  // namespace platform
