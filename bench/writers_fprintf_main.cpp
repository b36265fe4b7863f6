// vortig or vortan with the fprintf writers of writers_fprintf.h: the
// yardstick of the writers benchmark. WRITERS_POV selects vortan.
#include "bench/writers_fprintf.h"
#include "ogf/driver.h"
#include "ogf/streaming_conversion.h"

namespace {

#ifdef WRITERS_POV
const ogf::ConversionKind CONVERSIONS[] = {{"", ogf::make_streaming_conversion<PovSceneWriterFprintf>}};
const ogf::ModelToolTexts& TEXTS = ogf::VORTAN_TEXTS;
#else
const ogf::ConversionKind CONVERSIONS[] = {{"", ogf::make_streaming_conversion<XFileWriterFprintf>}};
const ogf::ModelToolTexts& TEXTS = ogf::VORTIG_TEXTS;
#endif

}  // namespace

int main(int argc, char** argv) { return ogf::run_model_tool(argc, argv, ogf::ModelTool{TEXTS, CONVERSIONS}); }
