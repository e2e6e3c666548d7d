/*
 * Turns chunk ids and read errors into text for messages. ChunkName looks an id up in the table,
 * ChunkLabel wraps the result with the hexadecimal number, and FormatReadError puts that label
 * before the offset and message. The reader and the writer use ChunkLabel for their own refusals.
 */
#include "scenefile/scene_chunks.h"

#include <cstdio>

namespace scenefile {

namespace {

struct NamedChunk {
    uint16_t id;
    const char* name;
};

// An id without a row here still gets a label, but only its number, so a new chunk constant needs
// a row for messages to describe it. Order matters only if an id appears twice: the first row
// wins.
const NamedChunk kChunkNames[] = {
    {kSceneHeader, "scene header"},
    {kSceneSettings, "scene settings"},
    {kObjectTable, "object table"},
    {kObject, "object"},
    {kObjectClass, "object class"},
    {kObjectRefs, "object references"},
    {kObjectData, "object data"},
    {kSceneNodes, "scene nodes"},
    {kSceneEnd, "scene end"},
    {kNodeName, "node name"},
    {kNodeTM, "node transform"},
    {kNodeOffset, "node object offset"},
    {kNodeDisplay, "node display"},
    {kNodeStack, "node modifier stack"},
    {kNodeChildren, "node children"},
    {kBlockOwner, "parameter block owner"},
    {kBlockParams, "parameter block values"},
    {kMesh, "mesh"},
    {kMeshVerts, "mesh vertices"},
    {kMeshFaces, "mesh faces"},
    {kMeshMap, "mesh map channel"},
    {kMeshMapHeader, "mesh map channel header"},
    {kMeshMapVerts, "mesh map vertices"},
    {kMeshMapFaces, "mesh map faces"},
    {kPolyMesh, "polygon mesh"},
    {kPolyVerts, "polygon mesh vertices"},
    {kPolyFaces, "polygon mesh faces"},
    {kPolyFlags, "polygon mesh flags"},
    {kPolyMap, "polygon mesh map channel"},
    {kPolyMapHeader, "polygon mesh map channel header"},
    {kPolyMapVerts, "polygon mesh map vertices"},
    {kPolyMapFaces, "polygon mesh map faces"},
    {kPatchMesh, "patch mesh"},
    {kPatchVerts, "patch mesh vertices"},
    {kPatchVecs, "patch mesh vectors"},
    {kPatchPatches, "patch mesh patches"},
    {kPatchMap, "patch mesh map channel"},
    {kPatchMapHeader, "patch mesh map channel header"},
    {kPatchMapVerts, "patch mesh map vertices"},
    {kPatchMapPatches, "patch mesh map patches"},
    {kPlaneParams, "plane sizes"},
    {kSplineKnots, "spline knots"},
    {kSplineClosed, "spline closed"},
};

}  // namespace

const char* ChunkName(uint16_t id) {
    for (const NamedChunk& c : kChunkNames)
        if (c.id == id) return c.name;
    return nullptr;
}

std::string ChunkLabel(uint16_t id) {
    // The longest name in the table, "polygon mesh map channel header", makes a label of 46
    // characters, so 80 leaves room; snprintf would cut a longer one short rather than overrun the
    // buffer.
    char text[80];
    if (const char* name = ChunkName(id))
        std::snprintf(text, sizeof text, "chunk 0x%04X (%s)", id, name);
    else
        std::snprintf(text, sizeof text, "chunk 0x%04X", id);
    return text;
}

std::string FormatReadError(const ReadError& error) {
    const std::string at = "offset " + std::to_string(error.offset) + ": " + error.message;
    // The flag decides, not the id: an error outside any chunk can carry id 0, which could not be
    // told from a chunk whose header really says 0.
    return error.inChunk ? ChunkLabel(error.chunk) + " at " + at : at;
}

}  // namespace scenefile
