// zeze_file_internal.h -- helpers of the platform file layer that the file
// name operations share.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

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

// The position just after the volume or alias colon of a path ("res:a/b"),
// or the path itself when it has none: a colon counts only before the first
// "/".
const char* AfterVolume(const char* path);

// Joins folder and name with one "/" (none after a "/" or an empty folder).
std::string Join(const std::string& folder, const char* name);

// The path without trailing "/" (the root stays "/").
std::string Trimmed(const char* path);

// Splits a path into its last name and its folder: the folder of "/x" is
// "/", and without a "/" a volume or alias colon ends the folder ("res:x":
// "res:"). Answers whether the colon split it.
bool SplitPath(const std::string& path, std::string* name, std::string* folder);

// Starts a program without a shell and reaps it in the background. show 0
// puts it in a new session with its standard handles on /dev/null. Answers 0
// or the system error.
int Spawn(const std::vector<std::string>& words, int show);

} // namespace zfile
