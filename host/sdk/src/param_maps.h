#pragma once

#include "hostsdk/interval.h"

// Shows time t in every open rollout (the host calls it when its time changes).
void UpdateParamMapsAt(TimeValue t);
