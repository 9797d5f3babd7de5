// match.h -- wildcard matching.
//
// LingraMatch compares a subject with a second text or a pattern, stepping
// through both by the current language's characters (a two-byte character is
// never split) and folding case with the language's upper-case operation.
// LingraMatchInternal is the same matcher on bytes with Latin-1 case folding.
//
// Pattern elements (flag LINGRA_MATCH_PATTERN):
//   c        the character itself
//   'c       c, even when it is one of the special characters
//   ?        any one character, but not the subject's last one
//   *        any run of characters
//   #e       the element e repeated zero or more times
//   #?       a run of at least one character
//   [..]     one character of the class; a-z is a range
//   (a|b)    one of the alternatives, matching the rest of the subject
//   ~e       one character where e does not match
// There is no backtracking: an element that fails moves the subject on. A
// subject that runs out while elements remain matches; an empty subject
// matches nothing.
#pragma once

#include <lingra/export.h>

enum {
    LINGRA_MATCH_NOCASE = 1,  // ignore letter case
    LINGRA_MATCH_PATTERN = 2, // the second text is a pattern
    LINGRA_MATCH_LIMIT = 4,   // only the first `limit` bytes of the subject count
};

LINGRA_EXTERN_C_BEGIN

// 1 for a match, 0 otherwise.
LINGRA_API int LingraMatch(const char* subject, const char* pattern, int flags, int limit);
LINGRA_API int LingraMatchInternal(const char* subject, const char* pattern, int flags, int limit);

LINGRA_EXTERN_C_END
