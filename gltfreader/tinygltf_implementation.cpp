// tinygltf's implementation, for the builds that have no tinygltf library
// of their target (the Windows cross builds): from the build machine's
// header, without stb_image, with the build machine's nlohmann::json.
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
