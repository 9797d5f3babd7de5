// file_nfile_internal.h -- shared by the parts of the file service.
#pragma once

#include <string>

// Resolves a leading alias of path into out (platform form); false when the
// path has no alias or the alias is unknown.
bool NFileResolveAlias(const char* path, std::string* out);

// The file type registry: start (registers the temporary types as a source)
// and stop (frees every record, temporary type and source).
void FileTypeSetup();
void FileTypeTeardown();
