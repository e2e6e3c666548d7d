/*
 * Saves the picked mesh node's mapping, as measured by the selected frame, to a UVW file the user
 * chooses. SaveUVW settles the path first, then extracts the lists, writes them to a temporary
 * file in the destination's folder and moves that over the destination. Once the temporary file
 * exists, each failure deletes it before telling the user.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/system_message.h"
#include "frame/tavrin_object.h"
#include "frame/tavrin_plugin.h"
#include "frame/uvw_dialogs.h"
#include "frame/uvw_extraction.h"
#include "uvwfile/uvw_file.h"

namespace {

// Outlives the call, so the next Save, of whichever frame, hands the dialog the path left by the
// last.
char savePath[256];

void TellSaveFailed(HWND owner, const char* path, const std::string& why) {
    try {
        const std::string text = std::string("The UVW file ") + path + " was not saved: " + why;
        MessageBoxA(owner, text.c_str(), "Save UVW", MB_OK | MB_ICONERROR);
    } catch (const std::exception&) {
        MessageBoxA(owner, "The UVW file was not saved.", "Save UVW", MB_OK | MB_ICONERROR);
    }
}

std::string FolderOf(const char* path) {
    const std::string p = path;
    // Either separator counts: "maps\a/b.uvw" gives "maps\a", and a bare "b.uvw" gives ".", the
    // current folder.
    const size_t slash = p.find_last_of("\\/");
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

}  // namespace

void TavrinObject::SaveUVW(HWND owner) {
    if (!uvwMeshNode || !editInterface) return;
    if (!JustOneTavrinSelected(owner, editInterface->GetSelNodeCount())) return;

    for (;;) {
        if (!ShowUVWFileDialog(owner, savePath, "Save UVW", true)) return;
        if (!DoesFileExist(savePath, true)) break;
        const std::string question =
            std::string(savePath) + " already exists.\nDo you want to replace it?";
        // A No asks for a path again; cancelling the dialog is the way out.
        if (MessageBoxA(owner, question.c_str(), "Save UVW", MB_YESNO | MB_ICONQUESTION) == IDYES)
            break;
    }

    // The file is written beside its destination and put in place only once complete, so a
    // failed Save leaves neither a damaged file nor a lost one.
    char temporary[MAX_PATH];
    // With 0 as the number, Windows picks a free name and creates the file, empty, so it is there
    // to delete even when fopen fails.
    if (!GetTempFileNameA(FolderOf(savePath).c_str(), "uvw", 0, temporary))
        return TellSaveFailed(
            owner, savePath,
            "its folder cannot be written to (" + SystemMessage(GetLastError()) + ")");
    FILE* stream = std::fopen(temporary, "wb");
    if (!stream) {
        // Copied before DeleteFileA, which may change errno.
        const std::string why = std::strerror(errno);
        DeleteFileA(temporary);
        return TellSaveFailed(owner, savePath,
                              "a file cannot be created in its folder (" + why + ")");
    }

    const TimeValue t = editInterface->GetTime();
    const Matrix3 frameTM = editInterface->GetSelNode(0)->GetObjTMAfterWSM(t);
    UVWLists lists;
    if (ExtractUVWs(*this, lists.verts, lists.faces, frameTM, t) == UVWExtraction::OutOfMemory) {
        std::fclose(stream);
        DeleteFileA(temporary);
        return TellSaveFailed(owner, savePath, "there is not enough memory for the mapping");
    }
    // The lists are written as they are: the file's tables would only copy them.
    const bool written = WriteUVWFile(stream, lists.verts, lists.faces);
    // fclose flushes what is still buffered, so a full disk may show only here.
    const bool closed = std::fclose(stream) == 0;
    lists.Release();

    if (!written || !closed) {
        DeleteFileA(temporary);
        return TellSaveFailed(owner, savePath, "writing it failed (is the disk full?)");
    }
    if (!MoveFileExA(temporary, savePath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Read before DeleteFileA can overwrite it.
        const DWORD code = GetLastError();
        DeleteFileA(temporary);
        TellSaveFailed(owner, savePath, "it cannot be replaced (" + SystemMessage(code) + ")");
    }
}
