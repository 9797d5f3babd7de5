// lingra_match.cpp -- wildcard matching.
//
// One matcher, instantiated for each text encoding. It steps through subject
// and pattern by characters and has no backtracking: each element matches at
// the current subject position or not, and a failed element has moved the
// subject on.
//
// Patterns come from users and files, so the work is bounded: an element's
// outcome depends only on where it starts (its pattern and subject positions
// and the end of the pattern it belongs to), and once a match has tried many
// elements the outcomes are remembered, which keeps nested stars and repeats
// polynomial. Elements nest at most kMaxDepth deep; a deeper pattern matches
// nothing.
#include <cstring>
#include <new>
#include <type_traits>
#include <unordered_map>

#include "lingra_internal.h"

namespace lingra {
namespace {

using UC = unsigned char;

enum { kNoCase = LINGRA_MATCH_NOCASE, kPattern = LINGRA_MATCH_PATTERN, kLimit = LINGRA_MATCH_LIMIT };

// Element results.
enum { kMalformed = -1, kNo = 0, kYes = 1 };

// Nesting of elements ("~~~x", "###x", "(((", "#*#*"), and the number of
// element attempts after which their outcomes are remembered.
constexpr int kMaxDepth = 256;
constexpr long kRememberAfter = 4096;

struct Start
{
    const UC* p;
    const UC* s;
    const UC* end;
    bool operator==(const Start& o) const { return p == o.p && s == o.s && end == o.end; }
};

struct StartHash
{
    size_t operator()(const Start& k) const
    {
        const auto h = [](const UC* x) { return static_cast<size_t>(reinterpret_cast<uintptr_t>(x)); };
        return h(k.p) * 0x9E3779B97F4A7C15ull ^ h(k.s) * 0xC2B2AE3D27D4EB4Full ^ h(k.end);
    }
};

struct Outcome
{
    int r;
    const UC* p;
    const UC* s;
};

// R: the character rules. Strict: a malformed pattern (a class or group cut
// off by the end of the pattern) is reported as such; otherwise a cut-off
// class matches and a cut-off group does not.
template <class R, bool Strict>
class Matcher
{
public:
    Matcher(const UC* subject, int flags, int limit)
        : s_(subject)
        , flags_(flags)
        , limit_(limit)
    {}
    ~Matcher() { delete memo_; }
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    int Compare(const UC* t)
    {
        if (!(flags_ & kLimit)) {
            // Without a limit: equal characters up to a common terminator.
            for (;;) {
                int ls, lt;
                const int cs = R::Pull(s_, &ls);
                const int ct = R::Pull(t, &lt);
                if (cs != ct && Fold(cs) != Fold(ct))
                    return 0;
                if (cs == 0 || ct == 0)
                    return cs == ct;
                s_ += ls;
                t += lt;
            }
        }
        for (;;) {
            if (flags_ & kLimit) {
                if (limit_ < 1)
                    return 1;
                if (!*s_ && !*t)
                    return 1;
            } else {
                if (!*s_)
                    return !*t;
                if (!*t)
                    return 0;
            }
            int ls, lt;
            const int cs = R::Pull(s_, &ls);
            const int ct = R::Pull(t, &lt);
            if (Fold(cs) != Fold(ct))
                return 0;
            s_ += ls;
            t += lt;
            limit_ -= ls;
        }
    }

    // Matches the pattern [p, end) against the rest of the subject: 1, 0 or
    // malformed.
    int Pattern(const UC* p, const UC* end)
    {
        const UC* const outer = end_;
        end_ = end;
        int r;
        for (;;) {
            r = Element(p);
            if (r != kYes)
                break;
            if ((flags_ & kLimit) && limit_ == 0)
                break;
            if (p >= end_) {
                r = *s_ ? kNo : kYes;
                break;
            }
            if (!*s_)
                break;
        }
        end_ = outer;
        return r;
    }

private:
    const UC* s_; // subject position
    int flags_;
    long long limit_;
    const UC* end_ = nullptr; // end of the pattern being matched
    int depth_ = 0;           // elements being tried, one inside another
    bool tooDeep_ = false;    // the pattern nests deeper than kMaxDepth
    long attempts_ = 0;
    std::unordered_map<Start, Outcome, StartHash>* memo_ = nullptr;

