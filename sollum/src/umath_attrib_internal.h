// umath_attrib_internal.h -- shared inside the attributes and their objects.
#pragma once

#include <stdint.h>

#include <ztcom.h>

#include <sollum/exotype.h>

// A new "attr.wrap" value object (its IZtValue) for attribute index of a,
// with its own copy of the value; access is the attribute's base type.
void* UmathAttrWrapCreate(ExoType* type, IZtAttributes* a, int index, int writable, int access);
