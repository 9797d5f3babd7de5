// match_fuzz.cpp -- libFuzzer target for the wildcard matcher. The first
// input byte picks the flags (its low three bits), the matcher (bit 3:
// LingraMatchInternal, else LingraMatch) and the language (bits 4-5: en, ja,
// ko, zh_CN); the second the limit; the rest is the subject, a zero byte,
// then the pattern. Every input must end in 0 or 1 in bounded time, never a
// crash, a stack overflow or a read out of bounds.
//
// Build and run as sollum/fuzz/block_fuzz.cpp describes, with the target
// lingra_match_fuzz:
//   cmake --build build/fuzz --target lingra_match_fuzz
//   mkdir -p build/fuzz/match-corpus
//   build/fuzz/bin/lingra_match_fuzz build/fuzz/match-corpus lingra/fuzz/match-seeds -max_total_time=300
#include <stddef.h>
#include <stdint.h>

#include <string>

#include <lingra/lang.h>
#include <lingra/match.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const char* const kLanguages[] = {"en", "ja", "ko", "zh_CN"};
    const int flags = data[0] & 7;
    const bool internal = data[0] & 8;
    LingraSetLanguage(kLanguages[(data[0] >> 4) & 3]);
    const int limit = data[1];
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const size_t split = rest.find('\0');
    const std::string subject = rest.substr(0, split);
    const std::string pattern = split == std::string::npos ? "" : rest.substr(split + 1);
    const int r = internal ? LingraMatchInternal(subject.c_str(), pattern.c_str(), flags, limit)
                           : LingraMatch(subject.c_str(), pattern.c_str(), flags, limit);
    if (r != 0 && r != 1)
        __builtin_trap();
    return 0;
}
