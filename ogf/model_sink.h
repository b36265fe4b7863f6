#pragma once
// What a conversion takes from the reader: every decoded record, in file
// order, as the walker meets its chunk. The dump prints the same records;
// a sink sees them only in conversion mode. Records and their views are
// valid during the call only.

#include <cstdint>

#include "ogf/records.h"

namespace ogf {

class ModelSink {
 public:
  virtual ~ModelSink() = default;

  // A nested model of a children chunk begins, and ends; the chunks in
  // between are its own.
  virtual void begin_nested_model() {}
  virtual void end_nested_model() {}

  virtual void on_texture(const TextureName&) {}
  virtual void on_vertices(const VertexBlock&) {}
  virtual void on_indices(const IndexBlock&) {}
  virtual void on_lods(const LodTable&) {}
  virtual void on_bone_names(const BoneNames&) {}
  virtual void on_motions(const Motions&) {}
  virtual void on_ik_data(const IkData&) {}
  virtual void on_motion_params(const MotionParams&) {}
  virtual void on_motion_refs(const MotionRefs&) {}
};

}  // namespace ogf
