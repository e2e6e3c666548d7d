#pragma once

// The library writes to streams even when it has no file access of its own.
#include <fstream>
#include <sstream>

// Before the library: its loader takes the reader's parse of a document from here.
#include "gltffile/gltf_json.h"

// How this project builds the glTF library: no image decoding or writing, no file access of its
// own (files come through the callbacks GltfDocument gives it), and no external image read.
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#include <tiny_gltf.h>
