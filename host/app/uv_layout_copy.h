#pragma once

#include <string>

#include "hostsdk/object.h"

// The unwrapped copy of a model made from its own texture coordinates (map channel 1): one
// vertex per texture vertex, laid out in a frame of the given width, length and height as the
// frame lays out a loaded UVW file (U across the width, V along the length, both centred, W up
// the height), over the model's faces in order with their material ids. The copy is in the
// frame's coordinates. Null, with the reason, when the model is neither mesh kind, has no
// texture coordinate for every face, or is too large for the heap to hold its copy.
Object* UnwrappedCopyFromUV(Object* model, float width, float length, float height,
                            std::string& why);
