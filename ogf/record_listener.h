#pragma once
// What the reader hands on: the walk's own events (each chunk header, the
// nested models, a header that does not fit its container) and one record
// per chunk it reads, in file order. The printer, the model builder and a
// writer that streams are listeners; none of them reads a byte of the file.
// Records and their views are valid during the call only.

#include <cstdint>
#include <vector>

#include "ogf/records.h"

namespace ogf {

// Where a chunk header stands: the top level, the children chunk, or a
// nested model inside it.
enum class ChunkLevel : std::uint8_t { TOP, SUB, NESTED };

class RecordListener {
 public:
  virtual ~RecordListener() = default;

  virtual void on_chunk(ChunkLevel, std::uint32_t /*chunk_id*/, std::uint32_t /*size*/) {}
  // A nested model of a children chunk begins, and ends; the chunks in
  // between are its own.
  virtual void on_nested_model_begin() {}
  virtual void on_nested_model_end() {}
  // The next chunk header of a container would run past its end, where
  // bytes_left remain: the container ends there.
  virtual void on_header_past_container(std::uint32_t /*container_id*/, std::uint64_t /*bytes_left*/) {}
  // A chunk that the reader leaves unread (named or unknown).
  virtual void on_unread_chunk(std::uint32_t /*chunk_id*/) {}

  // The records. A chunk whose source failed before anything of it could
  // be shown gives no record; those that carry read_failed were cut by it.
  virtual void on_header_v4(const HeaderV4&) {}
  virtual void on_header_v3(const HeaderV3&) {}
  virtual void on_bbox_v3(const BboxV3&) {}
  virtual void on_texture(const TextureName&) {}
  virtual void on_vertices(const VertexChunk&) {}
  virtual void on_indices(const IndexChunk&) {}
  virtual void on_lods(const LodChunk&) {}
  virtual void on_bone_names(const BoneNamesChunk&) {}
  virtual void on_motions(const Motions&) {}
  virtual void on_ik_data(const IkData&) {}
  virtual void on_motion_params(const MotionParams&) {}
  virtual void on_motion_refs(const MotionRefs&) {}
  virtual void on_description(const Description&) {}
  // Chunks 0x11 and 0x17, which the dump names only: given on their own,
  // beside on_unread_chunk.
  virtual void on_user_data(const UserData&) {}
  virtual void on_lod_reference(const LodReference&) {}
};

// Hands every event to each listener in turn.
class ListenerFan : public RecordListener {
 public:
  void add(RecordListener* listener) {
    if (listener != nullptr) listeners_.push_back(listener);
  }

  void on_chunk(ChunkLevel level, std::uint32_t id, std::uint32_t size) override {
    for (RecordListener* l : listeners_) l->on_chunk(level, id, size);
  }
  void on_nested_model_begin() override {
    for (RecordListener* l : listeners_) l->on_nested_model_begin();
  }
  void on_nested_model_end() override {
    for (RecordListener* l : listeners_) l->on_nested_model_end();
  }
  void on_header_past_container(std::uint32_t id, std::uint64_t left) override {
    for (RecordListener* l : listeners_) l->on_header_past_container(id, left);
  }
  void on_unread_chunk(std::uint32_t id) override {
    for (RecordListener* l : listeners_) l->on_unread_chunk(id);
  }
  void on_header_v4(const HeaderV4& r) override { each(&RecordListener::on_header_v4, r); }
  void on_header_v3(const HeaderV3& r) override { each(&RecordListener::on_header_v3, r); }
  void on_bbox_v3(const BboxV3& r) override { each(&RecordListener::on_bbox_v3, r); }
  void on_texture(const TextureName& r) override { each(&RecordListener::on_texture, r); }
  void on_vertices(const VertexChunk& r) override { each(&RecordListener::on_vertices, r); }
  void on_indices(const IndexChunk& r) override { each(&RecordListener::on_indices, r); }
  void on_lods(const LodChunk& r) override { each(&RecordListener::on_lods, r); }
  void on_bone_names(const BoneNamesChunk& r) override { each(&RecordListener::on_bone_names, r); }
  void on_motions(const Motions& r) override { each(&RecordListener::on_motions, r); }
  void on_ik_data(const IkData& r) override { each(&RecordListener::on_ik_data, r); }
  void on_motion_params(const MotionParams& r) override { each(&RecordListener::on_motion_params, r); }
  void on_motion_refs(const MotionRefs& r) override { each(&RecordListener::on_motion_refs, r); }
  void on_description(const Description& r) override { each(&RecordListener::on_description, r); }
  void on_user_data(const UserData& r) override { each(&RecordListener::on_user_data, r); }
  void on_lod_reference(const LodReference& r) override { each(&RecordListener::on_lod_reference, r); }

 private:
  template <typename Record>
  void each(void (RecordListener::*handler)(const Record&), const Record& record) {
    for (RecordListener* l : listeners_) (l->*handler)(record);
  }

  std::vector<RecordListener*> listeners_;
};

}  // namespace ogf
