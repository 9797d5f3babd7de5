// The value type registry: types by name and by code, dynamic codes, the
// letter table of compound names, the fixed-point number text, and the
// registry's start and stop.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <charconv>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/module.h>
#include <sollum/ord.h>
#include <sollum/port.h>
#include <sollum/xcom.h>

#include "umath_internal.h"

UmathGuids g_umathGuids;

ExoType* UmathTypeDateTimePtr;
ExoType* UmathTypeDatePtr;
ExoType* UmathTypeTimeOfDayPtr;

namespace {

ZtModuleCount s_exo;
OrdArray s_byName;
OrdArray s_byCode;
int32_t s_nextCode = EXO_FIRST_DYNAMIC_CODE;
ExoType* s_letters[256];
char s_wholeSuffix[8] = "0.0";
ExoExternalsFn s_externals;
UmathCompoundFn s_compound;
Port* s_units;  // the global port "units"
int s_unitsKey; // its owner key: sends carry its address

int CompareNameKey(const void* key, const void* element)
{
    return strcmp(static_cast<const char*>(key), static_cast<const ExoType*>(element)->name);
}

int CompareNames(const void* a, const void* b)
{
    return strcmp(static_cast<const ExoType*>(a)->name, static_cast<const ExoType*>(b)->name);
}

int CompareCodeKey(const void* key, const void* element)
{
    const int32_t k = *static_cast<const int32_t*>(key);
    const int32_t c = static_cast<const ExoType*>(element)->code;
    return k < c ? -1 : (k > c ? 1 : 0);
}

int CompareCodes(const void* a, const void* b)
{
    const int32_t x = static_cast<const ExoType*>(a)->code;
    const int32_t y = static_cast<const ExoType*>(b)->code;
    return x < y ? -1 : (x > y ? 1 : 0);
}

ExoType* FindName(const char* name)
{
    const int i = OrdSearch(&s_byName, name, CompareNameKey);
    return i >= 0 ? OrdAt<ExoType>(&s_byName, static_cast<uint32_t>(i)) : nullptr;
}

// Inserts into both arrays inside a frame.
void Register(ExoType* type)
{
    CkptInnerVoid([&] {
        OrdInsert(&s_byName, type, CompareNames);
        OrdInsert(&s_byCode, type, CompareCodes);
    });
}

void FreeArrays()
{
    OrdFree(&s_byName);
    OrdFree(&s_byCode);
}

void SetLetter(char letter, ExoType* type)
{
    s_letters[static_cast<unsigned char>(letter)] = type;
}

void RegisterBuiltins()
{
    struct Fixed
    {
        ExoType* type;
        char letter;
    };
    const Fixed first[] = {
        {&UmathTypeInteger, 'i'},  {&UmathTypeBoolean, 'b'}, {&UmathTypeAxis, 'x'},
        {&UmathTypeMemory, 'm'},   {&UmathTypePixel, 'X'},   {&UmathTypeFloat, 'f'},
        {&UmathTypeDistance, 'd'}, {&UmathTypePercent, 'p'}, {&UmathTypeAngle, 'a'},
        {&UmathTypeTime, 0},       {&UmathTypeLight, 0},     {&UmathTypeFPixel, 0},
        {&UmathTypeString, 's'},   {&UmathTypeFilePath, 0},  {&UmathTypeUVCoord, 'u'},
    };
    for (const Fixed& f : first) {
        Register(f.type);
        if (f.letter)
            SetLetter(f.letter, f.type);
    }
    for (ExoType* t :
         {&UmathTypeFloat3, &UmathTypeDistance3, &UmathTypePercent3, &UmathTypeAngle3, &UmathTypeColor})
        UmathDefine(t);
    Register(&UmathTypeColor1);
    UmathDefine(&UmathTypeMatrix3);
    UmathDefine(&UmathTypeMatrix4);
    const Fixed calendar[] = {
        {UmathTypeDateTimePtr, 'y'},
        {UmathTypeDatePtr, 'c'},
        {UmathTypeTimeOfDayPtr, 'h'},
    };
    for (const Fixed& f : calendar) {
        if (!f.type)
            continue;
        Register(f.type);
        SetLetter(f.letter, f.type);
    }
}

void LookupGuids()
{
    if (!GUIDSetAlias("valueservice", ZT_GUID_VALUESERVICE) || !GUIDSetAlias("value", ZT_GUID_VALUE)
        || !GUIDSetAlias("valuearray", ZT_GUID_VALUEARRAY)
        || !GUIDSetAlias("scriptquery", ZT_GUID_SCRIPTQUERY))
        CkptRecover(ZTe_STARTUP);
    g_umathGuids.service = GUIDLookup("valueservice");
    g_umathGuids.value = GUIDLookup("value");
    g_umathGuids.array = GUIDLookup("valuearray");
    g_umathGuids.step = GUIDLookup(ZT_GUID_VALUESTEP);
    g_umathGuids.stream = GUIDLookup(ZT_GUID_VALUESTREAM);
    g_umathGuids.rawText = GUIDLookup(ZT_GUID_VALUERAWTEXT);
    g_umathGuids.text = GUIDLookup(ZT_GUID_VALUETEXT);
    g_umathGuids.matrix = GUIDLookup(ZT_GUID_MATRIX);
    g_umathGuids.pointer = GUIDLookup(ZT_GUID_VALUEPOINTER);
    g_umathGuids.attributes = GUIDLookup(ZT_GUID_ATTRIBUTES);
}

void ShutdownTypes()
{
    // Every type hears of the stop once, in code order. A handler may free
    // its own record, so the array is copied first.
    const uint32_t n = s_byCode.count;
    for (uint32_t i = 0; i < n && i < s_byCode.count; ++i) {
        ExoType* type = OrdAt<ExoType>(&s_byCode, i);
        if (type->modify) {
            CkptGuard(0, [&] {
                type->modify(type, nullptr, EXOOP_SHUTDOWN, nullptr);
                return 0;
            });
        }
    }
}

void DestroyUnitsPort()
{
    if (s_units)
        PortDestroy(s_units);
    s_units = nullptr;
}

void Teardown()
{
    FreeArrays();
    memset(s_letters, 0, sizeof(s_letters));
    s_nextCode = EXO_FIRST_DYNAMIC_CODE;
    g_umathGuids = UmathGuids{};
}

} // namespace

