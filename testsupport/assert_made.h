// assert_made.h -- stops a test where something it builds on could not be
// made: under the allocation sweep any creation may fail, and what follows
// needs it.
#pragma once

#include <gtest/gtest.h>

#define ASSERT_MADE(made) ASSERT_NE(static_cast<const void*>(made), nullptr) << #made " was not made"
