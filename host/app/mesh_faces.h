#pragma once

#include "hostsdk/object.h"

// The faces and map channels of an object of one of the host's mesh kinds (triangle mesh,
// polygon mesh, patch object), as the batch jobs look at them.

// How many faces the object has; -1 when it is none of the mesh kinds.
int FaceCount(Object* obj);
// How many corners face j has.
int FaceDegree(Object* obj, int j);
// Whether the object carries map channel `channel` (0 is the vertex colour) over its faces.
bool HasMapChannel(Object* obj, int channel);
// Takes map channel `channel` off the object, where it has one.
void RemoveMapChannel(Object* obj, int channel);
