#pragma once

#include "hostsdk/class_directory.h"

// Registers the host's own object classes: triangle mesh, polygon mesh, patch, spline shape
// and plane.
void AddHostClasses(ClassDirectory& directory);
