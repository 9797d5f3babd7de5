// text_dualstring.cpp -- suDualString_c.
//
// Sections: buffers and conversion; construction and assignment; reading
// and numbers; changing; formatting; searching and parts; comparing.
#include <tallyreel/dualstring.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <new>

namespace {

size_t Length16(const char16_t* s)
{
    size_t n = 0;
    while (s[n])
        n++;
    return n;
}

template <class C>
std::basic_string<C> Cut(const C* text, int length)
{
    if (!text)
        return {};
    if (length < 0)
        return std::basic_string<C>(text);
    return std::basic_string<C>(text, size_t(length));
}

locale_t CLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Runs f with the C locale as this thread's locale.
template <class F>
auto InCLocale(F f)
{
    locale_t previous = uselocale(CLocale());
    struct Restore
    {
        locale_t p;
        ~Restore() { uselocale(p); }
    } restore{previous};
    return f();
}

std::string PrintV(const char* fmt, va_list args)
{
    return InCLocale([&] {
        va_list again;
        va_copy(again, args);
        char small[256];
        int n = vsnprintf(small, sizeof small, fmt, args);
        std::string out;
        if (n < 0) {
            va_end(again);
            return out;
        }
        if (size_t(n) < sizeof small) {
            out.assign(small, size_t(n));
        } else {
            out.resize(size_t(n) + 1);
            vsnprintf(out.data(), out.size(), fmt, again);
            out.resize(size_t(n));
        }
        va_end(again);
        return out;
    });
}

std::string Print(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string out = PrintV(fmt, args);
    va_end(args);
    return out;
}

template <class C>
C LowerAscii(C c)
{
    return c >= 'A' && c <= 'Z' ? C(c + ('a' - 'A')) : c;
}
template <class C>
C UpperAscii(C c)
{
    return c >= 'a' && c <= 'z' ? C(c - ('a' - 'A')) : c;
}
template <class S>
S Lowered(S s)
{
    for (auto& c : s)
        c = LowerAscii(c);
    return s;
}

template <class S>
int ReplaceIn(S& text, const S& from, const S& to)
{
    if (from.empty())
        return 0;
    int count = 0;
    size_t at = 0;
    while ((at = text.find(from, at)) != S::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
        count++;
    }
    return count;
}

int Position(size_t p)
{
    return p == std::string::npos ? -1 : int(p);
}

// A backward search's start (negative: from the end) and a forward one's.
size_t Start(int start)
{
    return start < 0 ? std::string::npos : size_t(start);
}
size_t Forward(int start)
{
    return start < 0 ? 0 : size_t(start);
}

template <class S>
S SpanOf(const S& text, const S& set, bool including)
{
    size_t n = including ? text.find_first_not_of(set) : text.find_first_of(set);
    return n == S::npos ? text : text.substr(0, n);
}

} // namespace

// ---- Buffers and conversion ----

void suDualString_c::releaseBuffer()
{
    if (BufferMode & kOwnedFlag)
        ::free(Buffer);
    Buffer = nullptr;
    BufferMode = kNoBuffer;
}

void suDualString_c::absorb()
{
    if (BufferMode == kNoBuffer)
        return;
    bool narrowBuffer = BufferMode == kAttachedNarrow || BufferMode == kOwnedNarrow;
    if (narrowBuffer) {
        std::string text = Buffer ? std::string(static_cast<const char*>(Buffer)) : std::string();
        releaseBuffer();
        setNarrow(std::move(text));
    } else {
        std::u16string text =
            Buffer ? std::u16string(static_cast<const char16_t*>(Buffer)) : std::u16string();
        releaseBuffer();
        setWide(std::move(text));
    }
}

void suDualString_c::setNarrow(std::string text)
{
    releaseBuffer();
    Narrow = std::move(text);
    Wide.clear();
    NarrowIsCurrent = true;
    m_otherFresh = Narrow.empty();
}

void suDualString_c::setWide(std::u16string text)
{
    releaseBuffer();
    Wide = std::move(text);
    Narrow.clear();
    NarrowIsCurrent = false;
    m_otherFresh = Wide.empty();
}

