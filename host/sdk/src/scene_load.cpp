/*
 * Loads a scene file in stages and touches the current scene only when all of them have succeeded.
 * LoadScene reads the bytes, has their structure parsed, and hands both to a SceneBuilder, which
 * makes every object, then loads each one's data, then links them. The order matters because
 * references are indices into the full list of objects and may point forwards. A failure at any
 * stage leaves one error text with its place in the file, and the objects built so far are
 * discarded.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/system_message.h"
#include "hostsdk/class_directory.h"
#include "hostsdk/core_interface.h"
#include "hostsdk/modifier.h"
#include "hostsdk/param_block.h"
#include "hostsdk/scene_file.h"
#include "placeholder_objects.h"
#include "scene_streams.h"
#include "scenefile/scene_chunks.h"
#include "scenefile/scene_file_read.h"
#include "scenefile/scene_structure.h"

namespace {

Class_ID ClassOf(const scenefile::ClassIds& ids) {
    return Class_ID(ids.classA, ids.classB);
}

// The whole file, or false with error set. The header is checked before anything more is read,
// and no more is read than a scene file can hold; a pipe is read in one pass.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes, std::string& error) {
    // CreateFileA would fail on a folder with a mere access error, so folders are told apart
    // first. A path whose attributes cannot be read goes on, and the open reports the reason.
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "is a folder, not a scene file";
        return false;
    }
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        error = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND
                    ? "cannot be opened: no such file"
                    : "cannot be opened: " + SystemMessage(code);
        return false;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    FILE* stream = fd >= 0 ? _fdopen(fd, "rb") : nullptr;
    // Ownership moves from the handle to the descriptor and on to the stream, so only the last
    // owner reached is closed: the descriptor if there is one, otherwise the handle.
    if (!stream) {
        if (fd >= 0)
            _close(fd);
        else
            CloseHandle(file);
        error = "cannot be opened: no stream can be made for it";
        return false;
    }
    scenefile::ReadError refusal;
    const scenefile::SceneFileRead read = scenefile::ReadSceneFileStream(stream, bytes, refusal);
    // Taken before fclose, which may change the thread's last error.
    const DWORD code = GetLastError();
    std::fclose(stream);
    switch (read) {
        case scenefile::SceneFileRead::Read:
            return true;
        case scenefile::SceneFileRead::NotScene:
            error = "refused: " + scenefile::FormatReadError(refusal);
            return false;
        case scenefile::SceneFileRead::TooLarge:
            error = "is too large for a scene file, which holds at most " +
                    std::to_string(scenefile::kMaxSceneFileSize) + " bytes";
            return false;
        // What remains is a failed read, explained by the system code saved above.
        default:
            error = "cannot be read: " + SystemMessage(code);
            return false;
    }
}

// Builds the objects of a checked file apart from the scene: each made through its class (or
// as a placeholder), then loaded from its data, then linked to what it refers to. Only a
// complete set goes into the scene; a set that fails is taken apart again.
class SceneBuilder {
public:
    SceneBuilder(const std::vector<uint8_t>& file, const scenefile::SceneStructure& scene)
        : file(file), scene(scene) {}

    // Stops at the first stage that fails, with error set by that stage. The caller then has to
    // call Discard, since objects made before the failure still exist.
    bool Build() { return MakeAll() && LoadAll() && LinkAll(); }
    void Discard();
    void Install();

    std::string Error() const { return scenefile::FormatReadError(error); }
    std::string Notes() const;

private:
    // How an object was made: by the host (nodes, blocks), through its class, or in place of it.
    enum class Kind { Node, Block, OfClass, Placeholder };

    bool Make(int i);
    bool LoadData(int i);
    bool Link(int i);
    // Why a known class's object cannot hold target as reference `which`, or "".
    std::string WrongKind(int maker, int which, int target);
    // Notes the place and the reason and returns false, so that a failing step can return the call
    // itself.
    bool Refuse(const scenefile::ChunkSpan& chunk, size_t offset, const std::string& why) {
        error.inChunk = true;
        error.chunk = chunk.id;
        error.offset = offset;
        error.message = why;
        return false;
    }
    bool MakeAll() {
        for (size_t i = 0; i < scene.objects.size(); ++i)
            if (!Make(static_cast<int>(i))) return false;
        return true;
    }
    bool LoadAll() {
        for (size_t i = 0; i < scene.objects.size(); ++i)
            if (!LoadData(static_cast<int>(i))) return false;
        return true;
    }
    bool LinkAll() {
        for (size_t i = 0; i < scene.objects.size(); ++i)
            if (!Link(static_cast<int>(i))) return false;
        return true;
    }
    // Where the user meets object i: ", in the object of node "model"", or "" for none.
    std::string HeldBy(int i) const {
        // A node's reference 0 is its object and the later ones are its modifiers counted from 0,
        // so reference 3 reads as modifier 2. Only what a node refers to directly is found, and
        // the first such node is named.
        for (const scenefile::ObjectEntry& o : scene.objects) {
            if (!o.isNode) continue;
            for (size_t k = 0; k < o.refs.size(); ++k)
                if (o.refs[k] == i)
                    return (k == 0 ? ", in the object of node \""
                                   : ", in modifier " + std::to_string(k - 1) + " of node \"") +
                           o.node.name + "\"";
        }
        return "";
    }
    std::string Describe(int i) const {
        return "object " + std::to_string(i) + " (" +
               scenefile::DescribeClass(scene.objects[i].ids) + ")";
    }

    // The bytes and the structure are borrowed and must outlive the builder.
    const std::vector<uint8_t>& file;
    const scenefile::SceneStructure& scene;
    // Entry i of objects, kinds and classes belongs to object i of the file; the three grow
    // together in Make.
    std::vector<ReferenceTarget*> objects;
    std::vector<Kind> kinds;
    std::vector<ClassDesc*> classes;  // the class of each object made through one
    // How many objects were kept as placeholders, by class; a parameter block counts under the
    // class of its owner.
    std::map<scenefile::ClassIds, int> missing;
    scenefile::ReadError error;
};

// Appends one object to the lists, so it must be called in file order. Nodes and blocks are made
// directly and other objects through their class; whatever has no usable class becomes a
// placeholder.
bool SceneBuilder::Make(int i) {
    const scenefile::ObjectEntry& entry = scene.objects[i];
    const SClass_ID sclass = entry.ids.superClass;
    ReferenceTarget* made = nullptr;
    Kind kind = Kind::Placeholder;
    ClassDesc* cd = nullptr;
    if (entry.isNode) {
        made = new INode;
        kind = Kind::Node;
    } else if (entry.isBlock) {
        const scenefile::ClassIds& owner = entry.block.owner;
        if (ClassDesc* ownerClass =
                ClassDirectory::Get().FindClass(owner.superClass, ClassOf(owner))) {
            ParamBlockDesc2* pbd = nullptr;
            for (int k = 0; k < ownerClass->NumParamBlockDescs() && !pbd; ++k)
                if (ownerClass->GetParamBlockDesc(k)->ID == entry.block.blockId)
                    pbd = ownerClass->GetParamBlockDesc(k);
            // A known owner that lacks this block contradicts the file, so loading is refused; the
            // block of an unknown owner is kept as a placeholder instead.
            if (!pbd)
                return Refuse(entry.data, entry.data.begin,
                              scenefile::DescribeClass(owner) + " has no parameter block " +
                                  std::to_string(entry.block.blockId));
            // The block has no owner yet; Link later sets it into the object that refers to it.
            made = CreateParameterBlock2(pbd, nullptr);
            kind = Kind::Block;
        } else {
            ++missing[owner];
        }
    } else if (sclass == GEOMOBJECT_CLASS_ID || sclass == SHAPE_CLASS_ID ||
               sclass == HELPER_CLASS_ID || sclass == OSM_CLASS_ID) {
        // Only these superclasses are objects and modifiers of this host's scenes; a class of
        // another is kept like a missing one.
        cd = ClassDirectory::Get().FindClass(sclass, ClassOf(entry.ids));
        if (cd) {
            void* p = cd->Create(TRUE);
            // Create returns an untyped pointer, so the superclass has to choose the type to cast
            // back to; only from that type is the conversion to ReferenceTarget sound.
            if (sclass == OSM_CLASS_ID)
                made = static_cast<Modifier*>(p);
            else
                made = static_cast<Object*>(p);
            kind = Kind::OfClass;
        }
    }
    if (kind == Kind::Placeholder) {
        // Blocks without a known owner were counted under that owner above.
        if (!entry.isBlock) ++missing[entry.ids];
        // The placeholder is told how many references the file lists, the number that Link
        // compares with NumRefs.
        const int refs = static_cast<int>(entry.refs.size());
        if (sclass == OSM_CLASS_ID)
            made = new PlaceholderModifier(sclass, ClassOf(entry.ids), refs);
        else
            made = new PlaceholderObject(sclass, ClassOf(entry.ids), refs);
    }
    if (!made)
        return Refuse(entry.chunk, entry.chunk.header,
                      Describe(i) + " could not be made: its class gave no object");
    // Reached only with an object in hand, so after a refusal the lists hold no null for Discard
    // to meet.
    objects.push_back(made);
    kinds.push_back(kind);
    classes.push_back(cd);
    return true;
}

bool SceneBuilder::LoadData(int i) {
    const scenefile::ObjectEntry& entry = scene.objects[i];
    // The loader gets the whole file together with this object's data span, and the full list of
    // objects, which is why every object is made before any is loaded.
    SceneLoad iload(file.data(), file.size(), entry.data, objects);
    // Both must agree: an object may report IO_OK although the reader failed along the way.
    if (objects[i]->Load(&iload) == IO_OK && !iload.reader.Failed()) return true;
    if (iload.reader.Failed()) {
        // The reader knows the exact spot of the failure, so its error is kept and only the name
        // of the holder is added.
        error = iload.reader.Error();
        error.message += HeldBy(i);
        return false;
    }
    return Refuse(entry.data, entry.data.begin, Describe(i) + ": its data could not be read");
}

std::string SceneBuilder::WrongKind(int maker, int which, int target) {
    ClassDesc* cd = classes[maker];
    // Nodes, blocks and placeholders have no class here and accept any target.
    if (!cd) return "";
    for (int b = 0; b < cd->NumParamBlockDescs(); ++b) {
        ParamBlockDesc2* pbd = cd->GetParamBlockDesc(b);
        // A place for an automatically built block takes only a block made from the very same
        // descriptor. The kind is tested before the cast, which is valid for blocks alone. An
        // empty reference, below zero, passes.
        if ((pbd->flags & P_AUTO_CONSTRUCT) && pbd->ref_no == which && target >= 0 &&
            !(kinds[target] == Kind::Block &&
              static_cast<IParamBlock2*>(objects[target])->GetDesc() == pbd))
            return "its class keeps parameter block " + std::to_string(pbd->ID) + " there";
        for (int p = 0; p < pbd->Count(); ++p) {
            // A parameter that keeps its reference in its owner is held to nodes in the same way.
            const ParamDef& def = pbd->GetParamDef(p);
            if ((def.flags & P_OWNERS_REF) && def.refno == which && target >= 0 &&
                kinds[target] != Kind::Node)
                return std::string("its parameter ") + def.int_name + " keeps a node there";
        }
    }
    return "";
}

bool SceneBuilder::Link(int i) {
    const scenefile::ObjectEntry& entry = scene.objects[i];
    ReferenceTarget* maker = objects[i];
    // With equal counts, every index in the loop below is a place the object really has.
    if (maker->NumRefs() != static_cast<int>(entry.refs.size()))
        return Refuse(entry.refsChunk, entry.refsChunk.begin,
                      Describe(i) + " has " + std::to_string(entry.refs.size()) +
                          " references in the file, but its class has " +
                          std::to_string(maker->NumRefs()));
    for (size_t k = 0; k < entry.refs.size(); ++k) {
        const int which = static_cast<int>(k);
        const int target = entry.refs[k];
        // The list starts after a 4-byte field and each entry takes 4 bytes, so reference 2 is
        // reported at begin + 12.
        const size_t at = entry.refsChunk.begin + 4 + 4 * k;
        // Checked before the reference is made, as the owner would otherwise hold an object of a
        // kind its class does not expect.
        const std::string wrong = WrongKind(i, which, target);
        if (!wrong.empty())
            return Refuse(entry.refsChunk, at,
                          Describe(i) + ": reference " + std::to_string(k) + " names object " +
                              std::to_string(target) + ", but " + wrong);
        // What the object made for itself in that place (a fresh parameter block) goes.
        if (maker->ReplaceReference(which, target >= 0 ? objects[target] : nullptr, TRUE) !=
            REF_SUCCEED)
            return Refuse(entry.refsChunk, at,
                          Describe(i) + ": reference " + std::to_string(k) +
                              " cannot be made: it would close a loop of references");
    }
    return true;
}

// Drops every reference first, so that no object is freed while another still names it; what
// an object made for itself goes with it.
void SceneBuilder::Discard() {
    // Separates the file's objects from those an object made for itself. The former are dropped
    // with FALSE because the last loop frees them; with TRUE they could be freed here and again
    // there. The latter appear in no list, so they have to go with their reference.
    const std::set<ReferenceTarget*> built(objects.begin(), objects.end());
    for (ReferenceTarget* t : objects)
        for (int k = 0; k < t->NumRefs(); ++k)
            if (ReferenceTarget* held = t->GetReference(k))
                t->ReplaceReference(k, nullptr, built.count(held) ? FALSE : TRUE);
    for (ReferenceTarget* t : objects) t->DeleteThis();
    objects.clear();
}

// The point of no return: the old scene is cleared here, so call it only after Build has
// succeeded.
void SceneBuilder::Install() {
    ResetScene();
    Interface* core = GetCOREInterface();
    // The cast relies on sceneNodes naming nodes only.
    for (int32_t n : scene.sceneNodes) AddNodeToScene(static_cast<INode*>(objects[n]));
    core->SetTime(scene.settings.time);
    core->SetAnimateMode(scene.settings.animate);
    for (int32_t n : scene.sceneNodes) {
        INode* node = static_cast<INode*>(objects[n]);
        // The loaded node carries its selected flag, but the host's selection has to be told as
        // well. FALSE adds to the selection, so that several selected nodes all stay selected.
        if (node->Selected()) core->SelectNode(node, FALSE);
    }
}

std::string SceneBuilder::Notes() const {
    std::string notes;
    // One line for each class, in the map's sorted order, so the same file with the same plug-ins
    // gives the same text.
    for (const auto& m : missing)
        notes += scenefile::DescribeClass(m.first) +
                 " is provided by no loaded plug-in: " + std::to_string(m.second) +
                 (m.second == 1 ? " object" : " objects") + " kept as saved\n";
    return notes;
}

}  // namespace

bool LoadScene(const char* path, SceneFileReport& report) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(path, bytes, error)) {
        report.error = (std::string(path) + ": " + error).c_str();
        return false;
    }
    scenefile::SceneStructure scene;
    scenefile::ReadError refusal;
    // The structure is checked before any object exists, so a refusal here has nothing to undo.
    if (!scenefile::ReadSceneStructure(bytes.data(), bytes.size(), scene, refusal)) {
        report.error =
            (std::string(path) + ": refused: " + scenefile::FormatReadError(refusal)).c_str();
        return false;
    }
    SceneBuilder builder(bytes, scene);
    if (!builder.Build()) {
        // Discard leaves the error alone, so its text can still be read afterwards.
        builder.Discard();
        report.error = (std::string(path) + ": refused: " + builder.Error()).c_str();
        return false;
    }
    builder.Install();
    report.notes = builder.Notes().c_str();
    report.nodes = static_cast<int>(scene.sceneNodes.size());
    // Counts every entry of the file, nodes and parameter blocks included, so it is not the number
    // of objects seen in the scene.
    report.objects = static_cast<int>(scene.objects.size());
    return true;
}
