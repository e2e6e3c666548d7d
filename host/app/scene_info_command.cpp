/*
 * Prints a scene file as text from its bytes alone, without building a scene in the host. The
 * command reads the file into memory, has its structure parsed into a table of objects, and then
 * prints a header and one entry per object. Objects refer to each other by index into that table,
 * which is why the entries are numbered. Output starts only after parsing succeeds, so a refused
 * file leaves nothing on standard output, and problems go to standard error.
 */
#include "host/app/scene_info_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/app/path_checks.h"
#include "hostsdk/class_directory.h"
#include "hostsdk/param_block.h"
#include "scenefile/scene_chunks.h"
#include "scenefile/scene_file_read.h"
#include "scenefile/scene_structure.h"

namespace {

using scenefile::ObjectEntry;

// The host's own classes are known without plug-ins; others are shown by their ids.
std::string ClassText(const scenefile::ClassIds& ids) {
    // The ids are printed in either case; a class found in the directory gets its name in front of
    // them.
    const std::string described = scenefile::DescribeClass(ids);
    ClassDesc* cd =
        ClassDirectory::Get().FindClass(ids.superClass, Class_ID(ids.classA, ids.classB));
    return cd && cd->ClassName() ? std::string(cd->ClassName()) + ", " + described : described;
}

std::string Number(float f) {
    char text[32];
    // Nine significant digits are enough for any float to read back as the same value; 0.1f prints
    // as 0.100000001.
    std::snprintf(text, sizeof text, "%.9g", f);
    return text;
}

float FloatOf(uint32_t bits) {
    float f;
    // Copies the bit pattern instead of converting the number: 0x3f800000 becomes 1, not
    // 1065353216. A pointer cast would break the aliasing rules.
    std::memcpy(&f, &bits, 4);
    return f;
}

// A stored value is 32 raw bits whose meaning depends on the parameter's type. Types other than
// the two float ones are shown as signed integers, so 0xffffffff reads as -1.
std::string ValueText(int type, uint32_t bits) {
    if (type == TYPE_FLOAT || type == TYPE_WORLD) return Number(FloatOf(bits));
    return std::to_string(static_cast<int32_t>(bits));
}

const char* TypeName(int type) {
    switch (type) {
        case TYPE_FLOAT:
            return "float";
        case TYPE_WORLD:
            return "world";
        case TYPE_INT:
            return "int";
        case TYPE_BOOL:
            return "bool";
        default:
            return "type ?";
    }
}

std::string Refs(const ObjectEntry& o) {
    if (o.refs.empty()) return "no references";
    std::string text = "references";
    // A negative index marks an empty reference and keeps its place in the list: 3 and -1 print as
    // "references 3 none".
    for (int32_t r : o.refs) text += r < 0 ? " none" : " " + std::to_string(r);
    return text;
}

// The index is used unchecked, so it must be that of an object in the table.
std::string NodeName(const scenefile::SceneStructure& scene, int32_t i) {
    return "\"" + scene.objects[i].node.name + "\"";
}

void PrintNode(const scenefile::SceneStructure& scene, int i, const std::vector<int>& parent) {
    // Elements 9 to 11 of the transform are printed as the node's position; the rest of it is not
    // shown.
    const scenefile::NodeRecord& n = scene.objects[i].node;
    std::printf("object %d: node %s at (%s, %s, %s), wire colour 0x%06x%s%s%s, %s\n", i,
                NodeName(scene, i).c_str(), Number(n.tm[9]).c_str(), Number(n.tm[10]).c_str(),
                Number(n.tm[11]).c_str(), static_cast<unsigned>(n.wireColor),
                (n.state & scenefile::kNodeSelected) ? ", selected" : "",
                (n.state & scenefile::kNodeFrozen) ? ", frozen" : "",
                (n.state & scenefile::kNodeHidden) ? ", hidden" : "",
                Refs(scene.objects[i]).c_str());
    // An entry of -1 in parent means that no node lists this one as its child.
    if (parent[i] >= 0) std::printf("  child of %s\n", NodeName(scene, parent[i]).c_str());
    if (!n.children.empty()) {
        std::printf("  children");
        for (int32_t c : n.children) std::printf(" %s", NodeName(scene, c).c_str());
        std::printf("\n");
    }
}

void PrintBlock(const ObjectEntry& o, int i) {
    std::printf("object %d: parameter block %d of %s, %s\n", i, o.block.blockId,
                ClassText(o.block.owner).c_str(), Refs(o).c_str());
    for (const scenefile::ParamRecord& p : o.block.params) {
        std::printf("  parameter %d (%s) = %s", p.id, TypeName(p.type),
                    ValueText(p.type, p.value).c_str());
        if (!p.keys.empty()) {
            std::printf(", keys");
            // Keys hold raw bits like the parameter's own value, so they are decoded by the
            // parameter's type.
            for (const scenefile::KeyRecord& k : p.keys)
                std::printf(" %d: %s", k.time, ValueText(p.type, k.value).c_str());
        }
        std::printf("\n");
    }
}

}  // namespace

