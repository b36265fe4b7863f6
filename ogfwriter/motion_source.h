#pragma once
// A motion whose keys are made when the writer asks for them, one track at
// a time. The writer stores each track and drops it, so that what a
// conversion holds follows what it writes: a motion is never in memory
// whole as numbers (56 bytes a bone and frame, where the file stores 14 at
// most), and a few keys far apart in time, which ask for millions of
// frames, cost nothing until the writer has checked that their keys fit
// the file.

#include <cstddef>
#include <cstdint>
#include <string>

#include "ogf/model.h"

namespace ogfwriter {

// What can differ from frame to frame in a track: where nothing can, the
// file holds one key for the whole motion.
struct TrackChanges {
  bool rotation = true;
  bool translation = true;
};

class MotionSource {
 public:
  virtual ~MotionSource() = default;

  virtual const std::string& motion_name() const = 0;
  virtual std::uint32_t frame_count() const = 0;
  virtual std::size_t track_count() const = 0;
  // Known without making the keys; it bounds the size of the stored keys
  // before any is made.
  virtual TrackChanges changes_of_track(std::size_t track) const = 0;
  // The keys of one track (track < track_count()): one a frame, or one
  // where it is held (ogf::TrackKeys). `keys` is overwritten; its storage
  // may be reused from one track to the next.
  virtual void keys_of_track(std::size_t track, ogf::TrackKeys* keys) const = 0;
};

}  // namespace ogfwriter
