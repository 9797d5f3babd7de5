// file_internal.h -- helpers shared by the platform file layer and the file
// name operations.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace zfile {

// The character at text: its code and byte length; answers the position after
// it, null at the terminator (the rules of the current language).
const char* PullChar(const char* text, int* code, int* length);
// The last occurrence of a byte, or null.
char* SearchLast(const char* text, int code);
// Capitalises a display name in place: a name of one letter case gets a
// capital first letter and small letters after it; a mixed name stays.
void CapitalizeName(char* text);
// The language's name of the configuration (4) and scripts (5) folders.
const char* SpecialName(int number);
// A rolling buffer of at least size bytes (not freed by the caller).
char* Roll(size_t size);

// The position just after the volume or alias colon of a path ("res:a/b"),
// or the path itself when it has none: a colon counts only before the first
// "/".
const char* AfterVolume(const char* path);

// Joins folder and name with one "/" (none after a "/" or an empty folder).
std::string Join(const std::string& folder, const char* name);

} // namespace zfile
