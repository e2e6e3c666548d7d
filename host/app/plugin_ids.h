#pragma once

#include "hostsdk/class_id.h"
#include "hostsdk/param_block.h"

// What the host's batch jobs know of the project's plug-ins, as a host knows any plug-in: the
// classes it asks the class directory for, the ids of the parameters it sets in their blocks,
// and the rollout buttons it presses. The jobs learn nothing else about them.
namespace plugin_ids {

// The frame: a helper.
constexpr SClass_ID kFrameSuperClass = HELPER_CLASS_ID;
constexpr Class_ID kFrameClass(0x388676bb, 0x7752389b);
constexpr BlockID kFrameParams = 0;
constexpr ParamID kFrameLength = 0;
constexpr ParamID kFrameWidth = 1;
constexpr ParamID kFrameHeight = 2;
constexpr ParamID kFrameMesh = 3;  // the picked unwrapped copy
// Buttons of the frame's rollout.
constexpr int kFrameSaveButton = 1002;
constexpr int kFrameLoadButton = 1003;

// The modifier that writes a frame's UVWs into a channel of the object it modifies.
constexpr SClass_ID kModifierSuperClass = OSM_CLASS_ID;
constexpr Class_ID kModifierClass(0x3e446f14, 0x63605fb4);
constexpr BlockID kModifierParams = 0;
constexpr ParamID kModifierType = 0;  // 0: a map channel, 1: the vertex colour channel
constexpr ParamID kModifierChannel = 1;
constexpr ParamID kModifierFrame = 2;

}  // namespace plugin_ids
