#pragma once

#include "core/tavrin_frame.h"
#include "modifier/tavrin_modifier.h"
#include "tests/support/scene_fixture.h"

// A modifier made through its class descriptor, as the host makes one.
inline TavrinModifier* NewModifier() {
    return static_cast<TavrinModifier*>(CreateInstance(OSM_CLASS_ID, TAVRIN_MOD_CLASS_ID));
}

// A frame made through its class descriptor, as the host makes one.
inline TavrinFrame* NewFrame() {
    return static_cast<TavrinFrame*>(CreateInstance(HELPER_CLASS_ID, TAVRIN_CLASS_ID));
}
