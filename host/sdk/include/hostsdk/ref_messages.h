/*
 * Defines the codes for change notifications between references: message ids, handler results and
 * bit masks naming what changed. Channel masks and part ids share their low bits, so a channel can
 * be passed as a part unchanged.
 */
#pragma once

#include "hostsdk/win_types.h"

typedef ULONG RefMessage;
typedef ULONG PartID;
typedef ULONG ChannelMask;

enum RefResult {
    REF_FAIL = 0,
    REF_SUCCEED = 1,
    REF_DONTCARE = 2,
    REF_STOP = 3,
    REF_INVALID = 4,
};

constexpr RefMessage REFMSG_TARGET_DELETED = 0x20;
constexpr RefMessage REFMSG_CHANGE = 0x50;

// Channels of an object's state, also the part ids of a change.
constexpr ChannelMask TOPO_CHANNEL = 0x1;
constexpr ChannelMask GEOM_CHANNEL = 0x2;
constexpr ChannelMask TEXMAP_CHANNEL = 0x4;
constexpr ChannelMask MTL_CHANNEL = 0x8;
constexpr ChannelMask SELECT_CHANNEL = 0x10;
constexpr ChannelMask SUBSEL_TYPE_CHANNEL = 0x20;
constexpr ChannelMask DISP_ATTRIB_CHANNEL = 0x40;
constexpr ChannelMask VERTCOLOR_CHANNEL = 0x80;
constexpr ChannelMask GFX_DATA_CHANNEL = 0x100;
constexpr ChannelMask DISP_APPROX_CHANNEL = 0x200;
constexpr ChannelMask EXTENSION_CHANNEL = 0x2000;
constexpr ChannelMask TM_CHANNEL = 0x1000;
// Bits 0 to 10, 12 and 13. Bit 10 (0x400) has no constant of its own here, and bit 11 (0x800) is
// left out.
constexpr ChannelMask ALL_CHANNELS = 0x37FF;

constexpr PartID PART_TOPO = TOPO_CHANNEL;
constexpr PartID PART_GEOM = GEOM_CHANNEL;
constexpr PartID PART_TEXMAP = TEXMAP_CHANNEL;
constexpr PartID PART_VERTCOLOR = VERTCOLOR_CHANNEL;
// Bit 31 lies outside ALL_CHANNELS and differs from TM_CHANNEL (0x1000), so PART_ALL has to add
// it, giving 0x800037FF.
constexpr PartID PART_TM = 0x80000000;
constexpr PartID PART_ALL = ALL_CHANNELS | PART_TM;

// NotifyDependents' superclass filter that reaches every dependent.
constexpr ULONG NOTIFY_ALL = 0xFFFFFFF0;