    int Fold(int c) const { return (flags_ & kNoCase) ? R::Upper(c) : c; }

    // The subject is used up: its end, or with the limit flag its limit.
    bool SubjectDone() const { return !*s_ || ((flags_ & kLimit) && limit_ <= 0); }

    int Take()
    {
        int len;
        const int c = R::Pull(s_, &len);
        s_ += len;
        limit_ -= len;
        return c;
    }

    // The pattern character at p (0 at the end of the pattern) and its length.
    int PatChar(const UC* p, int* len) const
    {
        if (p >= end_ || !*p) {
            *len = 0;
            return 0;
        }
        return R::Pull(p, len);
    }

    // The position after the element at p, without matching it.
    const UC* Skip(const UC* p) const
    {
        int len;
        switch (PatChar(p, &len)) {
        case 0:
            return p;
        case '\'': {
            int l2;
            PatChar(p + 1, &l2);
            return p + 1 + l2;
        }
        case '#':
        case '~':
            // A chain of prefixes, then the element they apply to.
            while (*p == '#' || *p == '~') {
                if (p >= end_)
                    return p;
                if (*p == '#' && PatChar(p + 1, &len) == '?')
                    return p + 2;
                ++p;
            }
            return Skip(p);
        case '[': {
            const UC* q = p + 1;
            for (int c; (c = PatChar(q, &len)) != 0; q += len)
                if (c == ']')
                    return q + len;
            return q;
        }
        case '(': {
            const UC* close = GroupClose(p);
            return close ? close + 1 : End(p);
        }
        default:
            return p + len;
        }
    }

    const UC* End(const UC* p) const
    {
        int len;
        while (PatChar(p, &len))
            p += len;
        return p;
    }

    // The ")" closing the group at p, null when the pattern ends first.
    const UC* GroupClose(const UC* p) const
    {
        int depth = 0, len;
        for (const UC* q = p;; q += len) {
            const int c = PatChar(q, &len);
            if (c == 0)
                return nullptr;
            if (c == '\'') {
                int l2;
                if (!PatChar(q + 1, &l2))
                    return nullptr;
                len += l2;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return q;
            }
        }
    }

    // Tries the element at p against the subject. On a match p moves past
    // the element (the star and run procedures move it on through the
    // elements they consume; a repeat moves it back to its "#").
    int Element(const UC*& p)
    {
        if (tooDeep_)
            return kMalformed;
        if (depth_ >= kMaxDepth) {
            tooDeep_ = true; // the whole match fails: see the file's comment
            return kMalformed;
        }
        if (!memo_ && ++attempts_ > kRememberAfter)
            memo_ = new (std::nothrow) std::unordered_map<Start, Outcome, StartHash>;
        const Start start{p, s_, end_};
        if (memo_) {
            const auto hit = memo_->find(start);
            if (hit != memo_->end()) {
                p = hit->second.p;
                limit_ -= hit->second.s - s_;
                s_ = hit->second.s;
                return hit->second.r;
            }
        }
        ++depth_;
        const int r = Attempt(p);
        --depth_;
        if (memo_ && !tooDeep_) {
            try {
                memo_->emplace(start, Outcome{r, p, s_});
            } catch (const std::bad_alloc&) {
                // Without memory the outcome is not remembered.
            }
        }
        return r;
    }

    int Attempt(const UC*& p)
    {
        if (SubjectDone())
            return kNo;
        int len;
        const int pc = PatChar(p, &len);
        switch (pc) {
        case 0:
            Take();
            return kNo;
        case '\'': {
            int l2;
            const int lit = PatChar(p + 1, &l2);
            const int c = Take();
            p += 1 + l2;
            return Fold(c) == Fold(lit) ? kYes : kNo;
        }
        case '?':
            Take();
            p += 1;
            return (*s_ || ((flags_ & kLimit) && limit_ > 0)) ? kYes : kNo;
        case '*':
            p += 1;
            return Star(p, false);
        case '#': {
            int l2;
            if (PatChar(p + 1, &l2) == '?') {
                p += 2;
                return Star(p, true);
            }
            return Repeat(p);
        }
        case '[':
            return Class(p);
        case '~': {
            const UC* q = p + 1;
            const UC* after = Skip(q);
            const int r = Element(q);
            if (r == kMalformed)
                return kMalformed;
            if (r == kYes)
                return kNo;
            p = after;
            return kYes;
        }
        case '(':
            return Group(p);
        default: {
            const int c = Take();
            p += len;
            return Fold(c) == Fold(pc) ? kYes : kNo;
        }
        }
    }

