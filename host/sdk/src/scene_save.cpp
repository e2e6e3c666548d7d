/*
 * Writes the whole scene to a file. SaveScene walks from each scene node with an ObjectTable,
 * which numbers every object it reaches, then writes the header, the settings, one chunk per
 * object in number order, the list of scene nodes and an end chunk. References are stored as those
 * numbers, so the table must be complete before the first object is written. The bytes gather in a
 * ChunkWriter in memory, and the file on disk is replaced only when all of them were written
 * without error.
 */
#include <map>
#include <string>
#include <vector>

#include "file_replace.h"
#include "hostsdk/core_interface.h"
#include "hostsdk/scene_file.h"
#include "placeholder_objects.h"
#include "scene_streams.h"
#include "scenefile/scene_chunks.h"
#include "scenefile/scene_records.h"

namespace {

// The class an object is saved as; a placeholder's is the one it was loaded as.
scenefile::ClassIds IdsOf(ReferenceTarget* t) {
    scenefile::ClassIds ids;
    if (const SavedClass* placeholder = dynamic_cast<const SavedClass*>(t)) {
        ids.superClass = placeholder->Saved().sclass;
        ids.classA = placeholder->Saved().id.PartA();
        ids.classB = placeholder->Saved().id.PartB();
        return ids;
    }
    ids.superClass = t->SuperClassID();
    ids.classA = t->ClassID().PartA();
    ids.classB = t->ClassID().PartB();
    return ids;
}

// Numbers everything the scene holds, in the order of the file: each scene node, then depth
// first what it refers to, then its children. A scene saved, loaded and saved again is walked
// in the same order.
class ObjectTable {
public:
    void Add(ReferenceTarget* root) {
        // An explicit stack instead of recursion, so a long chain of references cannot exhaust the
        // call stack.
        std::vector<ReferenceTarget*> pending{root};
        while (!pending.empty()) {
            ReferenceTarget* t = pending.back();
            pending.pop_back();
            // An object already numbered is skipped, which gives a shared object one number and
            // ends a cycle of references.
            if (!t || numbers.count(t)) continue;
            numbers[t] = static_cast<int>(objects.size());
            objects.push_back(t);
            // Pushed in reverse, so that they come off in order.
            if (t->SuperClassID() == BASENODE_CLASS_ID) {
                INode* node = static_cast<INode*>(t);
                for (int i = node->NumberOfChildren() - 1; i >= 0; --i)
                    pending.push_back(node->GetChildNode(i));
            }
            // References land on top of the children and are numbered first: a node numbered 0
            // with references A and B and a child C, none leading further, gives A 1, B 2 and C 3.
            for (int i = t->NumRefs() - 1; i >= 0; --i) pending.push_back(t->GetReference(i));
        }
    }
    // A null reference is not in the table and so is stored as -1.
    int NumberOf(ReferenceTarget* t) const {
        const auto found = numbers.find(t);
        return found == numbers.end() ? -1 : found->second;
    }

    std::vector<ReferenceTarget*> objects;
    std::map<ReferenceTarget*, int> numbers;
};

bool WriteObject(scenefile::ChunkWriter& w, const ObjectTable& table, int i, std::string& error) {
    ReferenceTarget* t = table.objects[i];
    w.Begin(scenefile::kObject);
    scenefile::WriteClassIds(w, IdsOf(t));
    std::vector<int32_t> refs;
    for (int k = 0; k < t->NumRefs(); ++k) refs.push_back(table.NumberOf(t->GetReference(k)));
    scenefile::WriteIndexList(w, scenefile::kObjectRefs, refs);
    w.Begin(scenefile::kObjectData);
    const int depth = w.Depth();
    SceneSave isave(w, table.numbers);
    // The object's own Save fills the data chunk. If it leaves a chunk open or closes one too
    // many, everything after it would nest wrongly, so a changed depth counts as a failed save.
    const bool saved = t->Save(&isave) == IO_OK && w.Depth() == depth;
    w.End();
    w.End();
    if (saved && w.Ok()) return true;
    CStr name;
    t->GetClassName(name);
    error = "object " + std::to_string(i) + " (" + name.data() + ", " +
            scenefile::DescribeClass(IdsOf(t)) + ") could not be saved" +
            (w.Ok() ? "" : ": " + w.Error());
    return false;
}

}  // namespace

bool SaveScene(const char* path, SceneFileReport& report) {
    Interface* core = GetCOREInterface();
    ObjectTable table;
    std::vector<int32_t> sceneNodes;
    for (int i = 0; i < core->NumSceneNodes(); ++i) table.Add(core->GetSceneNode(i));
    for (int i = 0; i < core->NumSceneNodes(); ++i)
        sceneNodes.push_back(table.NumberOf(core->GetSceneNode(i)));

    scenefile::ChunkWriter w;
    scenefile::WriteSceneHeader(w);
    scenefile::SceneSettings settings;
    settings.time = core->GetTime();
    settings.animate = core->IsAnimating() ? 1 : 0;
    scenefile::WriteSceneSettings(w, settings);
    w.Begin(scenefile::kObjectTable);
    std::string error;
    for (size_t i = 0; i < table.objects.size(); ++i) {
        if (!WriteObject(w, table, static_cast<int>(i), error)) {
            report.error = (std::string(path) + ": not saved: " + error).c_str();
            return false;
        }
    }
    w.End();
    scenefile::WriteIndexList(w, scenefile::kSceneNodes, sceneNodes);
    w.Begin(scenefile::kSceneEnd);
    w.End();
    // If the writer has failed, the replacement is not tried and the message is the writer's;
    // otherwise it is the one ReplaceFileSafely left in error.
    if (!w.Ok() || !ReplaceFileSafely(path, w.Bytes().data(), w.Bytes().size(), error)) {
        report.error = (std::string(path) + ": not saved: " + (w.Ok() ? error : w.Error())).c_str();
        return false;
    }
    report.nodes = static_cast<int>(sceneNodes.size());
    report.objects = static_cast<int>(table.objects.size());
    return true;
}
