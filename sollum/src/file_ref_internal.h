// file_ref_internal.h -- what the file service needs of the reference tree.
#pragma once

#include <stdint.h>

#include <sollum/fileref.h>

// A private reference of a folder, scanned with maxAge; null when the path
// does not exist or is not a folder. The caller frees it.
FileRef* FileRefScanPrivate(const char* path, uint32_t maxAge);

// The worker and the asynchronous port of the background scans, made by the
// file service's first start (the stop is armed on the caller's frame) and
// ended by its last stop: queued scans are dropped, the running one finishes,
// then undelivered announcements are dropped.
void FileRefAsyncStart();
void FileRefAsyncStop();