    // "#" and an element: the element zero or more times. A match sends the
    // pattern back to the "#", so that the element is tried again at the new
    // position; a miss restores the subject and passes over the element.
    int Repeat(const UC*& p)
    {
        const UC* q = p + 1;
        const UC* after = Skip(q);
        const UC* s0 = s_;
        const int limit0 = limit_;
        const int r = Element(q);
        if (r == kMalformed)
            return kMalformed;
        if (r == kYes && s_ != s0)
            return kYes; // p stays at the "#"
        // A miss, or a match that took nothing (which would repeat forever).
        s_ = s0;
        limit_ = limit0;
        p = after;
        return kYes;
    }

    // The star procedure ("*") and the run procedure ("#?", which takes one
    // subject character before each attempt). p is the position after the
    // star; on a match it is where the procedure stopped.
    int Star(const UC*& p, bool run)
    {
        const UC* const rest = p;
        int len;
        if (PatChar(rest, &len) == 0 && !(flags_ & kLimit)) {
            // At the end of the pattern every attempt fails until the
            // subject is used up, and then the star matches.
            s_ += std::strlen(reinterpret_cast<const char*>(s_));
            return kYes;
        }
        // A plain character after a star is looked for directly: each failed
        // attempt takes one subject character, as a literal element does.
        int litLen = 0;
        const int lit = run ? -1 : Literal(rest, &litLen);
        for (;;) {
            // 1. Try the element after the star.
            const UC* loop = s_;
            const UC* q = rest;
            int r;
            if (lit >= 0 && std::is_same_v<R, ByteRules> && !(flags_ & (kLimit | kNoCase))) {
                const char* hit = std::strchr(reinterpret_cast<const char*>(s_), lit);
                r = hit ? kYes : kNo;
                s_ = hit ? reinterpret_cast<const UC*>(hit) + 1
                         : s_ + std::strlen(reinterpret_cast<const char*>(s_));
                q = rest + litLen;
            } else if (lit >= 0 && std::is_same_v<R, ByteRules> && !(flags_ & kLimit)) {
                const UC* t = s_;
                while (*t && kLatin1Upper.map[*t] != lit)
                    ++t;
                r = *t ? kYes : kNo;
                s_ = *t ? t + 1 : t;
                q = rest + litLen;
            } else if (lit >= 0) {
                r = kNo;
                while (!SubjectDone()) {
                    if (Fold(Take()) == lit) {
                        r = kYes;
                        q = rest + litLen;
                        break;
                    }
                }
            } else {
                if (run)
                    Take();
                r = Element(q);
            }
            if (r == kMalformed)
                return kMalformed;
            if (r == kYes) {
                // 3. Try the elements that follow, one by one.
                for (;;) {
                    r = Element(q);
                    if (r == kMalformed)
                        return kMalformed;
                    if (r == kNo)
                        break;
                    // 5.
                    if ((flags_ & kLimit) && limit_ == 0) {
                        p = q;
                        return kYes;
                    }
                    if (q >= end_ || !*q) {
                        if (!*s_) {
                            p = q;
                            return kYes;
                        }
                        break; // back to the element after the star
                    }
                    if (!*s_) {
                        p = q;
                        return kYes;
                    }
                }
            }
            // 2. and 4.: back to the element after the star.
            if (SubjectDone()) {
                p = rest;
                return PatChar(rest, &r) == 0 ? kYes : kNo;
            }
            // An attempt that left the subject where it was (a repeat that
            // took nothing, a group) would loop forever: move on one.
            if (s_ == loop)
                Take();
        }
    }

