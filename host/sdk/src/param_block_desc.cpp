/*
 * Turns the variable argument list of a ParamBlockDesc2 constructor into a checked table of
 * ParamDef entries. The constructor hands the list to Read, which takes the block's own arguments
 * and then one parameter after another, with ReadParameter consuming the tags of each. Parameters
 * gather in a temporary table and reach params only when the checks across the whole block have
 * passed. A failure goes through Fail, which keeps its text in error, and reading stops there
 * because the rest of the list can no longer be interpreted.
 */
#include <climits>
#include <cstdio>
#include <cstring>

#include "hostsdk/param_block.h"

namespace {

bool IsFloatType(ParamType2 t) {
    return t == TYPE_FLOAT || t == TYPE_WORLD;
}
bool IsIntType(ParamType2 t) {
    return t == TYPE_INT || t == TYPE_BOOL;
}
// Takes a plain int so that a type from the argument list can be tested before it is cast to
// ParamType2.
bool IsKnownType(int t) {
    return t == TYPE_FLOAT || t == TYPE_WORLD || t == TYPE_INT || t == TYPE_BOOL || t == TYPE_INODE;
}

// Whether a control can show and set a value of the type: a spinner takes any number, radio
// buttons and check boxes need an integer or bool, and a pick button needs a node. An unlisted
// control fits nothing.
bool ControlFits(ControlType2 c, ParamType2 t) {
    switch (c) {
        case TYPE_SPINNER:
            return IsFloatType(t) || IsIntType(t);
        case TYPE_RADIO:
        case TYPE_SINGLECHEKBOX:
            return IsIntType(t);
        case TYPE_PICKNODEBUTTON:
            return t == TYPE_INODE;
    }
    return false;
}

// Picks the union member by type, so both values must have been stored as the type of p. Read
// calls it only for parameters with a range, which ReadParameter grants to float and integer types
// alone.
bool Below(const ParamDef& p, const PB2Value& a, const PB2Value& b) {
    return IsFloatType(p.type) ? a.f < b.f : a.i < b.i;
}

}  // namespace

ParamBlockDesc2::ParamBlockDesc2(BlockID id, const char* intName, StringResID localName,
                                 ClassDesc2* classDesc, int blockFlags, ...)
    : ID(id),
      int_name(intName),
      local_name(localName),
      cd(classDesc),
      flags(static_cast<USHORT>(blockFlags)) {
    // blockFlags is declared int because va_start may not name a parameter whose type changes
    // under default promotion, as USHORT would.
    va_list ap;
    va_start(ap, blockFlags);
    Read(&ap);
    va_end(ap);
    // The descriptor registers with its class even when Read has failed, so the text in error is
    // what tells a usable block from a broken one.
    if (cd)
        cd->AddParamBlockDesc(this);
    else
        Fail(nullptr, "has no class descriptor");
}

ParamBlockDesc2::~ParamBlockDesc2() {
    if (cd) cd->RemoveParamBlockDesc(this);
    HostFree(params);
}

// Returns the position in params, or -1 for an id the block does not have. Callers use the
// position to index their own per-parameter arrays.
int ParamBlockDesc2::IDtoIndex(ParamID id) const {
    for (int i = 0; i < paramCount; ++i)
        if (params[i].id == id) return i;
    return -1;
}

// Returns false in every case, so that a bool reader can fail and leave in one statement. Without
// a parameter the text names the block alone, and a text too long for the buffer is cut off.
bool ParamBlockDesc2::Fail(const ParamDef* p, const char* what) {
    if (error.Length()) return false;  // the first fault is the one worth telling
    char text[512];
    if (p)
        std::snprintf(text, sizeof text,
                      "parameter block \"%s\" (id %d), parameter \"%s\" (id %d): %s",
                      int_name ? int_name : "", ID, p->int_name ? p->int_name : "", p->id, what);
    else
        std::snprintf(text, sizeof text, "parameter block \"%s\" (id %d): %s",
                      int_name ? int_name : "", ID, what);
    error = text;
    return false;
}

