// path.h -- file names stored relative to a scene file: making a stored name
// absolute against the scene, and relative to it when saving.
//
// Stored names keep their Windows form: '\' and '/' both separate, a drive
// ("C:\dir\file") or network path ("\\server\share\file") is absolute, and the
// neutral form writes the volume as a name before ':' and '/' as the only
// separator ("C:dir/file", "server:share/file"). Paths the engine hands in are
// Linux paths: a leading '/' is absolute, a ':' after the first '/' is a
// name character, and the native form of a Linux path keeps '/' (also for a
// name made relative to a Linux folder). Linux paths compare byte for byte;
// Windows-form paths ignore ASCII case, as their file systems do.
//
// Texts are sized strings. The caller-buffer forms take the buffer's size in
// bytes (terminator included); a result that does not fit writes an empty
// text (when size > 0) and answers false or null. Nothing here keeps state.
#pragma once

#include <stddef.h>

#include <string>
#include <string_view>

bool ZtPathIsAbsolute(std::string_view path);
std::string ZtPathToNeutral(std::string_view native);
std::string ZtPathToNative(std::string_view neutral);
// The path up to and including its last '/' (else its last '\'); a name
// without any separator comes back unchanged.
std::string ZtPathFolder(std::string_view path);

// The path resolved against the folder of the base file name. An absolute
// path is copied (true); an empty one (or ".\" alone) gives the folder, and
// a path absolute after its ".\" is copied, both answering false.
bool ZtPathMakeAbsolute(std::string_view base, std::string_view path, std::string& out);
// The path's parent folder ("C:\a\b.txt" gives "C:\a", "C:\b.txt" "C:\",
// "b.txt" ""); false, writing nothing, when a volume follows the last '/'.
bool ZtPathParent(std::string_view path, std::string* out);
// The path relative to the folder of the base file name; a relative path is
// copied (true); a path outside the folder is copied and answers false.
bool ZtPathMakeRelative(std::string_view path, std::string& out, std::string_view base);

char* ZtPathToNeutral(const char* native, char* out, size_t size);
char* ZtPathToNative(const char* neutral, char* out, size_t size);
bool ZtPathMakeAbsolute(const char* base, const char* path, char* out, size_t size);
bool ZtPathParent(const char* path, char* out, size_t size);
bool ZtPathMakeRelative(const char* path, char* out, size_t size, const char* base);
