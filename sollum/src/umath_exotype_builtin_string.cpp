// The value types whose storage is more than one number: the texts "string"
// and "filepath", the vectors "float3", "distance3", "percent3", "angle3"
// and "color", the matrices "matrix3" and "matrix4", and the vector and
// matrix objects that expose them (IZtValueArray, IZtMatrix).
//
// Sections: texts; vectors; IZtValueArray on "vector.ro" and "vector.rw";
// matrices; IZtMatrix.
#include <stdio.h>
#include <math.h>
#include <string.h>

#include <charconv>

#include <utility>

#include <sollum/block.h>
#include <sollum/ckpt.h>
#include <sollum/exotype.h>
#include <sollum/heap.h>
#include <sollum/mathmatrix.h>
#include <sollum/mathvec.h>
#include <sollum/scan.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

#include "umath_internal.h"

namespace {

// --- Texts --------------------------------------------------------------------

constexpr int32_t kTextStart = 256;

void* TextAlloc(ExoType*)
{
    return CkptInner<void*>(nullptr, [] {
        auto* text = static_cast<ExoText*>(StdAlloc(sizeof(ExoText)));
        CkptArm2PS(0, StdFreeArm, text, sizeof(ExoText));
        text->buffer = static_cast<char*>(StdAlloc(kTextStart));
        text->capacity = kTextStart;
        return static_cast<void*>(text);
    });
}

void TextFree(ExoType*, void* value)
{
    auto* text = static_cast<ExoText*>(value);
    if (!text)
        return;
    if (text->buffer)
        FreeHeap(text->buffer, static_cast<size_t>(text->capacity));
    FreeHeap(text, sizeof(ExoText));
}

// Sets the text. A longer text gets a new buffer, allocated before the old
// one is released, so that a failed allocation leaves the value as it was.
void TextSet(ExoText* text, const char* source)
{
    if (!source) {
        text->buffer[0] = 0;
        return;
    }
    const size_t n = strlen(source);
    if (n < static_cast<size_t>(text->capacity)) {
        memmove(text->buffer, source, n + 1);
        return;
    }
    if (n + 1 > static_cast<size_t>(INT32_MAX))
        CkptRecover(ZTe_OUTOFMEMORY);
    CkptInnerVoid([&] {
        auto* grown = static_cast<char*>(StdAlloc(n + 1));
        memcpy(grown, source, n + 1);
        FreeHeap(text->buffer, static_cast<size_t>(text->capacity));
        text->buffer = grown;
        text->capacity = static_cast<int32_t>(n + 1);
    });
}

// The longest text a stream read takes whole; a longer one is cut to it
// (or to the value's own buffer when that is larger).
constexpr int32_t kStreamTextMax = 65536;

// Reads a block-format string into the value. The text is read whole and
// the buffer grows to hold it, so a text longer than the value's present
// buffer is not cut. Answers 1, or 0 (value unchanged) when no string is
// there.
intptr_t TextReadStream(ExoText* text, IZtBlockRead* reader)
{
    if (text->capacity >= kStreamTextMax)
        return BlkReadString(reader, text->buffer, text->capacity, 0) > 0 ? 1 : 0;
    return CkptInner<intptr_t>(0, [&]() -> intptr_t {
        auto* scratch = static_cast<char*>(StdAlloc(kStreamTextMax));
        CkptArm2PS(1, StdFreeArm, scratch, kStreamTextMax);
        if (BlkReadString(reader, scratch, kStreamTextMax, 0) <= 0)
            return 0;
        TextSet(text, scratch);
        return 1;
    });
}

intptr_t TextQuery(ExoType*, void* value, int32_t op, void* arg)
{
    auto* text = static_cast<ExoText*>(value);
    switch (op) {
    case EXOOP_TEXT:
    case EXOOP_RAWTEXT:
        return UmathPutText(static_cast<ExoTextBuf*>(arg), text->buffer);
    case EXOOP_KIND:
        return EXOKIND_STRING;
    case EXOOP_RAW:
        return UmathPtr(text->buffer);
    case EXOOP_STREAM:
        BlkWriteString(static_cast<IZtBlockWrite*>(arg), text->buffer);
        return 0;
    default:
        return 0;
    }
}

intptr_t TextModify(ExoType*, void* value, int32_t op, void* arg)
{
    auto* text = static_cast<ExoText*>(value);
    switch (op) {
    case EXOOP_TEXT:
    case EXOOP_RAWTEXT:
    case EXOOP_RAW:
        TextSet(text, static_cast<const char*>(arg));
        return 1;
    case EXOOP_COPY:
        TextSet(text, arg ? static_cast<ExoText*>(arg)->buffer : nullptr);
        return 1;
    case EXOOP_COMPARE: {
        const int c = strcmp(text->buffer, static_cast<ExoText*>(arg)->buffer); // unsigned bytes
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case EXOOP_CLEAR:
        text->buffer[0] = 0;
        return 1;
    case EXOOP_STREAM:
        return TextReadStream(text, static_cast<IZtBlockRead*>(arg));
    default:
        return -1;
    }
}

// --- Vectors ------------------------------------------------------------------

constexpr size_t kVectorBytes = 3 * sizeof(double);

void* VectorAlloc(ExoType*)
{
    return CkptInner<void*>(nullptr, [] { return StdAlloc(kVectorBytes); });
}

void VectorFree(ExoType*, void* value)
{
    if (value)
        FreeHeap(value, kVectorBytes);
}

inline double* V(void* value)
{
    return static_cast<double*>(value);
}

bool IsColor(const ExoType* type)
{
    return type == &UmathTypeColor;
}

// The component index of a component code for the type, or -1.
int Component(const ExoType* type, int32_t op)
{
    const uint32_t code = static_cast<uint32_t>(op);
    if (IsColor(type)) {
        if (code == EXOOP_COMP_RED)
            return 0;
        if (code == EXOOP_COMP_GREEN)
            return 1;
        if (code == EXOOP_COMP_BLUE)
            return 2;
        return -1;
    }
    if (code == EXOOP_COMP_X)
        return 0;
    if (code == EXOOP_COMP_Y)
        return 1;
    if (code == EXOOP_COMP_Z)
        return 2;
    return -1;
}

// A component of a raw text that its fixed form cannot hold in the 20
// characters of a component: the shortest form that reads back as the
// value, or the most digits that fit.
void ExponentText(double x, char* out)
{
    auto r = std::to_chars(out, out + 20, x);
    for (int digits = 15; r.ec != std::errc() && digits > 0; --digits)
        r = std::to_chars(out, out + 20, x, std::chars_format::general, digits);
    *(r.ec == std::errc() ? r.ptr : out) = 0;
}

intptr_t VectorText(void* value, ExoTextBuf* buf, bool raw)
{
    if (!buf || !buf->buffer || buf->length < 1)
        return 0;
    char parts[3][24];
    for (int i = 0; i < 3; ++i) {
        UmathFixedText(V(value)[i], parts[i], 20, 4, true);
        // Raw text is what files store: it reads back as the value. Display
        // text may show that the number does not fit.
        if (raw && (parts[i][0] == '*' || !(fabs(V(value)[i]) <= 1e20)))
            ExponentText(V(value)[i], parts[i]);
    }
    char text[80];
    const int n = snprintf(text, sizeof(text), "%s %s %s", parts[0], parts[1], parts[2]);
    if (n + 1 > buf->length)
        return 0;
    memcpy(buf->buffer, text, static_cast<size_t>(n) + 1);
    return UmathPtr(buf->buffer);
}

// Records of the vector objects.
struct VectorObject
{
    const char* element;
    double* values;
    int32_t count;
};

void* MakeVectorObject(ExoType* type, void* value, int flags)
{
    if (!type->size)
        return nullptr;
    return CkptInner<void*>(nullptr, [&] {
        auto* record = static_cast<VectorObject*>(StdAlloc(sizeof(VectorObject)));
        CkptArm2PS(0, StdFreeArm, record, sizeof(VectorObject));
        record->element = reinterpret_cast<const char*>(type->size);
        record->values = V(value);
        return XObjectAllocate((flags & EXOWRAP_WRITABLE) ? "vector.rw" : "vector.ro", record,
                               g_umathGuids.array);
    });
}

intptr_t VectorQuery(ExoType* type, void* value, int32_t op, void* arg)
{
    switch (op) {
    case EXOOP_TEXT:
    case EXOOP_RAWTEXT:
        return VectorText(value, static_cast<ExoTextBuf*>(arg), op == EXOOP_RAWTEXT);
    case EXOOP_RAW:
        return UmathPtr(value);
    case EXOOP_HASIFACE:
        return UmathSameGuid(static_cast<const ZtGUID*>(arg), g_umathGuids.array) ? 1 : 0;
    case EXOOP_SUBOBJECT:
        return UmathPtr(MakeVectorObject(type, value, arg ? *static_cast<int*>(arg) : 0));
    case EXOOP_STREAM:
        return UmathStreamWriteFloats(arg, V(value), 3);
    default: {
        const int c = Component(type, op);
        return c >= 0 ? UmathPtr(&V(value)[c]) : 0;
    }
    }
}

intptr_t VectorModify(ExoType* type, void* value, int32_t op, void* arg)
{
    double* v = V(value);
    switch (op) {
    case EXOOP_TEXT:
    case EXOOP_RAWTEXT: {
        const char* p = static_cast<const char*>(arg);
        for (int i = 0; i < 3; ++i) {
            double d = 0.0;
            p = PullDouble(p, &d);
            if (!p)
                return 0;
            v[i] = d;
        }
        return 1;
    }
    case EXOOP_COMPARE: {
        const double* o = V(arg);
        for (int i = 0; i < 3; ++i)
            if (const int c = DCompare(o[i], v[i]))
                return c;
        return 0;
    }
    case EXOOP_ADD:
        for (int i = 0; i < 3; ++i)
            v[i] += V(arg)[i];
        return 1;
    case EXOOP_MULTIPLY:
    case EXOOP_SCALE:
        for (int i = 0; i < 3; ++i)
            v[i] *= V(arg)[i];
        return 1;
    case EXOOP_CLEAR:
        v[0] = v[1] = v[2] = 0.0;
        return 1;
    case EXOOP_COPY:
    case EXOOP_RAW:
        memmove(v, arg, kVectorBytes);
        return 1;
    case EXOOP_STREAM:
        return UmathStreamReadFloats(arg, v, 3);
    default: {
        const int c = Component(type, op);
        if (c < 0)
            return -1;
        v[c] = *static_cast<const double*>(arg);
        return 1;
    }
    }
}

// --- IZtValueArray on "vector.ro" and "vector.rw" ----------------------------

inline VectorObject* VectorOf(void* self)
{
    return static_cast<VectorObject*>(XObjectPtr(self));
}

ZTresult Array_Type(void*, int32_t* kind) noexcept
{
    if (kind)
        *kind = EXOKIND_FLOAT;
    return ZTe_OK;
}

ZTresult Array_TypeName(void* self, const char** name) noexcept
{
    if (name)
        *name = VectorOf(self)->element;
    return ZTe_OK;
}

int32_t Array_Count(void*) noexcept
{
    return 3;
}

ZTresult Array_NotImpl(void*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Array_AddEmptyNotImpl(void*, void** out) noexcept
{
    if (out)
        *out = nullptr;
    return ZTe_NOTIMPL;
}

ZTresult Array_AddValueNotImpl(void*, void*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Array_AddIntNotImpl(void*, int32_t) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Array_AddStringNotImpl(void*, const char*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Array_GetValueNotImpl(void*, uint32_t, void** out) noexcept
{
    if (out)
        *out = nullptr;
    return ZTe_NOTIMPL;
}

ZTresult Array_GetIntNotImpl(void*, uint32_t, int32_t*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Array_FirstUniqueNotImpl(void*, int32_t*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Array_AddFloatRO(void*, double) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Array_AddFloat(void* self, double value) noexcept
{
    VectorObject* o = VectorOf(self);
    if (o->count >= 3)
        return ZTe_OUTOFBOUNDS;
    o->values[o->count++] = value;
    return ZTe_OK;
}

ZTresult Array_GetFloat(void* self, uint32_t index, double* out) noexcept
{
    if (index >= 3)
        return ZTe_OUTOFBOUNDS;
    if (out)
        *out = VectorOf(self)->values[index];
    return ZTe_OK;
}

ZTresult Array_GetTextNotImpl(void*, uint32_t, char*, int32_t) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Array_Reset(void* self) noexcept
{
    VectorObject* o = VectorOf(self);
    o->values[0] = o->values[1] = o->values[2] = 0.0;
    o->count = 0;
    return ZTe_OK;
}

IZtValueArrayTable s_vectorRO;
IZtValueArrayTable s_vectorRW;

void FillArrayTable(IZtValueArrayTable* t, bool writable)
{
    t->Type = Array_Type;
    t->TypeName = Array_TypeName;
    t->Count = Array_Count;
    t->AddEmpty = Array_AddEmptyNotImpl;
    t->AddValue = Array_AddValueNotImpl;
    t->AddInt = Array_AddIntNotImpl;
    t->AddFloat = writable ? Array_AddFloat : Array_AddFloatRO;
    t->AddString = Array_AddStringNotImpl;
    t->GetValue = Array_GetValueNotImpl;
    t->GetInt = Array_GetIntNotImpl;
    t->GetFloat = Array_GetFloat;
    t->GetText = Array_GetTextNotImpl;
    t->FirstUnique = Array_FirstUniqueNotImpl;
    t->Reset = writable ? Array_Reset : Array_NotImpl;
}

void FreeVectorObject(void* data, int flag)
{
    if (flag == 0)
        FreeHeap(data, sizeof(VectorObject));
}

// --- Matrices -----------------------------------------------------------------

size_t MatrixCount(const ExoType* type)
{
    return type == &UmathTypeMatrix3 ? 9 : 16;
}

void* MatrixAlloc(ExoType* type)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* m = static_cast<double*>(StdAlloc(MatrixCount(type) * sizeof(double)));
        if (MatrixCount(type) == 9)
            MatrixIdent(m);
        else
            Matrix4Ident(m);
        return static_cast<void*>(m);
    });
}

void MatrixFree(ExoType* type, void* value)
{
    if (value)
        FreeHeap(value, MatrixCount(type) * sizeof(double));
}

void* MakeMatrixObject(ExoType* type, void* value, int flags)
{
    const bool three = MatrixCount(type) == 9;
    const bool writable = (flags & EXOWRAP_WRITABLE) != 0;
    const char* name =
        three ? (writable ? "matrix3.rw" : "matrix3.ro") : (writable ? "matrix4.rw" : "matrix4.ro");
    return CkptInner<void*>(nullptr, [&] { return XObjectAllocate(name, value, g_umathGuids.matrix); });
}

intptr_t MatrixQuery(ExoType* type, void* value, int32_t op, void* arg)
{
    switch (op) {
    case EXOOP_RAW:
        return UmathPtr(value);
    case EXOOP_HASIFACE:
        return UmathSameGuid(static_cast<const ZtGUID*>(arg), g_umathGuids.matrix) ? 1 : 0;
    case EXOOP_SUBOBJECT:
        return UmathPtr(MakeMatrixObject(type, value, arg ? *static_cast<int*>(arg) : 0));
    case EXOOP_STREAM:
        return UmathStreamWriteFloats(arg, static_cast<double*>(value), static_cast<int>(MatrixCount(type)));
    default:
        return 0;
    }
}

intptr_t MatrixModify(ExoType* type, void* value, int32_t op, void* arg)
{
    const size_t n = MatrixCount(type);
    double* m = static_cast<double*>(value);
    switch (op) {
    case EXOOP_COMPARE: {
        const double* o = static_cast<const double*>(arg);
        for (size_t i = 0; i < n; ++i)
            if (const int c = DCompare(o[i], m[i]))
                return c;
        return 0;
    }
    case EXOOP_CLEAR:
        if (n == 9)
            MatrixIdent(m);
        else
            Matrix4Ident(m);
        return 1;
    case EXOOP_COPY:
    case EXOOP_RAW:
        memmove(m, arg, n * sizeof(double));
        return 1;
    case EXOOP_STREAM:
        return UmathStreamReadFloats(arg, m, static_cast<int>(n));
    default:
        return -1;
    }
}

// --- IZtMatrix ------------------------------------------------------------------

inline double* MatrixOf(void* self)
{
    return static_cast<double*>(XObjectPtr(self));
}

ZTresult M3_Get3(void* self, double* out) noexcept
{
    MatrixCopy(out, MatrixOf(self));
    return ZTe_OK;
}

ZTresult M3_Get4(void* self, double* out) noexcept
{
    Matrix4Ident(out);
    Matrix4SetSubMatrix(out, MatrixOf(self), 1);
    return ZTe_OK;
}

ZTresult M3_GetOffset(void*, double* out) noexcept
{
    out[0] = out[1] = out[2] = 0.0;
    return ZTe_OK;
}

ZTresult M3_MultiplyVector(void* self, const double* in, double* out) noexcept
{
    double v[3] = {in[0], in[1], in[2]};
    MatrixMultiply(out, MatrixOf(self), v);
    return ZTe_OK;
}

ZTresult M3_Set3(void* self, const double* in) noexcept
{
    MatrixCopy(MatrixOf(self), in);
    return ZTe_OK;
}

ZTresult M3_Set4(void* self, const double* in) noexcept
{
    Matrix4GetSubMatrix(MatrixOf(self), in, 1);
    return ZTe_OK;
}

ZTresult M3_SetOffset(void*, const double*) noexcept
{
    return ZTe_OK;
}

ZTresult M3_SetIdentity(void* self) noexcept
{
    MatrixIdent(MatrixOf(self));
    return ZTe_OK;
}

ZTresult M3_Multiply3(void* self, const double* in) noexcept
{
    MatrixCompose(MatrixOf(self), in);
    return ZTe_OK;
}

ZTresult M3_Multiply4(void* self, const double* in) noexcept
{
    Matrix block;
    Matrix4GetSubMatrix(block, in, 1);
    MatrixCompose(MatrixOf(self), block);
    return ZTe_OK;
}

ZTresult M3_Invert(void* self) noexcept
{
    Matrix inverse;
    if (MatrixInvert(inverse, MatrixOf(self)))
        MatrixCopy(MatrixOf(self), inverse);
    return ZTe_OK;
}

ZTresult M3_Transpose(void* self) noexcept
{
    MatrixTranspose(MatrixOf(self));
    return ZTe_OK;
}

ZTresult M4_Get3(void* self, double* out) noexcept
{
    Matrix4GetSubMatrix(out, MatrixOf(self), 1);
    return ZTe_OK;
}

ZTresult M4_Get4(void* self, double* out) noexcept
{
    Matrix4Copy(out, MatrixOf(self));
    return ZTe_OK;
}

ZTresult M4_GetOffset(void* self, double* out) noexcept
{
    Matrix4GetTranslation(out, MatrixOf(self));
    return ZTe_OK;
}

ZTresult M4_MultiplyVector(void* self, const double* in, double* out) noexcept
{
    double v[3] = {in[0], in[1], in[2]};
    Matrix4Multiply(out, MatrixOf(self), v);
    return ZTe_OK;
}

ZTresult M4_Set3(void* self, const double* in) noexcept
{
    Matrix4Ident(MatrixOf(self));
    Matrix4SetSubMatrix(MatrixOf(self), in, 1);
    return ZTe_OK;
}

ZTresult M4_Set4(void* self, const double* in) noexcept
{
    Matrix4Copy(MatrixOf(self), in);
    return ZTe_OK;
}

ZTresult M4_SetOffset(void* self, const double* in) noexcept
{
    Matrix4SetTranslation(MatrixOf(self), in);
    return ZTe_OK;
}

ZTresult M4_SetIdentity(void* self) noexcept
{
    Matrix4Ident(MatrixOf(self));
    return ZTe_OK;
}

ZTresult M4_Multiply3(void* self, const double* in) noexcept
{
    Matrix4 other;
    Matrix4Ident(other);
    Matrix4SetSubMatrix(other, in, 1);
    Matrix4Compose(MatrixOf(self), other);
    return ZTe_OK;
}

ZTresult M4_Multiply4(void* self, const double* in) noexcept
{
    Matrix4Compose(MatrixOf(self), in);
    return ZTe_OK;
}

ZTresult M4_Invert(void* self) noexcept
{
    Matrix4Invert(MatrixOf(self));
    return ZTe_OK;
}

ZTresult M4_Transpose(void* self) noexcept
{
    Matrix4Transpose(MatrixOf(self));
    return ZTe_OK;
}

ZTresult RO_Set(void*, const double*) noexcept
{
    return ZTe_NOACCESS;
}

ZTresult RO_Op(void*) noexcept
{
    return ZTe_NOACCESS;
}

IZtMatrixTable s_m3RO, s_m3RW, s_m4RO, s_m4RW;

void FillMatrixTables()
{
    s_m3RW.Get3 = M3_Get3;
    s_m3RW.Get4 = M3_Get4;
    s_m3RW.GetOffset = M3_GetOffset;
    s_m3RW.MultiplyVector = M3_MultiplyVector;
    s_m3RW.Set3 = M3_Set3;
    s_m3RW.Set4 = M3_Set4;
    s_m3RW.SetOffset = M3_SetOffset;
    s_m3RW.SetIdentity = M3_SetIdentity;
    s_m3RW.Multiply3 = M3_Multiply3;
    s_m3RW.Multiply4 = M3_Multiply4;
    s_m3RW.Invert = M3_Invert;
    s_m3RW.Transpose = M3_Transpose;

    s_m4RW.Get3 = M4_Get3;
    s_m4RW.Get4 = M4_Get4;
    s_m4RW.GetOffset = M4_GetOffset;
    s_m4RW.MultiplyVector = M4_MultiplyVector;
    s_m4RW.Set3 = M4_Set3;
    s_m4RW.Set4 = M4_Set4;
    s_m4RW.SetOffset = M4_SetOffset;
    s_m4RW.SetIdentity = M4_SetIdentity;
    s_m4RW.Multiply3 = M4_Multiply3;
    s_m4RW.Multiply4 = M4_Multiply4;
    s_m4RW.Invert = M4_Invert;
    s_m4RW.Transpose = M4_Transpose;

    for (auto [ro, rw] : {std::pair{&s_m3RO, &s_m3RW}, std::pair{&s_m4RO, &s_m4RW}}) {
        *ro = *rw;
        ro->Set3 = ro->Set4 = ro->SetOffset = ro->Multiply3 = ro->Multiply4 = RO_Set;
        ro->SetIdentity = ro->Invert = ro->Transpose = RO_Op;
    }
}

} // namespace

void UmathVectorObjectsSetup()
{
    FillArrayTable(&s_vectorRO, false);
    FillArrayTable(&s_vectorRW, true);
    XCOMDefineObject("vector.ro", FreeVectorObject);
    XCOMAddInterface("vector.ro", g_umathGuids.array, &s_vectorRO);
    XCOMDefineObject("vector.rw", FreeVectorObject);
    XCOMAddInterface("vector.rw", g_umathGuids.array, &s_vectorRW);

    FillMatrixTables();
    XCOMDefineObject("matrix3.ro", nullptr);
    XCOMAddInterface("matrix3.ro", g_umathGuids.matrix, &s_m3RO);
    XCOMDefineObject("matrix3.rw", nullptr);
    XCOMAddInterface("matrix3.rw", g_umathGuids.matrix, &s_m3RW);
    XCOMDefineObject("matrix4.ro", nullptr);
    XCOMAddInterface("matrix4.ro", g_umathGuids.matrix, &s_m4RO);
    XCOMDefineObject("matrix4.rw", nullptr);
    XCOMAddInterface("matrix4.rw", g_umathGuids.matrix, &s_m4RW);
}

ExoType UmathTypeString = {"string", EXOCODE_STRING, sizeof(ExoText), TextAlloc,
                           TextFree, TextQuery,      TextModify};
ExoType UmathTypeFilePath = {"filepath", EXOCODE_FILEPATH, sizeof(ExoText), TextAlloc,
                             TextFree,   TextQuery,        TextModify};

#define UMATH_VECTOR(var, name, element)                                                                     \
    ExoType var = {name,        0,           reinterpret_cast<uintptr_t>(element), VectorAlloc, VectorFree,  \
                   VectorQuery, VectorModify}

UMATH_VECTOR(UmathTypeFloat3, "float3", "float");
UMATH_VECTOR(UmathTypeDistance3, "distance3", "distance");
UMATH_VECTOR(UmathTypePercent3, "percent3", "percent");
UMATH_VECTOR(UmathTypeAngle3, "angle3", "angle");
UMATH_VECTOR(UmathTypeColor, "color", "percent");

ExoType UmathTypeMatrix3 = {"matrix3",  0,           9 * sizeof(double), MatrixAlloc,
                            MatrixFree, MatrixQuery, MatrixModify};
ExoType UmathTypeMatrix4 = {"matrix4",  0,           16 * sizeof(double), MatrixAlloc,
                            MatrixFree, MatrixQuery, MatrixModify};