int RunSceneInfoCommand(const std::string& path) {
    // A path that fails this check gives exit status 2, apart from the 1 used once opening or
    // reading has been tried.
    const std::string usage = InputFileProblem(path);
    if (!usage.empty()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), usage.c_str());
        return 2;
    }
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        std::fprintf(stderr, "%s: cannot be opened: %s\n", path.c_str(), std::strerror(errno));
        return 1;
    }
    std::vector<uint8_t> bytes;
    scenefile::ReadError refusal;
    const scenefile::SceneFileRead read = scenefile::ReadSceneFileStream(in, bytes, refusal);
    // Closed before the result is judged, so that the early returns below need no clean-up.
    std::fclose(in);
    if (read != scenefile::SceneFileRead::Read) {
        if (read == scenefile::SceneFileRead::NotScene)
            std::fprintf(stderr, "%s: refused: %s\n", path.c_str(),
                         scenefile::FormatReadError(refusal).c_str());
        else if (read == scenefile::SceneFileRead::TooLarge)
            std::fprintf(
                stderr, "%s: is too large for a scene file, which holds at most %llu bytes\n",
                path.c_str(), static_cast<unsigned long long>(scenefile::kMaxSceneFileSize));
        else
            std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
        return 1;
    }
    scenefile::SceneStructure scene;
    scenefile::ReadError error;
    // Parsing takes the whole file in memory and reports its own error, separate from the refusal
    // that reading may give.
    if (!scenefile::ReadSceneStructure(bytes.data(), bytes.size(), scene, error)) {
        std::fprintf(stderr, "%s: refused: %s\n", path.c_str(),
                     scenefile::FormatReadError(error).c_str());
        return 1;
    }

    std::printf("file %s: scene file version %u, %zu bytes\n", path.c_str(), scene.version,
                bytes.size());
    std::printf("time %d, animate %s\n", scene.settings.time,
                scene.settings.animate ? "on" : "off");
    std::printf("%zu objects, %zu scene nodes:", scene.objects.size(), scene.sceneNodes.size());
    for (int32_t n : scene.sceneNodes) std::printf(" %s", NodeName(scene, n).c_str());
    std::printf("\n");

    // The file's nodes list their children, while PrintNode also names the parent, so the links
    // are inverted first. If object 2 has the children 5 and 7, parent[5] and parent[7] become 2.
    // This pass must finish before printing, since a child may come earlier in the table than its
    // parent.
    std::vector<int> parent(scene.objects.size(), -1);
    for (size_t i = 0; i < scene.objects.size(); ++i)
        for (int32_t c : scene.objects[i].node.children) parent[c] = static_cast<int>(i);
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        // Nodes and parameter blocks are printed in detail; of anything else only the class, the
        // size of its data and its references are shown.
        const ObjectEntry& o = scene.objects[i];
        const int at = static_cast<int>(i);
        if (o.isNode)
            PrintNode(scene, at, parent);
        else if (o.isBlock)
            PrintBlock(o, at);
        else
            std::printf("object %d: %s, %zu bytes of data, %s\n", at, ClassText(o.ids).c_str(),
                        o.data.end - o.data.begin, Refs(o).c_str());
    }
    return 0;
}