// The list is passed by pointer so that what ReadParameter consumes is also consumed here. Each
// va_arg must match the type and order the caller wrote, since nothing in the list describes
// itself.
void ParamBlockDesc2::Read(va_list* ap) {
    // The optional block arguments come first and in this order: the reference number, then the
    // five rollout arguments. A flag set without its arguments would shift everything read after
    // it.
    if (flags & P_AUTO_CONSTRUCT) {
        ref_no = va_arg(*ap, int);
        if (ref_no < 0) {
            Fail(nullptr, "the reference number of an auto-constructed block is negative");
            return;
        }
    }
    if (flags & P_AUTO_UI) {
        dlg_template = va_arg(*ap, int);
        title = va_arg(*ap, int);
        test_flags = va_arg(*ap, int);
        rollup_flags = va_arg(*ap, int);
        dlgProc = va_arg(*ap, ParamMap2UserDlgProc*);
    }

    Tab<ParamDef> defs;
    for (;;) {
        const int idOrEnd = va_arg(*ap, int);
        if (idOrEnd == p_end) break;
        // A value outside 0 to SHRT_MAX cannot be an id, which usually means the list has lost
        // step. The count in the message tells where: after 2 good parameters it says "after 2
        // parameters".
        if (idOrEnd < 0 || idOrEnd > SHRT_MAX) {
            char what[96];
            std::snprintf(what, sizeof what,
                          "expected a parameter id or p_end after %d parameters, found %d",
                          defs.Count(), idOrEnd);
            Fail(nullptr, what);
            return;
        }
        ParamDef p;
        p.id = static_cast<ParamID>(idOrEnd);
        p.int_name = va_arg(*ap, const char*);
        const int type = va_arg(*ap, int);
        p.flags = va_arg(*ap, int);
        p.local_name = va_arg(*ap, int);
        // Tested only after the five fixed arguments are read, so that the message can give the
        // name and id of the parameter.
        if (!IsKnownType(type)) {
            Fail(&p, "has a parameter type this host does not know");
            return;
        }
        // Must be set before ReadParameter, which decides by the type whether a default or range
        // is read as double or int.
        p.type = static_cast<ParamType2>(type);
        if (!ReadParameter(p, ap)) return;
        defs.Append(1, &p, 8);
    }

    // These checks wait until the whole list is read, because tags may come in any order: p_range
    // may precede p_default, and flags are judged against tags that follow them. Each parameter is
    // compared with the earlier ones only, so a duplicate is reported for the later of the two.
    for (int i = 0; i < defs.Count(); ++i) {
        const ParamDef& p = defs[i];
        if (!p.int_name || !*p.int_name) return (void)Fail(&p, "has no internal name");
        for (int j = 0; j < i; ++j) {
            if (defs[j].id == p.id) return (void)Fail(&p, "repeats the id of an earlier parameter");
            if (defs[j].int_name && std::strcmp(defs[j].int_name, p.int_name) == 0)
                return (void)Fail(&p, "repeats the internal name of an earlier parameter");
        }
        if ((p.flags & P_ANIMATABLE) && !IsFloatType(p.type))
            return (void)Fail(&p, "is animatable, but only float parameters can be animated");
        if ((p.flags & P_OWNERS_REF) && p.type != TYPE_INODE)
            return (void)Fail(&p, "has P_OWNERS_REF, which only a node parameter can have");
        // A negative refno counts as not given. The flag and the tag are accepted only together.
        if ((p.flags & P_OWNERS_REF) && p.refno < 0)
            return (void)Fail(&p, "has P_OWNERS_REF but no p_refno");
        if (!(p.flags & P_OWNERS_REF) && p.refno >= 0)
            return (void)Fail(&p, "has p_refno without P_OWNERS_REF");
        if ((p.sclassID || p.has_classID) && p.type != TYPE_INODE)
            return (void)Fail(&p, "has a class filter, which only a node parameter can have");
        if (p.has_ui && !ControlFits(p.ctrl_type, p.type))
            return (void)Fail(&p, "has a p_ui control that does not fit its type");
        if (p.has_range) {
            if (Below(p, p.range_high, p.range_low))
                return (void)Fail(&p, "has a p_range whose low end is above its high end");
            // Both ends belong to the range: with p_range 0 to 10, defaults of 0 and 10 pass and
            // 11 fails. The test also runs when no p_default was given, on the value def started
            // with.
            if (Below(p, p.def, p.range_low) || Below(p, p.range_high, p.def))
                return (void)Fail(&p, "has a p_default outside its p_range");
        }
    }

    // The extra entry keeps the request above zero bytes for a block without parameters, so a null
    // result can be read as an exhausted heap. The destructor gives the memory back with HostFree.
    params = static_cast<ParamDef*>(HostMalloc(sizeof(ParamDef) * (defs.Count() + 1)));
    if (!params) return (void)Fail(nullptr, "cannot be stored: the host heap is exhausted");
    if (defs.Count()) std::memcpy(params, defs.Addr(0), sizeof(ParamDef) * defs.Count());
    paramCount = defs.Count();
}

