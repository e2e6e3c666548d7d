#pragma once

#include "hostsdk/inode.h"
#include "hostsdk/tab.h"
#include "hostsdk/viewport.h"

// What the host does with the scene in a view: draw it, pick nodes in it and frame it.

// Draws the construction grid and every node that is not hidden, at t: a mesh whose texture
// channel is in use shaded with the host's checker texture through that channel, any other mesh
// as a wireframe in its wire colour (the selection colour when selected, the frozen colour when
// frozen), and every other object through its Display, after the host has set the line colour
// to the node's wire colour or, for a frozen node, to the frozen colour. Last the snap preview.
HOSTSDK_API void DrawScene(Viewport& view, TimeValue t, int textureChannel = 1);

// A node a pick found, and how far from the picked point in pixels (0 for a region).
struct ViewHit {
    INode* node;
    DWORD distance;
};

// The nodes a pick of hitType (HITTYPE_POINT at points[0], HITTYPE_BOX or HITTYPE_CIRCLE
// between points[0] and points[1]) hits, nearest first. Hidden and frozen nodes are not picked.
// A mesh is hit through its visible edges and, by a point, through its faces; any other object
// answers through its HitTest. A window (a region that is not crossing) takes only nodes whose
// world box lies inside it on the screen, before asking the node.
HOSTSDK_API void HitNodes(Viewport& view, TimeValue t, int hitType, int crossing, IPoint2* points,
                          Tab<ViewHit>& hits);

// The node's box in world space at t: a mesh's vertices through its object transform, any other
// object's own GetWorldBoundBox.
HOSTSDK_API Box3 NodeWorldBox(INode* node, TimeValue t, Viewport& view);
// The box of the node's object in its own space at t: a mesh's vertices, any other object's own
// GetLocalBoundBox.
HOSTSDK_API Box3 NodeLocalBox(INode* node, TimeValue t, Viewport& view);

// Moves the view's camera so that the world boxes of every node that is not hidden fill it. An
// empty scene leaves the camera as it was.
HOSTSDK_API void ZoomExtents(Viewport& view, TimeValue t);
