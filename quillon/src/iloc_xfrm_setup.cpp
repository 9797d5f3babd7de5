// iloc_xfrm_setup.cpp -- the transform side's steps of the locator module's
// start (iloc_internal.h): the transform item types, the locator interface
// object and the transform listener. Until the transform items arrive the
// steps define nothing and the listener hears nothing.
#include "iloc_internal.h"

void ILocDefineTransforms(void) {}

void ILocDefineLocatorObject(void) {}

void ILocTransformListener(void*, void*, uint32_t, void*) {}

void ILocTransformsStop(void) {}
