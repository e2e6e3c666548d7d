#pragma once

#include <cstdint>
#include <string>

#include "scenefile/chunk_reader.h"

// The chunks of a scene file (.tvscene), by id. A file is, in this order:
//   scene header      magic "TVSCENE" 0x1A, format version
//   scene settings    time, animate mode
//   object table      one object chunk per object, numbered from 0 in this order:
//     object class      superclass, class id (two words)
//     object refs       the object's references as object numbers (-1: none)
//     object data       what the object saves of its own, in chunks of its class
//   scene nodes       the numbers of the scene's nodes, in scene order
//   scene end         empty; nothing follows it
// The chunks below the object data are written by the host's own classes; a plug-in's
// object would write its own ids there, which mean nothing elsewhere.
namespace scenefile {

constexpr char kMagic[8] = {'T', 'V', 'S', 'C', 'E', 'N', 'E', '\x1a'};
constexpr uint32_t kFormatVersion = 1;

// Superclasses the file format itself knows: nodes and parameter blocks are the host's, and the
// structure checks rely on what their references may name.
constexpr uint32_t kNodeSuperClass = 0x1;
constexpr uint32_t kParamBlockSuperClass = 0x82;
constexpr uint32_t kModifierSuperClass = 0x810;

// The file's frame.
constexpr uint16_t kSceneHeader = 0x0001;
constexpr uint16_t kSceneSettings = 0x0002;
constexpr uint16_t kObjectTable = 0x0010;
constexpr uint16_t kObject = 0x0011;
constexpr uint16_t kObjectClass = 0x0012;
constexpr uint16_t kObjectRefs = 0x0013;
constexpr uint16_t kObjectData = 0x0014;
constexpr uint16_t kSceneNodes = 0x0020;
constexpr uint16_t kSceneEnd = 0x00FF;

// A node's data.
constexpr uint16_t kNodeName = 0x0100;
constexpr uint16_t kNodeTM = 0x0101;
constexpr uint16_t kNodeOffset = 0x0102;
constexpr uint16_t kNodeDisplay = 0x0103;
constexpr uint16_t kNodeStack = 0x0104;
constexpr uint16_t kNodeChildren = 0x0105;

// A parameter block's data.
constexpr uint16_t kBlockOwner = 0x0200;
constexpr uint16_t kBlockParams = 0x0201;

// Geometry of the host's object kinds.
constexpr uint16_t kMesh = 0x1000;
constexpr uint16_t kMeshVerts = 0x1001;
constexpr uint16_t kMeshFaces = 0x1002;
constexpr uint16_t kMeshMap = 0x1003;
constexpr uint16_t kMeshMapHeader = 0x1004;
constexpr uint16_t kMeshMapVerts = 0x1005;
constexpr uint16_t kMeshMapFaces = 0x1006;

constexpr uint16_t kPolyMesh = 0x1100;
constexpr uint16_t kPolyVerts = 0x1101;
constexpr uint16_t kPolyFaces = 0x1102;
constexpr uint16_t kPolyFlags = 0x1103;
constexpr uint16_t kPolyMap = 0x1104;
constexpr uint16_t kPolyMapHeader = 0x1105;
constexpr uint16_t kPolyMapVerts = 0x1106;
constexpr uint16_t kPolyMapFaces = 0x1107;

constexpr uint16_t kPatchMesh = 0x1200;
constexpr uint16_t kPatchVerts = 0x1201;
constexpr uint16_t kPatchVecs = 0x1202;
constexpr uint16_t kPatchPatches = 0x1203;
constexpr uint16_t kPatchMap = 0x1204;
constexpr uint16_t kPatchMapHeader = 0x1205;
constexpr uint16_t kPatchMapVerts = 0x1206;
constexpr uint16_t kPatchMapPatches = 0x1207;

constexpr uint16_t kPlaneParams = 0x1300;
constexpr uint16_t kSplineKnots = 0x1400;
constexpr uint16_t kSplineClosed = 0x1401;

// What a chunk of that id holds ("object references"), or null for an id of no host chunk.
const char* ChunkName(uint16_t id);
// "chunk 0x0013 (object references)", or "chunk 0x7777" for an id the host does not know.
std::string ChunkLabel(uint16_t id);
// "chunk 0x0013 (object references) at offset 1234: MESSAGE"; outside any chunk
// "offset 0: MESSAGE".
std::string FormatReadError(const ReadError& error);

}  // namespace scenefile
