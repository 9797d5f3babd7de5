// umath_texthint.cpp -- text hints: integers as choice words, flag letters,
// limits and formats.
#include <sollum/math.h>
#include <sollum/scan.h>
#include <sollum/texthint.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

namespace {

const TextHint kBoolean[] = {{0, "no"}, {1, "yes"}, {0, nullptr}};

inline bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool IsChoice(const TextHint* e)
{
    return IsLetter(e->name[0]);
}

inline bool IsFlag(const TextHint* e)
{
    return e->name[0] == '+';
}

inline bool NameIs(const TextHint* e, const char* name)
{
    return CIstrcmp(e->name, name, 1) == 0;
}

bool IsChoiceList(const TextHint* table)
{
    if (!table)
        return false;
    bool anyChoice = false;
    for (const TextHint* e = table; e->name; ++e) {
        if (IsChoice(e))
            anyChoice = true;
        else if (e->name[0] != '=')
            return false;
    }
    return anyChoice;
}

int32_t Default(const TextHint* table)
{
    if (!table)
        return 0;
    const TextHint* e = table;
    while (e->name)
        ++e;
    return e->value;
}

bool HasChoiceOf(const TextHint* table, int32_t value)
{
    for (const TextHint* e = table; e->name; ++e)
        if (IsChoice(e) && e->value == value)
            return true;
    return false;
}

int32_t Clamp(int32_t value, const TextHint* table)
{
    if (!table)
        return value;
    for (const TextHint* e = table; e->name; ++e) {
        if (e->name[0] != '&')
            continue;
        if (NameIs(e, "&max") && value > e->value)
            value = e->value;
        else if (NameIs(e, "&min") && value < e->value)
            value = e->value;
    }
    return value;
}

inline double Scaled(const TextHint* e)
{
    return e->value / 10000.0;
}

// The first bound of the given names, in table order.
const TextHint* FirstOf(const TextHint* table, const char* a, const char* b, const char* c)
{
    if (!table)
        return nullptr;
    for (const TextHint* e = table; e->name; ++e)
        if (NameIs(e, a) || (b && NameIs(e, b)) || (c && NameIs(e, c)))
            return e;
    return nullptr;
}

int HasBound(const TextHint* table, const char* degrees, const char* plain, const char* scaled,
             int32_t* integer, double* number)
{
    const TextHint* e = FirstOf(table, degrees, plain, scaled);
    if (!e)
        return 0;
    if (e->name[0] == '&') {
        if (integer)
            *integer = e->value;
        if (number)
            *number = e->value;
    } else {
        const double d = Scaled(e);
        if (integer)
            *integer = static_cast<int32_t>(lround(d));
        if (number)
            *number = d;
    }
    return 1;
}

int HasDegrees(const TextHint* table, const char* name, double* number)
{
    const TextHint* e = FirstOf(table, name, nullptr, nullptr);
    if (!e)
        return 0;
    if (number)
        *number = Scaled(e);
    return 1;
}

const TextHint* FirstFormat(const TextHint* table)
{
    if (!table)
        return nullptr;
    for (const TextHint* e = table; e->name; ++e)
        if (e->name[0] == '@')
            return e;
    return nullptr;
}

// Appends to a text buffer of TEXTHINT_BUFSIZE bytes, cutting what does not fit.
struct Writer
{
    char* out;
    size_t used = 0;

    void Add(const char* text, size_t n)
    {
        const size_t room = TEXTHINT_BUFSIZE - 1 - used;
        if (n > room)
            n = room;
        memcpy(out + used, text, n);
        used += n;
        out[used] = 0;
    }
    void Add(const char* text) { Add(text, strlen(text)); }
    void Add(char c) { Add(&c, 1); }
};

} // namespace

