/*
 * Turns plain vectors of vertices and corner lists into the tables of a UVW file and writes them
 * to disk in binary mode, so a test can state a file's content directly.
 */
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "uvwfile/uvw_file.h"

struct FaceSpec {
    std::vector<int> corners;
    int matID;
};

// Writes a UVW file of these vertices and faces, numbered and with zero spare fields.
inline void WriteUVWFileAt(const std::string& path, const std::vector<Point3>& uvws,
                           const std::vector<FaceSpec>& faces) {
    UVWFileTables file;
    UVWVertTable& verts = file.verts;
    verts.SetCount(static_cast<int>(uvws.size()));
    for (size_t i = 0; i < uvws.size(); ++i)
        verts[static_cast<int>(i)] = UVW_TVVertClass{uvws[i], 0.0f, 0};
    UVWFaceTable& table = file.faces;
    table.SetCount(static_cast<int>(faces.size()));
    for (size_t j = 0; j < faces.size(); ++j) {
        UVW_TVFaceClass& r = table[static_cast<int>(j)];
        const int n = static_cast<int>(faces[j].corners.size());
        r.degree = n;
        // Both arrays take this face's own corner count, 3 entries each for a triangle and 5 for a
        // pentagon, and the degree stored above has to agree with them.
        r.tvIndices = AllocUVWIndices(n);
        r.spareIndices = AllocUVWIndices(n);
        for (int k = 0; k < n; ++k) {
            r.tvIndices[k] = faces[j].corners[k];
            r.spareIndices[k] = 0;
        }
        r.faceIndex = static_cast<int>(j);
        r.matID = faces[j].matID;
        r.spareInt = 0;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    WriteUVWFile(f, verts, table);
    std::fclose(f);
}
