#include "povwriter/pov_writer.h"

void PovSceneWriter::write_prologue(DecoderState&) {}
void PovSceneWriter::write_texture(DecoderState&, std::string_view) {}
void PovSceneWriter::write_vertices(DecoderState&, const VertexBlock&) {}
void PovSceneWriter::write_indices(DecoderState&, std::span<const std::uint16_t>) {}
