/*
 * Gives the OBJ tests one place for their files and reads and writes them as exact bytes.
 */
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "host/automation/plugins.h"

// OBJ files of the tests, beside the test program.
inline std::string ObjPath(const std::string& name) {
    return automation::ExecutableDir() + "\\obj_test_" + name + ".obj";
}

inline std::string WriteObj(const std::string& name, const std::string& text) {
    const std::string path = ObjPath(name);
    // Binary mode keeps "\n" and "\r\n" as given; the unnamed stream closes with this statement,
    // before the path is used.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
