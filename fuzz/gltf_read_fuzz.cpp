// The glTF reader on any bytes: parsing and every check, the scene as triangles, and writing the
// document back with a channel added. Files the document names are never there: a fuzzed
// input must stand alone (data: URIs and the .glb chunk).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gltffile/gltf_document.h"

// The JSON parser allocates for every value: short allocation stacks keep each run quick.
extern "C" const char* __asan_default_options() {
    return "malloc_context_size=2";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GltfDocument document;
    // Small enough that no input makes the process grow past the fuzzer's memory limit.
    document.LimitElements(uint64_t(1) << 20);
    const GltfFileReader none = [](const std::string&, std::vector<unsigned char>&,
                                   std::string& why) {
        why = "no file";
        return false;
    };
    std::string why;
    if (!document.Parse(data, size, none, why)) return 0;
    GltfTriangles triangles;
    if (!document.Triangles(triangles, why)) return 0;
    std::vector<float> values(triangles.Faces() * 9);
    for (size_t i = 0; i < values.size(); ++i) values[i] = float(i % 7) * 0.25f;
    std::vector<unsigned char> out;
    document.WriteWithChannel(triangles, 2, values.data(), size % 2 == 0, none, out, why);
    return 0;
}