void suDualString_c::freshenWide()
{
    absorb();
    if (NarrowIsCurrent && !m_otherFresh) {
        Wide = suAnsiToWide(Narrow);
        m_otherFresh = true;
    }
}

void suDualString_c::freshenNarrow()
{
    absorb();
    if (!NarrowIsCurrent && !m_otherFresh) {
        Narrow = suWideToAnsi(Wide);
        m_otherFresh = true;
    }
}

std::string suDualString_c::narrowOf(const suDualString_c& other)
{
    return const_cast<suDualString_c&>(other).narrowString();
}

std::u16string suDualString_c::wideOf(const suDualString_c& other)
{
    return const_cast<suDualString_c&>(other).wideString();
}

// ---- Construction and assignment ----

suDualString_c::suDualString_c(const char* text, int length)
{
    assign(text, length);
}
suDualString_c::suDualString_c(const char16_t* text, int length)
{
    assign(text, length);
}
suDualString_c::suDualString_c(const char32_t* text, int length)
{
    assign(text, length);
}
suDualString_c::suDualString_c(const std::string& text, int length)
{
    assign(text, length);
}
suDualString_c::suDualString_c(const std::u16string& text, int length)
{
    assign(text, length);
}
suDualString_c::suDualString_c(char c)
{
    setNarrow(std::string(1, c));
}
suDualString_c::suDualString_c(char16_t c)
{
    setWide(std::u16string(1, c));
}
suDualString_c::suDualString_c(int v)
{
    setNarrow(Print("%d", v));
}
suDualString_c::suDualString_c(long v)
{
    setNarrow(Print("%ld", v));
}
suDualString_c::suDualString_c(float v)
{
    setNarrow(Print("%f", double(v)));
}
suDualString_c::suDualString_c(double v)
{
    setNarrow(Print("%lf", v));
}
suDualString_c::suDualString_c(const suDualString_c& other, int length)
{
    assign(other, length);
}
suDualString_c::suDualString_c(const suDualString_c& other)
{
    assign(other);
}
suDualString_c::suDualString_c(suDualString_c&& other) noexcept
    : Narrow(std::move(other.Narrow))
    , Wide(std::move(other.Wide))
    , NarrowIsCurrent(other.NarrowIsCurrent)
    , BufferMode(other.BufferMode)
    , Buffer(other.Buffer)
    , m_otherFresh(other.m_otherFresh)
{
    other.Buffer = nullptr;
    other.BufferMode = kNoBuffer;
    other.Narrow.clear();
    other.Wide.clear();
    other.NarrowIsCurrent = true;
    other.m_otherFresh = true;
}

suDualString_c::~suDualString_c()
{
    releaseBuffer();
}

suDualString_c& suDualString_c::operator=(const suDualString_c& other)
{
    if (&other != this)
        assign(other);
    return *this;
}

suDualString_c& suDualString_c::operator=(suDualString_c&& other) noexcept
{
    if (&other != this) {
        releaseBuffer();
        Narrow = std::move(other.Narrow);
        Wide = std::move(other.Wide);
        NarrowIsCurrent = other.NarrowIsCurrent;
        BufferMode = other.BufferMode;
        Buffer = other.Buffer;
        m_otherFresh = other.m_otherFresh;
        other.Buffer = nullptr;
        other.BufferMode = kNoBuffer;
        other.Narrow.clear();
        other.Wide.clear();
        other.NarrowIsCurrent = true;
        other.m_otherFresh = true;
    }
    return *this;
}

suDualString_c& suDualString_c::assign(const char* text, int length)
{
    setNarrow(Cut(text, length));
    return *this;
}

suDualString_c& suDualString_c::assign(const char16_t* text, int length)
{
    setWide(Cut(text, length));
    return *this;
}

suDualString_c& suDualString_c::assign(const char32_t* text, int length)
{
    std::u16string wide;
    if (text)
        for (int i = 0; length < 0 ? text[i] != 0 : i < length; i++)
            wide += char16_t(text[i] & 0xFFFF);
    setWide(std::move(wide));
    return *this;
}

