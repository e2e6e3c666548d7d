#pragma once

#include "hostsdk/heap.h"
#include "hostsdk/ipoint2.h"
#include "hostsdk/matrix3.h"

class ViewExp;

// Mouse messages of create mode.
constexpr int MOUSE_ABORT = 0;
constexpr int MOUSE_POINT = 1;
constexpr int MOUSE_MOVE = 2;
constexpr int MOUSE_FREEMOVE = 6;

// What a creation callback answers.
constexpr int CREATE_STOP = 0;
constexpr int CREATE_CONTINUE = 1;
constexpr int CREATE_ABORT = -1;

// What an object gives the host to be created by the mouse. The host calls proc for every
// mouse event of the creation with the new node's transform in construction-plane coordinates.
// The press is point 0; moves while the button is held, and the release, are point 1; later
// points come with later presses.
class CreateMouseCallBack : public MaxHeapOperators {
public:
    virtual ~CreateMouseCallBack() = default;
    virtual int proc(ViewExp* vpt, int msg, int point, int flags, IPoint2 m, Matrix3& mat) = 0;
};