// Reads tags up to the p_end that closes the parameter, and returns false once Fail has been
// called. A repeated tag overwrites what the earlier one stored.
bool ParamBlockDesc2::ReadParameter(ParamDef& p, va_list* ap) {
    for (;;) {
        const int tag = va_arg(*ap, int);
        switch (tag) {
            case p_end:
                return true;
            case p_default:
                // A float passed through an ellipsis arrives as a double, so a float parameter's
                // default must be written 1.0 and not 1. The same holds for both ends of a range.
                if (IsFloatType(p.type))
                    p.def.f = static_cast<float>(va_arg(*ap, double));
                else if (IsIntType(p.type))
                    p.def.i = va_arg(*ap, int);
                else
                    return Fail(&p, "is a node parameter and takes no p_default");
                break;
            case p_range:
                p.has_range = true;
                if (IsFloatType(p.type)) {
                    p.range_low.f = static_cast<float>(va_arg(*ap, double));
                    p.range_high.f = static_cast<float>(va_arg(*ap, double));
                } else if (IsIntType(p.type)) {
                    p.range_low.i = va_arg(*ap, int);
                    p.range_high.i = va_arg(*ap, int);
                } else {
                    return Fail(&p, "is a node parameter and takes no p_range");
                }
                break;
            case p_ui: {
                if (!(flags & P_AUTO_UI)) return Fail(&p, "has p_ui in a block without P_AUTO_UI");
                p.has_ui = true;
                const int ctrl = va_arg(*ap, int);
                switch (ctrl) {
                    case TYPE_SPINNER:
                        p.spin_type = static_cast<EditSpinnerType>(va_arg(*ap, int));
                        // The first id is the edit field and the second the spinner beside it; the
                        // parameter map relies on these positions.
                        p.ctrl_ids[0] = va_arg(*ap, int);
                        p.ctrl_ids[1] = va_arg(*ap, int);
                        p.spin_scale = static_cast<float>(va_arg(*ap, double));
                        p.ctrl_count = 2;
                        break;
                    case TYPE_RADIO:
                        p.ctrl_count = va_arg(*ap, int);
                        // Checked before the loop, because the count decides both how many ids are
                        // read and how far ctrl_ids is filled. Button i stands for the value i, so
                        // 3 buttons give the values 0 to 2.
                        if (p.ctrl_count < 1 || p.ctrl_count > 8)
                            return Fail(&p, "has a radio control with a count outside 1 to 8");
                        for (int i = 0; i < p.ctrl_count; ++i) p.ctrl_ids[i] = va_arg(*ap, int);
                        break;
                    case TYPE_SINGLECHEKBOX:
                    case TYPE_PICKNODEBUTTON:
                        p.ctrl_ids[0] = va_arg(*ap, int);
                        p.ctrl_count = 1;
                        break;
                    default:
                        return Fail(&p, "has a p_ui control type this host does not know");
                }
                // Whether the control suits the parameter's type is judged later, by ControlFits
                // in Read.
                p.ctrl_type = static_cast<ControlType2>(ctrl);
                break;
            }
            case p_sclassID:
                p.sclassID = va_arg(*ap, SClass_ID);
                break;
            case p_classID:
                p.classID = va_arg(*ap, Class_ID);
                p.has_classID = true;
                break;
            case p_refno:
                p.refno = va_arg(*ap, int);
                break;
            case p_accessor:
                p.accessor = va_arg(*ap, PBAccessor*);
                break;
            case p_validator:
                p.validator = va_arg(*ap, PBValidator*);
                break;
            default: {
                char what[80];
                // An unknown tag cannot be skipped, since the number and types of its arguments
                // are unknown. When a parameter lacks its p_end, the id of the next one is read
                // here as a tag.
                std::snprintf(what, sizeof what, "has an unknown tag %d (0x%X); is p_end missing?",
                              tag, static_cast<unsigned>(tag));
                return Fail(&p, what);
            }
        }
    }
}
