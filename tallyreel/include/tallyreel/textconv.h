// textconv.h -- the text functions the CAD scene loader calls: narrow and
// wide conversions, lower-casing of names, debug lines, and whether the
// library runs inside the engine's application.
//
// Narrow text is UTF-8 and wide text UTF-16 (see text.h); any byte string
// survives narrow -> wide -> narrow.
#pragma once

#include <string>

#include <tallyreel/export.h>
#include <tallyreel/text.h>

// Wide to narrow; unpaired surrogates become "?".
TALLYREEL_API std::string gnh_WStringToString(const CString& wide);
// Narrow to a new zero-terminated wide array of strlen + 1 elements (the
// caller frees it with delete[]); null is taken as "".
TALLYREEL_API char16_t* gnh_CharStarToWideChar(const char* narrow);
// The text with A to Z lowered and every other character unchanged; null
// gives "".
TALLYREEL_API std::string gnh_makeLowerCaseString(const char* narrow);
// One debug line to the log sink: the formatted text (at most 4093
// characters), trailing white space removed, ended by CR LF.
TALLYREEL_API void gnh_odprintf(const char* format, ...) TALLYREEL_PRINTF(1, 2);
// True: the library runs inside the engine's application, so the reader
// warns about a newer document instead of refusing it.
TALLYREEL_API bool gnh_isOrvaneApp();
