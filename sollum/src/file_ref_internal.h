// file_ref_internal.h -- what the file service needs of the reference tree.
#pragma once

#include <stdint.h>

#include <sollum/fileref.h>

// A private reference of a folder, scanned with maxAge; null when the path
// does not exist or is not a folder. The caller frees it.
FileRef* FileRefScanPrivate(const char* path, uint32_t maxAge);
