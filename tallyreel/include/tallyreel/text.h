// text.h -- the library's two text forms and the conversions between them.
//
// Wide text (`CString`) is UTF-16 code units, so lengths and 16-bit codes
// read from documents stay as stored. Narrow text is UTF-8. Any byte string
// survives narrow -> wide -> narrow: a byte that is no valid UTF-8 travels as
// the lone surrogate U+DC80..U+DCFF and comes back as the same byte. Other
// unpaired surrogates become "?". The single-byte form of archived strings
// is Windows-1252.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <tallyreel/export.h>

using CString = std::u16string;

// Wide to narrow (the system's narrow form).
TALLYREEL_API std::string suWideToAnsi(std::u16string_view wide);
// Narrow to wide.
TALLYREEL_API CString suAnsiToWide(std::string_view narrow);
// Windows-1252 bytes to wide.
TALLYREEL_API CString suWindows1252ToWide(const unsigned char* bytes, size_t count);
// A wide copy of an ASCII or UTF-8 literal.
inline CString suWide(std::string_view narrow)
{
    return suAnsiToWide(narrow);
}

// Case folding of names that the document formats define as case-blind:
// ASCII and Latin-1 letters fold to upper case, everything else stays.
TALLYREEL_API char16_t suFoldCase(char16_t c);
TALLYREEL_API bool suEqualNoCase(std::u16string_view a, std::u16string_view b);
// The text with A to Z lowered and every other character unchanged (the
// lower-casing of the loader's names in the default locale).
TALLYREEL_API CString suLowerAscii(CString text);