suDualString_c& suDualString_c::assign(const std::string& text, int length)
{
    setNarrow(length < 0 || size_t(length) >= text.size() ? text : text.substr(0, size_t(length)));
    return *this;
}

suDualString_c& suDualString_c::assign(const std::u16string& text, int length)
{
    setWide(length < 0 || size_t(length) >= text.size() ? text : text.substr(0, size_t(length)));
    return *this;
}

suDualString_c& suDualString_c::assign(const suDualString_c& other, int length)
{
    auto& o = const_cast<suDualString_c&>(other);
    o.absorb();
    if (o.NarrowIsCurrent) {
        std::string text = o.Narrow;
        assign(text, length);
    } else {
        std::u16string text = o.Wide;
        assign(text, length);
    }
    return *this;
}

// ---- Reading and numbers ----

const char* suDualString_c::narrow()
{
    if (BufferMode == kAttachedNarrow)
        return Buffer ? static_cast<const char*>(Buffer) : "";
    return narrowString().c_str();
}

const char16_t* suDualString_c::wide()
{
    if (BufferMode == kAttachedWide)
        return Buffer ? static_cast<const char16_t*>(Buffer) : u"";
    return wideString().c_str();
}

const std::string& suDualString_c::narrowString()
{
    freshenNarrow();
    return Narrow;
}

const std::u16string& suDualString_c::wideString()
{
    freshenWide();
    return Wide;
}

int suDualString_c::length() const
{
    if (BufferMode != kNoBuffer) {
        if (!Buffer)
            return 0;
        bool narrowBuffer = BufferMode == kAttachedNarrow || BufferMode == kOwnedNarrow;
        return int(narrowBuffer ? strlen(static_cast<const char*>(Buffer))
                                : Length16(static_cast<const char16_t*>(Buffer)));
    }
    return int(NarrowIsCurrent ? Narrow.size() : Wide.size());
}

int16_t suDualString_c::at(int index)
{
    absorb();
    if (NarrowIsCurrent)
        return int16_t(static_cast<signed char>(Narrow.at(size_t(index))));
    return int16_t(Wide.at(size_t(index)));
}

bool suDualString_c::hasNonAscii()
{
    absorb();
    if (NarrowIsCurrent)
        return false;
    return std::any_of(Wide.begin(), Wide.end(), [](char16_t c) { return c > 127; });
}

int suDualString_c::toInt()
{
    long v = toLong();
    return int(std::clamp<long>(v, INT_MIN, INT_MAX));
}

long suDualString_c::toLong()
{
    const std::string& text = narrowString();
    char* end = nullptr;
    errno = 0;
    long v = strtol_l(text.c_str(), &end, 10, CLocale());
    return end == text.c_str() ? 0 : v;
}

double suDualString_c::toDouble()
{
    const std::string& text = narrowString();
    char* end = nullptr;
    double v = strtod_l(text.c_str(), &end, CLocale());
    return end == text.c_str() ? 0.0 : v;
}

char32_t* suDualString_c::copy32()
{
    const std::u16string& w = wideString();
    auto* out = static_cast<char32_t*>(malloc((w.size() + 1) * sizeof(char32_t)));
    if (!out)
        throw std::bad_alloc();
    for (size_t i = 0; i < w.size(); i++)
        out[i] = w[i];
    out[w.size()] = 0;
    return out;
}

// ---- Changing ----

suDualString_c& suDualString_c::operator+=(const suDualString_c& other)
{
    auto& o = const_cast<suDualString_c&>(other);
    o.absorb();
    absorb();
    if (o.length() == 0)
        return *this;
    if (length() == 0)
        return assign(other);
    if (NarrowIsCurrent && o.NarrowIsCurrent) {
        std::string text = Narrow + o.Narrow;
        setNarrow(std::move(text));
    } else {
        std::u16string text = wideString() + wideOf(other);
        setWide(std::move(text));
    }
    return *this;
}

suDualString_c operator+(const suDualString_c& a, const suDualString_c& b)
{
    suDualString_c out(a);
    out += b;
    return out;
}

void suDualString_c::clear()
{
    setNarrow({});
}

