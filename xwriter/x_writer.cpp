#include "xwriter/x_writer.h"

void XFileWriter::write_prologue(DecoderState&) {}
void XFileWriter::write_texture(DecoderState&, std::string_view) {}
void XFileWriter::write_vertices(DecoderState&, const VertexBlock&) {}
void XFileWriter::write_indices(DecoderState&, std::span<const std::uint16_t>) {}
