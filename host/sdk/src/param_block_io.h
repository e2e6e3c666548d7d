#pragma once

#include <vector>

#include "hostsdk/param_block.h"

// One parameter's value and keys as a block keeps them, indexed like the descriptor's
// parameters, so that the block's own storage stays its own.
struct ParamKeyValue {
    TimeValue t;
    float v;
};
struct ParamValues {
    PB2Value value{};
    std::vector<ParamKeyValue> keys;
};

// The block's values and keys in its scene file chunk; node values are references of the block
// or its owner and are saved with the references.
IOResult SaveParamBlock(ISave* isave, ParamBlockDesc2& desc,
                        const std::vector<ParamValues>& values);
// Reads them back over `values` (which hold the defaults) for a block the loader made from the
// descriptor the file names: a parameter the descriptor no longer has is passed over; one of
// another type, with keys it cannot have, or with a value outside its range refuses the file.
IOResult LoadParamBlock(ILoad* iload, ParamBlockDesc2& desc, std::vector<ParamValues>& values);