// --- Internal ---------------------------------------------------------------

const char* UmathWholeSuffix()
{
    return s_wholeSuffix + 1;
}

bool UmathSameGuid(const ZtGUID* a, const ZtGUID* b)
{
    return a && b && (a == b || memcmp(a, b, sizeof(ZtGUID)) == 0);
}

ExoType* UmathLookupCode(int32_t code)
{
    const int i = OrdSearch(&s_byCode, &code, CompareCodeKey);
    return i >= 0 ? OrdAt<ExoType>(&s_byCode, static_cast<uint32_t>(i)) : nullptr;
}

int32_t UmathDefine(ExoType* type)
{
    type->code = s_nextCode++;
    return CkptInner<int32_t>(0, [&] {
        Register(type);
        return type->code;
    });
}

Port* UmathUnitsPort()
{
    return s_units;
}

void* UmathUnitsKey()
{
    return &s_unitsKey;
}

void UmathSetCompoundLookup(UmathCompoundFn fn)
{
    s_compound = fn;
}

intptr_t UmathPutText(ExoTextBuf* buf, const char* text)
{
    if (!buf || !buf->buffer || buf->length < 1)
        return 0;
    const size_t room = static_cast<size_t>(buf->length) - 1;
    size_t n = strlen(text);
    if (n > room)
        n = room;
    memmove(buf->buffer, text, n);
    buf->buffer[n] = 0;
    return UmathPtr(buf->buffer);
}

