// The glTF library's code, built once. Images are never decoded nor written by it: their bytes
// are kept as they are, and every file a document names is read through our own callbacks.
#define TINYGLTF_IMPLEMENTATION
#include "gltffile/tiny_gltf_config.h"
