#pragma once

#include <ostream>
#include <string>

#include "hostsdk/inode.h"

// The scene as the user reads it in the host: each node's object, modifiers and the parameters
// their blocks define, by the names the blocks give them.

std::string ClassNameOf(Animatable* a);
// "  name = value" for each parameter of each block, at the current time, with the key count of
// an animated one.
void PrintParams(Animatable* thing, std::ostream& out);
// "NAME: CLASS", its parameters, then " modifier N: CLASS" and its parameters, bottom up.
void PrintNode(INode* node, std::ostream& out);
// The time and animate mode, the selection, then every node in scene order with its parent.
void PrintScene(std::ostream& out);
