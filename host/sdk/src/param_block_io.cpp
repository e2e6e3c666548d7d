/*
 * Converts the values and keys of a parameter block to scene file records and back. Every value
 * travels as 32 raw bits, with the parameter's type beside it to say how they are to be read.
 * Saving walks the descriptor, while loading walks the file's records and finds each parameter by
 * id, so the order of parameters may differ between the two. A loaded parameter is checked in full
 * before it replaces its entry in the values.
 */
#include "param_block_io.h"

#include <cmath>
#include <cstring>
#include <string>

#include "scene_streams.h"
#include "scenefile/scene_records.h"

namespace {

// Copies the bytes instead of converting the number: 1.0f becomes 0x3F800000, not 1. FloatOf
// undoes it exactly.
uint32_t BitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

float FloatOf(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

bool IsFloat(const ParamDef& def) {
    return def.type == TYPE_FLOAT || def.type == TYPE_WORLD;
}

scenefile::ClassIds IdsOf(ClassDesc* cd) {
    scenefile::ClassIds ids;
    ids.superClass = cd->SuperClassID();
    ids.classA = cd->ClassID().PartA();
    ids.classB = cd->ClassID().PartB();
    return ids;
}

// NaN is outside every range.
bool InRange(const ParamDef& def, uint32_t bits) {
    if (!def.has_range) return true;
    if (IsFloat(def)) {
        const float f = FloatOf(bits);
        return f >= def.range_low.f && f <= def.range_high.f;
    }
    // Integers were stored by a cast to unsigned, so -1 is 0xFFFFFFFF in the file and this cast
    // makes it -1 again.
    const int i = static_cast<int>(bits);
    return i >= def.range_low.i && i <= def.range_high.i;
}

std::string Named(const ParamDef& def) {
    return std::string("parameter ") + (def.int_name ? def.int_name : "") + " (id " +
           std::to_string(def.id) + ")";
}

}  // namespace

// Needs a descriptor with a class, whose ids identify the owner, and one entry in values for each
// of its parameters, in the same order.
IOResult SaveParamBlock(ISave* isave, ParamBlockDesc2& desc,
                        const std::vector<ParamValues>& values) {
    scenefile::ParamBlockRecord block;
    block.owner = IdsOf(desc.cd);
    block.blockId = desc.ID;
    for (int i = 0; i < desc.Count(); ++i) {
        const ParamDef& def = desc.GetParamDef(i);
        if (def.type == TYPE_INODE) continue;
        scenefile::ParamRecord p;
        p.id = def.id;
        p.type = def.type;
        p.value =
            IsFloat(def) ? BitsOf(values[i].value.f) : static_cast<uint32_t>(values[i].value.i);
        for (const ParamKeyValue& k : values[i].keys) p.keys.push_back({k.t, BitsOf(k.v)});
        block.params.push_back(p);
    }
    scenefile::WriteParamBlockRecord(WriterOf(isave), block);
    return IO_OK;
}

IOResult LoadParamBlock(ILoad* iload, ParamBlockDesc2& desc, std::vector<ParamValues>& values) {
    scenefile::ParamBlockRecord block;
    // A record that cannot be read leaves the values untouched.
    if (!scenefile::ReadParamBlockRecord(ReaderOf(iload), block)) return IO_ERROR;
    for (const scenefile::ParamRecord& p : block.params) {
        const int index = desc.IDtoIndex(static_cast<ParamID>(p.id));
        if (index < 0) continue;
        const ParamDef& def = desc.GetParamDef(index);
        std::string fault;
        // The type is tested first because the tests after it read the bits as def.type says. The
        // chain keeps only the first fault.
        if (p.type != def.type || def.type == TYPE_INODE)
            fault = " has the type " + std::to_string(p.type) + " in the file but " +
                    std::to_string(def.type) + " in its block";
        else if (!p.keys.empty() && !IsFloat(def))
            fault = " has keys, but only float parameters are animated";
        else if (IsFloat(def) && !std::isfinite(FloatOf(p.value)))
            fault = " has a value that is not a finite number";
        else if (!InRange(def, p.value))
            fault = " has a value outside its range";
        // Keys get the same tests as the value. Once a fault is set, the remaining keys add
        // nothing to it.
        for (const scenefile::KeyRecord& k : p.keys) {
            if (fault.empty() && IsFloat(def) && !std::isfinite(FloatOf(k.value)))
                fault =
                    " has a key at time " + std::to_string(k.time) + " that is not a finite number";
            if (fault.empty() && !InRange(def, k.value))
                fault = " has a key at time " + std::to_string(k.time) + " outside its range";
        }
        // The faulty parameter is not stored, but those before it in the record already are, so
        // values may be partly replaced after a refusal.
        if (!fault.empty()) return iload->Refuse((Named(def) + fault).c_str());
        ParamValues& v = values[index];
        if (IsFloat(def))
            v.value.f = FloatOf(p.value);
        else
            v.value.i = static_cast<int>(p.value);
        // The file's keys replace the present ones and are not merged with them. Parameters
        // missing from the file keep both value and keys.
        v.keys.clear();
        for (const scenefile::KeyRecord& k : p.keys) v.keys.push_back({k.time, FloatOf(k.value)});
    }
    return IO_OK;
}
