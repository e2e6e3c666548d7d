#include "scenefile/scene_chunks.h"

#include <cstdio>

namespace scenefile {

const char* ChunkName(uint16_t id) {
    switch (id) {
        case kSceneHeader: return "scene header";
        case kSceneSettings: return "scene settings";
        case kObjectTable: return "object table";
        case kObject: return "object";
        case kObjectClass: return "object class";
        case kObjectRefs: return "object references";
        case kObjectData: return "object data";
        case kSceneNodes: return "scene nodes";
        case kSceneEnd: return "scene end";
        case kNodeName: return "node name";
        case kNodeTM: return "node transform";
        case kNodeOffset: return "node object offset";
        case kNodeDisplay: return "node display";
        case kNodeStack: return "node modifier stack";
        case kNodeChildren: return "node children";
        case kBlockOwner: return "parameter block owner";
        case kBlockParams: return "parameter block values";
        case kMesh: return "mesh";
        case kMeshVerts: return "mesh vertices";
        case kMeshFaces: return "mesh faces";
        case kMeshMap: return "mesh map channel";
        case kMeshMapHeader: return "mesh map channel header";
        case kMeshMapVerts: return "mesh map vertices";
        case kMeshMapFaces: return "mesh map faces";
        case kPolyMesh: return "polygon mesh";
        case kPolyVerts: return "polygon mesh vertices";
        case kPolyFaces: return "polygon mesh faces";
        case kPolyFlags: return "polygon mesh flags";
        case kPolyMap: return "polygon mesh map channel";
        case kPolyMapHeader: return "polygon mesh map channel header";
        case kPolyMapVerts: return "polygon mesh map vertices";
        case kPolyMapFaces: return "polygon mesh map faces";
        case kPatchMesh: return "patch mesh";
        case kPatchVerts: return "patch mesh vertices";
        case kPatchVecs: return "patch mesh vectors";
        case kPatchPatches: return "patch mesh patches";
        case kPatchMap: return "patch mesh map channel";
        case kPatchMapHeader: return "patch mesh map channel header";
        case kPatchMapVerts: return "patch mesh map vertices";
        case kPatchMapPatches: return "patch mesh map patches";
        case kPlaneParams: return "plane sizes";
        case kSplineKnots: return "spline knots";
        case kSplineClosed: return "spline closed";
        default: return nullptr;
    }
}

std::string ChunkLabel(uint16_t id) {
    char text[80];
    if (const char* name = ChunkName(id))
        std::snprintf(text, sizeof text, "chunk 0x%04X (%s)", id, name);
    else
        std::snprintf(text, sizeof text, "chunk 0x%04X", id);
    return text;
}

std::string FormatReadError(const ReadError& error) {
    const std::string at = "offset " + std::to_string(error.offset) + ": " + error.message;
    return error.inChunk ? ChunkLabel(error.chunk) + " at " + at : at;
}

}  // namespace scenefile
