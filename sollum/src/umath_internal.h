// umath_internal.h -- shared inside the value types, the value objects and
// the expression evaluator.
#pragma once

#include <stdint.h>

#include <type_traits>

#include <ztcom.h>

#include <sollum/mathint.h>
#include <sollum/mathvec.h>

#include <sollum/evaluate.h>
#include <sollum/exotype.h>

// --- Numbers to integers -----------------------------------------------------

// Every conversion of an unbounded double to an integer goes through
// UmathTruncate or UmathRound (sollum/mathint.h).

// --- Built-in type records (static, registered by the registry's start) -----

extern ExoType UmathTypeInteger, UmathTypeBoolean, UmathTypeAxis, UmathTypeMemory, UmathTypePixel;
extern ExoType UmathTypeFloat, UmathTypeDistance, UmathTypePercent, UmathTypeAngle, UmathTypeTime;
extern ExoType UmathTypeLight, UmathTypeFPixel, UmathTypeUVCoord, UmathTypeColor1;
extern ExoType UmathTypeString, UmathTypeFilePath;
extern ExoType UmathTypeFloat3, UmathTypeDistance3, UmathTypePercent3, UmathTypeAngle3, UmathTypeColor;
extern ExoType UmathTypeMatrix3, UmathTypeMatrix4;

// The shared "float" modify handler: every floating-point type passes it
// the operations it does not answer itself.
intptr_t UmathFloatModify(ExoType* type, void* value, int32_t op, void* arg);

// Calendar types ("datetime", "date", "timeofday"): registered when their
// records are provided (null until then).
extern ExoType* UmathTypeDateTimePtr;
extern ExoType* UmathTypeDatePtr;
extern ExoType* UmathTypeTimeOfDayPtr;

// --- GUIDs kept at start for the interface tests ----------------------------

struct UmathGuids
{
    const ZtGUID* service;
    const ZtGUID* value;
    const ZtGUID* step;
    const ZtGUID* stream;
    const ZtGUID* rawText;
    const ZtGUID* text;
    const ZtGUID* array;
    const ZtGUID* matrix;
    const ZtGUID* pointer;
    const ZtGUID* attributes;
};

extern UmathGuids g_umathGuids;

bool UmathSameGuid(const ZtGUID* a, const ZtGUID* b);

// --- Registry pieces ---------------------------------------------------------

// The whole-number suffix (".0" with a point as decimal separator).
const char* UmathWholeSuffix();
// The fixed-point number text (see EncodeDouble) into out, which holds
// room + 1 bytes; decimals are not clamped here. Answers 1 when the number
// came out as "0".
int UmathFixedText(double x, char* out, int room, int decimals, bool suffix);
// A type again by its code, from the by-code array only.
ExoType* UmathLookupCode(int32_t code);
// Registers a type under the next dynamic code (the definition path).
int32_t UmathDefine(ExoType* type);

// The global port "units" (its events tell of changed display systems) and
// the owner key that sends on it carry.
struct Port;
Port* UmathUnitsPort();
void* UmathUnitsKey();

// Lookup of names that begin with '@' (compound types of letters); set by
// the module that builds them.
typedef ExoType* (*UmathCompoundFn)(const char* name);
void UmathSetCompoundLookup(UmathCompoundFn fn);

// --- Value objects (their object types are set up by the registry's start) ---

// Numbers (int32_t or double) in and out of the raw storage of a value of
// the given kind (EXOKIND_*): integers and floats convert into each other,
// doubles to integers toward zero and held in range; a string reads through
// fromText and takes no number. Each answers false for a kind without that
// form.
template <class T>
T UmathFromDouble(double d)
{
    if constexpr (std::is_same_v<T, int32_t>)
        return UmathTruncate(d);
    else
        return d;
}

template <class T>
bool UmathRawGet(int32_t kind, const void* raw, T* out, T (*fromText)(const char* text))
{
    switch (kind) {
    case EXOKIND_INTEGER:
        *out = static_cast<T>(*static_cast<const int32_t*>(raw));
        return true;
    case EXOKIND_FLOAT:
        *out = UmathFromDouble<T>(*static_cast<const double*>(raw));
        return true;
    case EXOKIND_STRING:
        *out = fromText(static_cast<const char*>(raw));
        return true;
    default:
        return false;
    }
}

template <class T>
bool UmathRawSet(int32_t kind, void* raw, T value)
{
    switch (kind) {
    case EXOKIND_INTEGER:
        *static_cast<int32_t*>(raw) = UmathFromDouble<int32_t>(static_cast<double>(value));
        return true;
    case EXOKIND_FLOAT:
        *static_cast<double*>(raw) = static_cast<double>(value);
        return true;
    default:
        return false;
    }
}

void UmathValueSetup();
// The value object types of the vector, matrix and pointer values.
void UmathVectorObjectsSetup();
void UmathPointerObjectsSetup();
// The attribute-backed value objects ("attr.wrap", "dynattributes",
// "ordvaluearray").
void UmathAttribObjectsSetup();

// --- Display systems ---------------------------------------------------------
//
// The settings and text forms of the unit, time, light, colour and percent
// systems as the floating-point types see them (umath_float_systems.cpp).

// Decimal nice step of x: mantissas 1 and 10 plus 2 (mask bit 0), 2.5 (bit 1)
// and 5 (bit 2); mode 0 nearest (ties up), positive up, negative down.
double UmathNiceStep(double x, int mask, int mode);

int UmathPercentSystem();
// Distances.
const ExprTermSet* UmathDistanceTerms();
double UmathStandardUnitLength();
// Writes a non-negative distance in the active unit system within room.
void UmathEncodeUnits(char* buffer, double x, int room);
double UmathNiceUnitStep(double x, int mask, int mode);
// Times.
int UmathTimeSystem();
double UmathTimeFPS();
int UmathFrameSnap();
const ExprTermSet* UmathTimeTerms();
void UmathEncodeTime(char* buffer, double seconds, int room);
// Light.
int UmathLightSystem();
double UmathLightEfficacy();
const ExprTermSet* UmathLightTerms();
// Colour components.
int UmathColorSystem();
void UmathEncodeColor(char* buffer, double x, int room);
double UmathParseColor(const char* text, int system);

// --- Stream forms --------------------------------------------------------------
//
// The floating-point, vector, matrix and calendar types stream their doubles
// as 32-bit floats (narrowed on writing, widened on reading).

// Writes count doubles as floats to a block writer (IZtBlockWrite*); answers 0.
intptr_t UmathStreamWriteFloats(void* writer, const double* values, int count);
// Reads count floats from a block reader (IZtBlockRead*) into the doubles;
// answers 1, or 0 (storing nothing) when fewer could be read. count <= 16.
intptr_t UmathStreamReadFloats(void* reader, double* values, int count);

// --- Helpers of the handlers -------------------------------------------------

// Copies text into the caller's record, cut to its length; answers the
// buffer (0 for a null record or a length below 1).
intptr_t UmathPutText(ExoTextBuf* buf, const char* text);

inline intptr_t UmathPtr(const void* p)
{
    return reinterpret_cast<intptr_t>(p);
}