void suDualString_c::setAt(int index, char16_t code)
{
    absorb();
    if (index < 0 || index >= length())
        return;
    if (NarrowIsCurrent && code < 128) {
        Narrow[size_t(index)] = char(code);
    } else {
        makeWide();
        Wide[size_t(index)] = code;
    }
    touched();
}

void suDualString_c::toUpper()
{
    absorb();
    if (NarrowIsCurrent)
        for (char& c : Narrow)
            c = UpperAscii(c);
    else
        for (char16_t& c : Wide)
            c = UpperAscii(c);
    touched();
}

void suDualString_c::toLower()
{
    absorb();
    if (NarrowIsCurrent)
        Narrow = Lowered(Narrow);
    else
        Wide = Lowered(Wide);
    touched();
}

void suDualString_c::reverse()
{
    absorb();
    if (NarrowIsCurrent)
        std::reverse(Narrow.begin(), Narrow.end());
    else
        std::reverse(Wide.begin(), Wide.end());
    touched();
}

void suDualString_c::makeWide()
{
    freshenWide();
    if (NarrowIsCurrent) {
        NarrowIsCurrent = false;
        m_otherFresh = true; // the narrow form it came from is still valid
    }
}

int suDualString_c::replaceAll(const suDualString_c& from, const suDualString_c& to)
{
    auto& f = const_cast<suDualString_c&>(from);
    auto& t = const_cast<suDualString_c&>(to);
    absorb();
    f.absorb();
    t.absorb();
    int count;
    if (NarrowIsCurrent && f.NarrowIsCurrent && t.NarrowIsCurrent) {
        count = ReplaceIn(Narrow, f.Narrow, t.Narrow);
    } else {
        std::u16string fw = wideOf(from), tw = wideOf(to);
        makeWide();
        count = ReplaceIn(Wide, fw, tw);
    }
    if (count)
        touched();
    return count;
}

int suDualString_c::erase(int position, int count)
{
    absorb();
    int n = length();
    position = std::clamp(position, 0, n);
    bool keepTail = count >= 0 && int64_t(position) + count < n;
    if (NarrowIsCurrent)
        Narrow.erase(size_t(position), keepTail ? size_t(count) : std::string::npos);
    else
        Wide.erase(size_t(position), keepTail ? size_t(count) : std::u16string::npos);
    touched();
    return length();
}

int suDualString_c::insert(int position, const suDualString_c& value)
{
    absorb();
    position = std::clamp(position, 0, length());
    if (NarrowIsCurrent)
        Narrow.insert(size_t(position), narrowOf(value));
    else
        Wide.insert(size_t(position), wideOf(value));
    touched();
    return length();
}

void suDualString_c::trimLeft(const suDualString_c& set)
{
    absorb();
    if (NarrowIsCurrent) {
        size_t n = Narrow.find_first_not_of(narrowOf(set));
        Narrow.erase(0, n);
    } else {
        size_t n = Wide.find_first_not_of(wideOf(set));
        Wide.erase(0, n);
    }
    touched();
}

void suDualString_c::trimRight(const suDualString_c& set)
{
    absorb();
    if (NarrowIsCurrent) {
        size_t n = Narrow.find_last_not_of(narrowOf(set));
        Narrow.erase(n == std::string::npos ? 0 : n + 1);
    } else {
        size_t n = Wide.find_last_not_of(wideOf(set));
        Wide.erase(n == std::u16string::npos ? 0 : n + 1);
    }
    touched();
}

void suDualString_c::trim(const suDualString_c& set)
{
    trimRight(set);
    trimLeft(set);
}

// ---- Formatting ----

void suDualString_c::formatV(const char* fmt, va_list args)
{
    setNarrow(PrintV(fmt ? fmt : "", args));
}

void suDualString_c::format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    formatV(fmt, args);
    va_end(args);
}

void suDualString_c::format(const char16_t* fmt, ...)
{
    std::string narrowFormat = fmt ? suWideToAnsi(fmt) : std::string();
    va_list args;
    va_start(args, fmt);
    std::string text = PrintV(narrowFormat.c_str(), args);
    va_end(args);
    setWide(suAnsiToWide(text));
}

