// The glTF reader on any bytes: parsing and every check, the scene as triangles, and writing the
// document back with a channel added. Files the document names are never there: a fuzzed
// input must stand alone (data: URIs and the .glb chunk).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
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
    // Read in place, as the host reads a file it holds whole, from a block of exactly the
    // input's size; for a .glb, whose binary chunk is then read where it lies, the library's
    // own copy of the buffers must give the same answer. That second reading doubles a .glb's
    // cost, so it is made for a third of the inputs, chosen by size: the fuzzer keeps varying
    // sizes, so each kind of input meets it.
    std::shared_ptr<unsigned char> held(new unsigned char[size ? size : 1],
                                        std::default_delete<unsigned char[]>());
    if (size) std::memcpy(held.get(), data, size);
    std::string why, copiedWhy;
    const bool parsed = document.Parse(held, held.get(), size, none, why);
    if (size % 3 == 0 && size >= 4 && std::memcmp(data, "glTF", 4) == 0) {
        GltfDocument copied;
        copied.LimitElements(uint64_t(1) << 20);
        if (copied.Parse(data, size, none, copiedWhy) != parsed || copiedWhy != why) std::abort();
    }
    if (!parsed) return 0;
    GltfTriangles triangles;
    if (!document.Triangles(triangles, why)) return 0;
    std::vector<float> values(triangles.Faces() * 9);
    for (size_t i = 0; i < values.size(); ++i) values[i] = float(i % 7) * 0.25f;
    std::vector<unsigned char> out;
    document.WriteWithChannel(triangles, 2, values.data(), size % 2 == 0, none, out, why);
    return 0;
}