int UmathFixedText(double x, char* out, int room, int decimals, bool suffix)
{
    if (room < 0)
        room = 0;
    char text[400];
    if (!(fabs(x) <= 1e20)) { // also infinities and NaN
        // The C locale's "%g", whatever the process locale.
        const auto r = std::to_chars(text, text + sizeof(text) - 1, x, std::chars_format::general, 6);
        *(r.ec == std::errc() ? r.ptr : text) = 0;
    } else {
        static const double kNudge[] = {0.05, 0.005, 5e-4, 5e-5, 5e-6, 5e-7, 5e-8, 5e-9, 5e-10};
        const double nudge = decimals >= 0 && decimals <= 8 ? kNudge[decimals] : 0.05 * pow(10.0, -decimals);
        const double y = x < 0 ? x - nudge : x + nudge;
        // The C locale's "%.*f", exactly rounded, without the printf machinery.
        const auto r = std::to_chars(text, text + sizeof(text) - 1, y, std::chars_format::fixed,
                                     decimals < 0 ? 0 : decimals);
        *(r.ec == std::errc() ? r.ptr : text) = 0;
        if (strchr(text, '.') || strchr(text, ',')) {
            size_t n = strlen(text);
            while (n > 0 && text[n - 1] == '0')
                text[--n] = 0;
            if (n > 0 && (text[n - 1] == '.' || text[n - 1] == ','))
                text[--n] = 0;
        }
    }
    size_t len = strlen(text);
    if (len > static_cast<size_t>(room)) {
        memset(out, '*', static_cast<size_t>(room));
        out[room] = 0;
        return 0;
    }
    if (strcmp(text, "-0") == 0) {
        text[0] = '0';
        text[1] = 0;
        len = 1;
    }
    const int zero = strcmp(text, "0") == 0;
    if (suffix && !strchr(text, '.') && !strchr(text, ',') && !strchr(text, 'e') && !strchr(text, 'n')
        && static_cast<size_t>(room) - len > 1) {
        const char* s = UmathWholeSuffix();
        const size_t add = strlen(s);
        if (len + add <= static_cast<size_t>(room)) {
            memcpy(text + len, s, add + 1);
            len += add;
        }
    }
    memcpy(out, text, len + 1);
    return zero;
}

// --- Exported ---------------------------------------------------------------

int EncodeDouble(double x, char* buffer, int room, int decimals, int suffix)
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 8)
        decimals = 8;
    return UmathFixedText(x, buffer, room, decimals, suffix != 0);
}

void* ExoDefaultAlloc(ExoType* type)
{
    return CkptInner<void*>(nullptr, [&] { return StdAlloc(type->size); });
}

void ExoDefaultFree(ExoType* type, void* value)
{
    if (value)
        FreeHeap(value, type->size);
}

void* ExoAlloc(ExoType* type)
{
    return type->alloc ? type->alloc(type) : ExoDefaultAlloc(type);
}

void ExoFree(ExoType* type, void* value)
{
    if (type->free)
        type->free(type, value);
    else
        ExoDefaultFree(type, value);
}

int32_t ExoTypeDefine(ExoType* type)
{
    if (!type)
        return 0;
    if (type->name && FindName(type->name)) {
        DBfail("sollum/umath", __LINE__, "exo-type already defined:", type->name);
        return 0;
    }
    if (!type->name) {
        DBfail("sollum/umath", __LINE__, "exo-type already defined:", "");
        return 0;
    }
    return UmathDefine(type);
}

ExoType* ExoTypeLookup(int32_t code, const char* name)
{
    if (code != 0)
        if (ExoType* found = UmathLookupCode(code))
            return found;
    if (!name)
        return nullptr;
    if (ExoType* found = FindName(name))
        return found;
    if (name[0] == '@' && s_compound)
        return s_compound(name);
    if (name[0] == '+' && s_externals)
        return s_externals(name);
    if (name[0] != '@')
        DBLprintf(1, "exotype %s not found\n", name);
    return nullptr;
}

ExoType* ExoTypeByLetter(int letter)
{
    return s_letters[static_cast<unsigned char>(letter)];
}

void ExoSetExternals(ExoExternalsFn fn)
{
    s_externals = fn;
}

int ExoTypeStartup(void)
{
    const int ok = ZtModuleStart(s_exo, [] {
        snprintf(s_wholeSuffix, sizeof(s_wholeSuffix), "%3.1f", 0.0);
        ZtModuleRequire(XCOMStartup, XCOMShutdown);
        ZtModuleRequire(PortsStartup, PortsShutdown);
        OrdInit(&s_byName);
        OrdInit(&s_byCode);
        CkptArm0(0, Teardown);
        LookupGuids();
        RegisterBuiltins();
        UmathValueSetup();
        s_units = GlobalPortAcquire("units", nullptr, &s_unitsKey, nullptr);
        CkptArm0(0, DestroyUnitsPort);
    });
    if (!ok)
        CkptRecover(CkptLatchCode());
    return ok;
}

void ExoTypeShutdown(void)
{
    ZtModuleStop(s_exo, [] {
        ShutdownTypes();
        Teardown();
        DestroyUnitsPort();
        PortsShutdown();
        XCOMShutdown();
    });
}