bool suDualString_c::loadString(unsigned, void*, bool)
{
    return false;
}

bool suDualString_c::formatResource(unsigned id, ...)
{
    return loadString(id);
}

// ---- Buffers ----

void suDualString_c::attachBuffer(void* text, bool narrow)
{
    if (!text) {
        clear();
        return;
    }
    releaseBuffer();
    Narrow.clear();
    Wide.clear();
    NarrowIsCurrent = narrow;
    m_otherFresh = false;
    BufferMode = narrow ? kAttachedNarrow : kAttachedWide;
    Buffer = text;
}

void suDualString_c::attachNarrow(const char* text)
{
    attachBuffer(const_cast<char*>(text), true);
}

void suDualString_c::attachWide(const char16_t* text)
{
    attachBuffer(const_cast<char16_t*>(text), false);
}

char* suDualString_c::narrowBuffer(int minimumLength)
{
    std::string text = narrowString();
    size_t room = std::max(text.size(), size_t(std::max(minimumLength, 0))) + 1;
    auto* out = static_cast<char*>(calloc(room, 1));
    if (!out)
        throw std::bad_alloc();
    memcpy(out, text.data(), text.size());
    setNarrow({});
    Buffer = out;
    BufferMode = kOwnedNarrow;
    m_otherFresh = false;
    return out;
}

char16_t* suDualString_c::wideBuffer(int minimumLength)
{
    std::u16string text = wideString();
    size_t room = std::max(text.size(), size_t(std::max(minimumLength, 0))) + 1;
    auto* out = static_cast<char16_t*>(calloc(room, sizeof(char16_t)));
    if (!out)
        throw std::bad_alloc();
    memcpy(out, text.data(), text.size() * sizeof(char16_t));
    setWide({});
    Buffer = out;
    BufferMode = kOwnedWide;
    m_otherFresh = false;
    return out;
}

void suDualString_c::takeOver(suDualString_c& other)
{
    if (&other == this)
        return;
    if (other.BufferMode != kAttachedNarrow && other.BufferMode != kAttachedWide) {
        assign(other);
        return;
    }
    releaseBuffer();
    Narrow.clear();
    Wide.clear();
    Buffer = other.Buffer;
    BufferMode = other.BufferMode;
    NarrowIsCurrent = other.NarrowIsCurrent;
    m_otherFresh = false;
    other.Buffer = nullptr;
    other.BufferMode = kNoBuffer;
    other.setNarrow({});
}

// ---- Searching and parts ----

template <class F>
int suDualString_c::searchCurrent(const suDualString_c& other, F search)
{
    absorb();
    return Position(NarrowIsCurrent ? search(Narrow, narrowOf(other)) : search(Wide, wideOf(other)));
}

int suDualString_c::find(const suDualString_c& what, int start)
{
    return searchCurrent(what, [&](const auto& text, const auto& w) { return text.find(w, Forward(start)); });
}

int suDualString_c::reverseFind(const suDualString_c& what, int start)
{
    return searchCurrent(what, [&](const auto& text, const auto& w) { return text.rfind(w, Start(start)); });
}

int suDualString_c::findFirstOf(const suDualString_c& set, int start)
{
    return searchCurrent(
        set, [&](const auto& text, const auto& w) { return text.find_first_of(w, Forward(start)); });
}

int suDualString_c::findLastOf(const suDualString_c& set, int start)
{
    return searchCurrent(set,
                         [&](const auto& text, const auto& w) { return text.find_last_of(w, Start(start)); });
}

int suDualString_c::findFirstNotOf(const suDualString_c& set, int start)
{
    return searchCurrent(
        set, [&](const auto& text, const auto& w) { return text.find_first_not_of(w, Forward(start)); });
}

int suDualString_c::findLastNotOf(const suDualString_c& set, int start)
{
    return searchCurrent(
        set, [&](const auto& text, const auto& w) { return text.find_last_not_of(w, Start(start)); });
}

int suDualString_c::findNoCase(const suDualString_c& what, int start)
{
    return searchCurrent(what, [&](const auto& text, const auto& w) {
        return Lowered(text).find(Lowered(w), Forward(start));
    });
}

