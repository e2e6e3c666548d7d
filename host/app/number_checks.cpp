/*
 * Turns a number that cannot be used into a message for the user: a check returns the first
 * problem it meets, or an empty string. The limits of frame sizes and map channels are looked up
 * at each call through Definition, so they follow the plug-ins that are loaded; without a
 * definition or a range, that limit is not applied. FloatNumber works on the text itself and needs
 * no plug-in.
 */
#include "host/app/number_checks.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/app/plugin_ids.h"
#include "hostsdk/class_directory.h"

using namespace plugin_ids;

namespace {

std::string Text(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// The definition of a parameter of a plug-in class, as its parameter block descriptor gives
// it; null when the class is not loaded or has no such parameter.
const ParamDef* Definition(SClass_ID superClass, const Class_ID& classID, BlockID block,
                           ParamID id) {
    ClassDesc* cd = ClassDirectory::Get().FindClass(superClass, classID);
    for (int i = 0; cd && i < cd->NumParamBlockDescs(); ++i) {
        const ParamBlockDesc2* pbd = cd->GetParamBlockDesc(i);
        if (!pbd || pbd->ID != block) continue;
        // A parameter's ID is not its position in the descriptor, so it is translated first; a
        // negative index means there is no such parameter.
        const int index = pbd->IDtoIndex(id);
        return index < 0 ? nullptr : &pbd->GetParamDef(index);
    }
    return nullptr;
}

}  // namespace

std::string FrameSizeProblem(const char* option, float width, float length, float height) {
    const struct {
        float value;
        ParamID id;
    } sizes[] = {{width, kFrameWidth}, {length, kFrameLength}, {height, kFrameHeight}};
    for (const auto& size : sizes) {
        const float v = size.value;
        // This has to come before the range test: a nan compares false with both limits and would
        // pass as a size within them.
        if (!std::isfinite(v)) return std::string(option) + ": " + Text(v) + " is not a number";
        const ParamDef* def = Definition(kFrameSuperClass, kFrameClass, kFrameParams, size.id);
        if (def && def->has_range && (v < def->range_low.f || v > def->range_high.f))
            return std::string(option) + ": " + Text(v) + " is not a size the frame takes (" +
                   Text(def->range_low.f) + " to " + Text(def->range_high.f) + ")";
    }
    return "";
}

std::string PositionProblem(const char* option, const Point3& p) {
    for (float v : {p.x, p.y, p.z})
        if (!std::isfinite(v)) return std::string(option) + ": " + Text(v) + " is not a number";
    return "";
}

std::string ChannelProblem(const char* option, int channel) {
    const ParamDef* def =
        Definition(kModifierSuperClass, kModifierClass, kModifierParams, kModifierChannel);
    if (def && def->has_range && (channel < def->range_low.i || channel > def->range_high.i))
        return std::string(option) + ": " + std::to_string(channel) + " is not a map channel (" +
               std::to_string(def->range_low.i) + " to " + std::to_string(def->range_high.i) + ")";
    return "";
}

const CLI::Validator& FloatNumber() {
    static const CLI::Validator check(
        [](std::string& text) -> std::string {
            char* end = nullptr;
            errno = 0;
            const float v = std::strtof(text.c_str(), &end);
            if (end == text.c_str() || *end != '\0') return text + " is not a number";
            // strtof can set ERANGE for results too small as well as too large, so the value is
            // tested too: 1e50 becomes infinite and is refused, 1e-50 becomes 0 and passes. A
            // typed inf sets no error and is caught by the next test.
            if (errno == ERANGE && !std::isfinite(v)) return text + " is too large for a float";
            if (!std::isfinite(v)) return text + " is not a finite number";
            return "";
        },
        "FLOAT");
    return check;
}
