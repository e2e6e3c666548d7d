#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/tavrin_object.h"
#include "frame/tavrin_plugin.h"
#include "frame/uvw_dialogs.h"
#include "frame/uvw_extraction.h"
#include "uvwfile/uvw_file.h"

namespace {

char savePath[256];

// The file's tables from the frame's lists: every face numbered, every spare field 0. False
// when the heap cannot hold them; what was made is then in the tables, for their owner.
bool BuildTables(const UVWLists& lists, UVWFileTables& file) {
    const Tab<Point3>& uvws = lists.verts;
    const Tab<UVWFace>& faces = lists.faces;
    if (file.verts.SetCount(uvws.Count()) < 0 || file.faces.SetCount(faces.Count()) < 0)
        return false;
    for (int i = 0; i < uvws.Count(); ++i) file.verts[i] = UVW_TVVertClass{uvws[i], 0.0f, 0};
    for (int j = 0; j < faces.Count(); ++j) {
        const UVWFace& f = faces[j];
        UVW_TVFaceClass& r = file.faces[j];
        r.degree = f.degree;
        r.tvIndices = AllocUVWIndices(f.degree);
        r.faceIndex = j;
        r.matID = f.matID;
        r.spareInt = 0;
        r.spareIndices = AllocUVWIndices(f.degree);
        if (f.degree > 0 && (!r.tvIndices || !r.spareIndices)) {
            // This record and those before it hold what was allocated.
            file.faces.SetCount(j + 1, FALSE);
            return false;
        }
        if (f.degree > 0) {
            std::memcpy(r.tvIndices, f.indices, sizeof(int) * f.degree);
            std::memset(r.spareIndices, 0, sizeof(int) * f.degree);
        }
    }
    return true;
}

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
    const size_t slash = p.find_last_of("\\/");
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

std::string LastError(DWORD code = GetLastError()) {
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   text, sizeof text, nullptr);
    std::string s = text;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.')) s.pop_back();
    return s.empty() ? "unknown system error" : s;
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
        if (MessageBoxA(owner, question.c_str(), "Save UVW", MB_YESNO | MB_ICONQUESTION) == IDYES)
            break;
    }

    // The file is written beside its destination and put in place only once complete, so a
    // failed Save leaves neither a damaged file nor a lost one.
    char temporary[MAX_PATH];
    if (!GetTempFileNameA(FolderOf(savePath).c_str(), "uvw", 0, temporary))
        return TellSaveFailed(owner, savePath,
                              "its folder cannot be written to (" + LastError() + ")");
    FILE* stream = std::fopen(temporary, "wb");
    if (!stream) {
        const std::string why = std::strerror(errno);
        DeleteFileA(temporary);
        return TellSaveFailed(owner, savePath,
                              "a file cannot be created in its folder (" + why + ")");
    }

    const TimeValue t = editInterface->GetTime();
    const Matrix3 frameTM = editInterface->GetSelNode(0)->GetObjTMAfterWSM(t);
    UVWLists lists;
    UVWFileTables file;
    if (ExtractUVWs(*this, lists.verts, lists.faces, frameTM, t) == UVWExtraction::OutOfMemory ||
        !BuildTables(lists, file)) {
        std::fclose(stream);
        DeleteFileA(temporary);
        // Given back before the message, which needs memory of its own.
        file.Release();
        lists.Release();
        return TellSaveFailed(owner, savePath, "there is not enough memory for the mapping");
    }
    const bool written = WriteUVWFile(stream, file.verts, file.faces);
    const bool closed = std::fclose(stream) == 0;
    file.Release();
    lists.Release();

    if (!written || !closed) {
        DeleteFileA(temporary);
        return TellSaveFailed(owner, savePath, "writing it failed (is the disk full?)");
    }
    if (!MoveFileExA(temporary, savePath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = GetLastError();
        DeleteFileA(temporary);
        TellSaveFailed(owner, savePath, "it cannot be replaced (" + LastError(code) + ")");
    }
}
