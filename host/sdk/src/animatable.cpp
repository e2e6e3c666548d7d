/*
 * Gives Animatable's destructor its out-of-line definition, with default behaviour.
 */
#include "hostsdk/animatable.h"

Animatable::~Animatable() = default;
