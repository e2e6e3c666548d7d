#pragma once

#include <string>

#include "host/app/obj_data.h"

// Reads and checks an OBJ file. False when it cannot be read or is malformed; the error then
// names the file, and the line where the parser gives one.
bool ReadObjFile(const std::string& path, ObjData& data, std::string& error);
