#pragma once

// The host interface of the plug-ins: everything they take from the host comes through here.
#include "hostsdk/animatable.h"
#include "hostsdk/box3.h"
#include "hostsdk/class_desc.h"
#include "hostsdk/class_id.h"
#include "hostsdk/core_interface.h"
#include "hostsdk/cstr.h"
#include "hostsdk/heap.h"
#include "hostsdk/inode.h"
#include "hostsdk/interval.h"
#include "hostsdk/ipoint2.h"
#include "hostsdk/matrix3.h"
#include "hostsdk/object.h"
#include "hostsdk/param_block.h"
#include "hostsdk/point3.h"
#include "hostsdk/reference_target.h"
#include "hostsdk/tab.h"
