#pragma once

#include "hostsdk/param_block.h"

// Shows time t in every open rollout (the host calls it when its time changes).
void UpdateParamMapsAt(TimeValue t);

// Opens the rollout of a block from the plug-in's template (or one that says why it cannot)
// and makes it the map of the block's description; null, the description left without a map,
// when no rollout could be made.
IParamMap2* OpenParamMap(ParamBlockDesc2* pbd, IParamBlock2* block, HINSTANCE plugin,
                         const char* title);

// Closes the rollout of the description's map and leaves the description without one.
void CloseParamMap(ParamBlockDesc2* pbd);