extern "C" {

const char* TextHintEncode2(int32_t value, const TextHint* table, char* buffer, ZTresult* status)
{
    ZTresult result = ZTe_OK;
    char* out = buffer ? buffer : static_cast<char*>(RollBuf(TEXTHINT_BUFSIZE));
    if (!out) {
        if (status)
            *status = ZTe_OUTOFMEMORY;
        return "";
    }
    Writer w{out};
    out[0] = 0;

    const int32_t clamped = Clamp(value, table);
    int32_t flagBits = 0;
    if (table)
        for (const TextHint* e = table; e->name; ++e)
            if (IsFlag(e))
                flagBits |= e->value;
    const int32_t base = clamped & ~flagBits;

    if (IsChoiceList(table)) {
        for (const TextHint* e = table; e->name; ++e) {
            if (IsChoice(e) && e->value == base) {
                w.Add(e->name);
                break;
            }
        }
    } else {
        result = ZTe_HINT_NOTCHOICELIST;
    }

    if (table) {
        bool plus = false;
        for (const TextHint* e = table; e->name; ++e) {
            if (!IsFlag(e) || !e->name[1] || !(e->value & clamped))
                continue;
            if (!plus)
                w.Add('+');
            plus = true;
            w.Add(e->name[1]);
        }
    }

    if (w.used == 0) {
        char number[16];
        snprintf(number, sizeof number, "%d", static_cast<int>(clamped));
        w.Add(number);
        if (result != ZTe_HINT_NOTCHOICELIST)
            result = ZTe_HINT_NOCHOICE;
    }
    if (status)
        *status = result;
    return out;
}

const char* TextHintEncode(int32_t value, const TextHint* table, char* buffer)
{
    return TextHintEncode2(value, table, buffer, nullptr);
}

int32_t TextHintDecode2(const char* text, const TextHint* table, ZTresult* status)
{
    ZTresult result = ZTe_OK;
    const bool choiceList = IsChoiceList(table);
    auto finish = [&](int32_t value) {
        if (status)
            *status = result;
        return value;
    };
    if (!text)
        return finish(Default(table));

    int32_t number;
    if (PullInteger(text, &number)) {
        const int32_t clamped = Clamp(number, table);
        if (!choiceList)
            result = ZTe_HINT_NOTCHOICELIST;
        else if (!HasChoiceOf(table, clamped))
            result = ZTe_HINT_NOCHOICE;
        return finish(clamped);
    }
    if (!table)
        return finish(0);

    const char* plus = strchr(text, '+');
    const size_t wordLength = plus ? static_cast<size_t>(plus - text) : strlen(text);

    bool matched = false;
    int32_t value = 0;
    if (choiceList) {
        for (const TextHint* e = table; e->name; ++e) {
            if (!IsChoice(e) || strlen(e->name) != wordLength)
                continue;
            bool same = true;
            for (size_t i = 0; same && i < wordLength; ++i)
                same = UpperCase(e->name[i]) == UpperCase(text[i]);
            if (same) {
                value = e->value; // the last match wins
                matched = true;
            }
        }
    } else {
        result = ZTe_HINT_NOTCHOICELIST;
    }

    if (plus) {
        for (const char* p = plus + 1; *p; ++p) {
            for (const TextHint* e = table; e->name; ++e) {
                if (IsFlag(e) && e->name[1] == *p) {
                    value |= e->value;
                    matched = true;
                }
            }
        }
    }

    if (!matched)
        return finish(Default(table));
    return finish(Clamp(value, table));
}

int32_t TextHintDecode(const char* text, const TextHint* table)
{
    return TextHintDecode2(text, table, nullptr);
}

const char* TextHintFind(int32_t value, const TextHint* table)
{
    if (!table)
        return nullptr;
    for (const TextHint* e = table; e->name; ++e)
        if (e->value == value)
            return e->name;
    return nullptr;
}

const TextHint* TextHintBoolean(void)
{
    return kBoolean;
}

int32_t TextHintLimit(int32_t value, const TextHint* table)
{
    return Clamp(value, table);
}

double TextHintFloatLimit(double x, const TextHint* table)
{
    if (!table)
        return x;
    for (const TextHint* e = table; e->name; ++e) {
        if (NameIs(e, "%maxDegrees") || NameIs(e, "%max"))
            x = fmin(x, Scaled(e));
        else if (NameIs(e, "%minDegrees") || NameIs(e, "%min"))
            x = fmax(x, Scaled(e));
        else if (NameIs(e, "&max"))
            x = fmin(x, e->value);
        else if (NameIs(e, "&min"))
            x = fmax(x, e->value);
    }
    return x;
}

int TextHintHasMin(const TextHint* table, int32_t* integer, double* number)
{
    return HasBound(table, "%minDegrees", "&min", "%min", integer, number);
}

int TextHintHasMax(const TextHint* table, int32_t* integer, double* number)
{
    return HasBound(table, "%maxDegrees", "&max", "%max", integer, number);
}

int TextHintHasMinDegrees(const TextHint* table, double* number)
{
    return HasDegrees(table, "%minDegrees", number);
}

int TextHintHasMaxDegrees(const TextHint* table, double* number)
{
    return HasDegrees(table, "%maxDegrees", number);
}

int TextHintChoiceCount(const TextHint* table)
{
    if (!IsChoiceList(table))
        return 0;
    int n = 0;
    for (const TextHint* e = table; e->name; ++e)
        n += IsChoice(e);
    return n;
}

const TextHint* TextHintChoiceByIndex(const TextHint* table, int index)
{
    if (!table || index < 0)
        return nullptr;
    for (const TextHint* e = table; e->name; ++e)
        if (IsChoice(e) && index-- == 0)
            return e;
    return nullptr;
}

const char* TextHintChoiceType(const TextHint* table)
{
    if (!table)
        return nullptr;
    for (const TextHint* e = table; e->name; ++e)
        if (e->name[0] == '=')
            return e->name + 1;
    return nullptr;
}

const char* TextHintFormatType(const TextHint* table)
{
    const TextHint* e = FirstFormat(table);
    if (!e)
        return nullptr;
    return e->name + (e->name[1] == '>' ? 2 : 1);
}

int TextHintFormatWriteOnly(const TextHint* table)
{
    const TextHint* e = FirstFormat(table);
    return e && e->name[1] == '>';
}

} // extern "C"