    // The folded character of a plain literal element at p, -1 for any
    // other element.
    int Literal(const UC* p, int* len) const
    {
        const int c = PatChar(p, len);
        switch (c) {
        case 0:
        case '\'':
        case '?':
        case '*':
        case '#':
        case '[':
        case '~':
        case '(':
            return -1;
        default:
            return Fold(c);
        }
    }

    // "[" class "]": one character of the class. The subject's last
    // character never matches a class.
    int Class(const UC*& p)
    {
        int c = Take();
        if (SubjectDone())
            return kNo;
        c = Fold(c);
        const UC* q = p + 1;
        int lower = 0, len;
        for (;;) {
            const int k = PatChar(q, &len);
            if (k == 0)
                return Strict ? kMalformed : Cut(p, q);
            q += len;
            if (k == ']')
                return kNo;
            if (k == '-') {
                int lu;
                const int u = PatChar(q, &lu);
                if (u == 0 || u == ']')
                    return kNo;
                if (lower <= c && c < Fold(u))
                    break;
                continue; // the upper end is read again as a class character
            }
            lower = Fold(k);
            if (c == lower)
                break;
        }
        // A match: move past the closing "]".
        for (int k; (k = PatChar(q, &len)) != 0; q += len) {
            if (k == ']') {
                p = q + len;
                return kYes;
            }
        }
        return Strict ? kMalformed : Cut(p, q);
    }

    // A class cut off by the end of the pattern matches (byte matcher).
    int Cut(const UC*& p, const UC* end)
    {
        p = end;
        return kYes;
    }

    // "(" alternatives ")": the first alternative that matches the rest of
    // the subject. A "(" inside is tried at once at the group's position.
    int Group(const UC*& p)
    {
        int len;
        if (PatChar(p + 1, &len) == 0)
            return Strict ? kMalformed : kNo;
        const UC* close = GroupClose(p);
        if (!close)
            return kNo;
        const UC* const s0 = s_;
        const int limit0 = limit_;
        const UC* alt = p + 1;
        for (const UC* q = alt;;) {
            const int c = PatChar(q, &len);
            if (c == '\'') {
                int l2;
                PatChar(q + 1, &l2);
                q += 1 + l2;
                continue;
            }
            if (c == '(') {
                s_ = s0;
                limit_ = limit0;
                const UC* nested = q;
                const int r = Element(nested);
                if (r == kMalformed)
                    return kMalformed;
                if (r == kYes) {
                    p = close + 1;
                    return kYes;
                }
                q = Skip(q);
                continue;
            }
            if (c == '|' || q == close) {
                if (q > alt) {
                    s_ = s0;
                    limit_ = limit0;
                    const int r = Pattern(alt, q);
                    if (r == kMalformed)
                        return kMalformed;
                    if (r == kYes) {
                        p = close + 1;
                        return kYes;
                    }
                }
                if (q == close)
                    break;
                alt = q + 1;
                q = alt;
                continue;
            }
            q += len;
        }
        s_ = s0;
        limit_ = limit0;
        return kNo;
    }
};

template <class R, bool Strict>
int Match(const char* subject, const char* pattern, int flags, int limit)
{
    const UC* s = reinterpret_cast<const UC*>(subject ? subject : "");
    const UC* p = reinterpret_cast<const UC*>(pattern ? pattern : "");
    Matcher<R, Strict> m(s, flags, limit);
    if (!(flags & kPattern))
        return m.Compare(p);
    const UC* end = p + std::strlen(reinterpret_cast<const char*>(p));
    return m.Pattern(p, end) == kYes ? 1 : 0;
}

} // namespace

int MatchBytes(const char* subject, const char* pattern, int flags, int limit)
{
    return Match<ByteRules, true>(subject, pattern, flags, limit);
}

int MatchSjis(const char* subject, const char* pattern, int flags, int limit)
{
    return Match<SjisRules, true>(subject, pattern, flags, limit);
}

int MatchWide(const char* subject, const char* pattern, int flags, int limit)
{
    return Match<WideRules, true>(subject, pattern, flags, limit);
}

} // namespace lingra

extern "C" LINGRA_API int LingraMatchInternal(const char* subject, const char* pattern, int flags, int limit)
{
    return lingra::Match<lingra::ByteRules, false>(subject, pattern, flags, limit);
}
