#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/app/obj_import.h"
#include "tests/support/scene_fixture.h"
#include "tests/support/scratch_folder.h"

inline void WriteText(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// The texture coordinate of every face corner of an OBJ file, face by face, as the host reads it.
inline std::vector<Point3> CornerUVWs(const std::string& path) {
    std::vector<Point3> corners;
    ObjImportResult r = ImportObj(path, ObjImportOptions{true});
    EXPECT_NE(r.node, nullptr) << r.error;
    if (!r.node) return corners;
    MNMesh& m = static_cast<PolyObject*>(r.node->GetObjectRef())->GetMesh();
    MNMap* map = m.M(1);
    EXPECT_NE(map, nullptr) << path << " has no texture coordinates";
    if (!map) return corners;
    for (int j = 0; j < m.numf; ++j)
        for (int k = 0; k < map->F(j)->deg; ++k) corners.push_back(map->v[map->F(j)->tv[k]]);
    GetCOREInterface()->DeleteNode(r.node);
    return corners;
}

// Runs a batch job with standard error captured.
template <class Job>
int RunCapturingErrors(Job job, std::string& errors) {
    testing::internal::CaptureStderr();
    const int status = job();
    errors = testing::internal::GetCapturedStderr();
    return status;
}

// Runs a batch job with standard output and standard error captured.
template <class Job>
int RunCapturing(Job job, std::string& output, std::string& errors) {
    testing::internal::CaptureStdout();
    const int status = RunCapturingErrors(job, errors);
    output = testing::internal::GetCapturedStdout();
    return status;
}

// The bytes of a file; empty when it cannot be read.
inline std::string ReadBytes(const std::string& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

// A file held open with no sharing, as another program might hold it: it can be neither
// replaced nor removed meanwhile.
class HeldOpen {
public:
    explicit HeldOpen(const std::string& path)
        : handle(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldOpen() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool Held() const { return handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle;
};