int suDualString_c::reverseFindNoCase(const suDualString_c& what, int start)
{
    return searchCurrent(
        what, [&](const auto& text, const auto& w) { return Lowered(text).rfind(Lowered(w), Start(start)); });
}

suDualString_c suDualString_c::substring(int position, int count)
{
    absorb();
    suDualString_c out;
    bool inside = position >= 0 && position < length();
    size_t from = inside ? size_t(position) : 0;
    size_t n = !inside ? 0 : count < 0 ? std::string::npos : size_t(count);
    if (NarrowIsCurrent)
        out.setNarrow(Narrow.substr(from, n));
    else
        out.setWide(Wide.substr(from, n));
    return out;
}

suDualString_c suDualString_c::left(int count)
{
    return substring(0, std::max(count, 0));
}

suDualString_c suDualString_c::mid(int position)
{
    return substring(std::max(position, 0));
}

suDualString_c suDualString_c::right(int count)
{
    int n = length();
    count = std::clamp(count, 0, n);
    return substring(n - count);
}

suDualString_c suDualString_c::spanExcluding(const suDualString_c& set)
{
    absorb();
    return NarrowIsCurrent ? suDualString_c(SpanOf(Narrow, narrowOf(set), false))
                           : suDualString_c(SpanOf(Wide, wideOf(set), false));
}

suDualString_c suDualString_c::spanIncluding(const suDualString_c& set)
{
    absorb();
    return NarrowIsCurrent ? suDualString_c(SpanOf(Narrow, narrowOf(set), true))
                           : suDualString_c(SpanOf(Wide, wideOf(set), true));
}

void suDualString_c::pathMarks(char16_t separator, int* lastSeparator, int* lastDot)
{
    absorb();
    if (NarrowIsCurrent) {
        *lastSeparator = separator < 128 ? Position(Narrow.rfind(char(separator))) : -1;
        *lastDot = Position(Narrow.rfind('.'));
    } else {
        *lastSeparator = Position(Wide.rfind(separator));
        *lastDot = Position(Wide.rfind(u'.'));
    }
}

suDualString_c suDualString_c::folderPart(char16_t separator)
{
    int sep, dot;
    pathMarks(separator, &sep, &dot);
    return sep < 0 ? substring(length()) : left(sep + 1);
}

suDualString_c suDualString_c::namePart(char16_t separator)
{
    int sep, dot;
    pathMarks(separator, &sep, &dot);
    return mid(sep + 1);
}

// The extension is the text after the last "." when that "." lies beyond
// the first character of the name part; the title is the name part without
// ".extension" (so a name starting with "." is its own title).
suDualString_c suDualString_c::titlePart(char16_t separator)
{
    int sep, dot;
    pathMarks(separator, &sep, &dot);
    if (dot > sep + 1)
        return substring(sep + 1, dot - sep - 1);
    return mid(sep + 1);
}

suDualString_c suDualString_c::extensionPart(char16_t separator)
{
    int sep, dot;
    pathMarks(separator, &sep, &dot);
    if (dot > sep + 1)
        return mid(dot + 1);
    return substring(length());
}

void suDualString_c::dropExtension(char16_t separator)
{
    int sep, dot;
    pathMarks(separator, &sep, &dot);
    if (dot > sep + 1)
        erase(dot, -1);
}

// ---- Comparing ----

int suDualString_c::compare(const suDualString_c& other)
{
    auto& o = const_cast<suDualString_c&>(other);
    absorb();
    o.absorb();
    int r;
    if (NarrowIsCurrent && o.NarrowIsCurrent)
        r = Narrow.compare(o.Narrow);
    else
        r = wideString().compare(wideOf(other));
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int suDualString_c::compareNoCase(const suDualString_c& other)
{
    auto& o = const_cast<suDualString_c&>(other);
    absorb();
    o.absorb();
    int r;
    if (NarrowIsCurrent && o.NarrowIsCurrent)
        r = Lowered(Narrow).compare(Lowered(o.Narrow));
    else
        r = Lowered(wideString()).compare(Lowered(wideOf(other)));
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}
