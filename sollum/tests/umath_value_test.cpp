// Value objects: the value service, the "exo" wrapper and its interfaces,
// the vector and matrix objects, and pointer types with "exo.pointer".
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <stdexcept>
#include <string>

#include <sollum/ckpt.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/texthint.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

#include "capture.h"
#include "umath_test_util.h"

namespace {

// The table of an interface; an interface that was not made (a failed
// allocation under the sweeps) stops the test instead of being read.
template <class T>
const T* Table(void* ifc)
{
    if (!ifc)
        throw std::runtime_error("an interface was not made");
    return static_cast<const T*>(static_cast<ZtEntry*>(ifc)->table);
}

const IZtValueTable* V(void* ifc)
{
    return Table<IZtValueTable>(ifc);
}

// The value service of "global" for a test, and the objects it makes.
class ValueObjects : public ValueTypesTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ValueTypesTest::SetUp());
        global_ = XObjectAllocate("global", &app_, nullptr);
        ASSERT_NE(global_, nullptr);
        service_ = XObjectQuery(global_, GUIDLookup("valueservice"));
        ASSERT_NE(service_, nullptr);
    }
    void TearDown() override
    {
        // Null where a set-up step failed (the sweeps).
        if (service_)
            XObjectRelease(service_);
        if (global_)
            XObjectRelease(global_);
        ValueTypesTest::TearDown();
    }

    void* Create(const char* typeName)
    {
        void* out = nullptr;
        EXPECT_EQ(Table<IZtValueServiceTable>(service_)->CreateValue(service_, typeName, &out), ZTe_OK)
            << typeName;
        // A value object that could not be made stops the test.
        if (!out)
            throw std::runtime_error(std::string("a value object of type ") + typeName + " was not made");
        return out;
    }

    static void* Query(void* ifc, const char* guidText) { return XObjectQuery(ifc, GUIDLookup(guidText)); }

    int app_ = 0;
    void* global_ = nullptr;
    void* service_ = nullptr;
};

TEST_F(ValueObjects, CreatedValuesConvertBetweenKinds)
{
    void* f = Create("float");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(V(f)->Type(f), EXOKIND_FLOAT);
    EXPECT_EQ(V(f)->SetString(f, "1.5"), ZTe_OK);
    double d = 0;
    int32_t i = 0;
    char text[32];
    EXPECT_EQ(V(f)->GetFlt(f, &d), ZTe_OK);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(V(f)->GetInt(f, &i), ZTe_OK);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(V(f)->GetString(f, text, sizeof(text)), ZTe_OK);
    EXPECT_STREQ(text, "1.5");
    EXPECT_EQ(V(f)->SetInt(f, -7), ZTe_OK);
    EXPECT_EQ(*static_cast<double*>(V(f)->RawValue(f)), -7.0);
    // Numbers outside the integer range are held at its ends; NaN reads as 0.
    V(f)->SetFlt(f, 1e12);
    V(f)->GetInt(f, &i);
    EXPECT_EQ(i, INT32_MAX);
    V(f)->SetFlt(f, NAN);
    V(f)->GetInt(f, &i);
    EXPECT_EQ(i, 0);

    void* n = Create("integer");
    EXPECT_EQ(V(n)->SetFlt(n, -2.9), ZTe_OK);
    EXPECT_EQ(V(n)->GetInt(n, &i), ZTe_OK);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(V(n)->GetFlt(n, &d), ZTe_OK);
    EXPECT_EQ(d, -2.0);

    void* s = Create("string");
    EXPECT_EQ(V(s)->SetString(s, "42abc"), ZTe_OK);
    EXPECT_EQ(V(s)->GetInt(s, &i), ZTe_OK);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(V(s)->SetInt(s, 3), ZTe_FAILED); // texts take no numbers

    void* m = Create("matrix3");
    EXPECT_EQ(V(m)->GetFlt(m, &d), ZTe_FAILED);

    for (void* o : {f, n, s, m})
        EXPECT_EQ(XObjectRelease(o), 0);
}

TEST_F(ValueObjects, UnknownTypeNames)
{
    DebugCapture capture;
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(Table<IZtValueServiceTable>(service_)->CreateValue(service_, "nosuchtype", &out), ZTe_NOTFOUND);
    EXPECT_NE(capture.str().find("exotype nosuchtype not found"), std::string::npos);
    EXPECT_EQ(Table<IZtValueServiceTable>(service_)->Unused3(service_), ZTe_NOTIMPL);
}

TEST_F(ValueObjects, CompareCopyAndClone)
{
    void* a = Create("float");
    void* b = Create("float");
    void* n = Create("integer");
    V(a)->SetFlt(a, 2.0);
    V(b)->SetFlt(b, 2.0);
    int32_t order = 99;
    EXPECT_EQ(V(a)->Compare(a, b, &order), ZTe_OK);
    EXPECT_EQ(order, 0);
    V(b)->SetFlt(b, 3.0);
    EXPECT_EQ(V(a)->Compare(a, b, &order), ZTe_FALSE);
    EXPECT_EQ(order, -1);
    EXPECT_EQ(V(b)->Compare(b, a, nullptr), ZTe_FALSE);

    // Values of different types have no order.
    order = 99;
    EXPECT_EQ(V(a)->Compare(a, n, &order), ZTe_INVALIDARG);
    EXPECT_EQ(order, 99);
    EXPECT_EQ(V(n)->Copy(n, a), ZTe_INVALIDARG);
    EXPECT_EQ(V(a)->Compare(a, global_, &order), ZTe_INVALIDARG);

    EXPECT_EQ(V(a)->Copy(a, b), ZTe_OK);
    double d = 0;
    V(a)->GetFlt(a, &d);
    EXPECT_EQ(d, 3.0);

    // Another interface of the same object works as the source.
    void* text = Query(b, ZT_GUID_VALUETEXT);
    ASSERT_NE(text, nullptr);
    V(b)->SetFlt(b, 4.0);
    EXPECT_EQ(V(a)->Copy(a, text), ZTe_OK);
    V(a)->GetFlt(a, &d);
    EXPECT_EQ(d, 4.0);
    XObjectRelease(text);

    void* clone = nullptr;
    EXPECT_EQ(V(a)->Clone(a, &clone), ZTe_OK);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(V(clone)->RawValue(clone), V(a)->RawValue(a));
    EXPECT_EQ(V(clone)->Compare(clone, a, nullptr), ZTe_OK);
    EXPECT_EQ(V(clone)->SetFlt(clone, 1.0), ZTe_OK); // clones are writable
    for (void* o : {a, b, n, clone})
        EXPECT_EQ(XObjectRelease(o), 0);
}

TEST_F(ValueObjects, ReadOnlyWrappersRefuseEveryChange)
{
    Value raw("float");
    raw.d() = 5.0;
    void* ro = ExoValueToExport(raw.type(), raw.raw(), 0);
    void* src = Create("float");
    ASSERT_NE(ro, nullptr);

    EXPECT_EQ(V(ro)->SetInt(ro, 1), ZTe_NOACCESS);
    EXPECT_EQ(V(ro)->SetFlt(ro, 1.0), ZTe_NOACCESS);
    EXPECT_EQ(V(ro)->SetString(ro, "1"), ZTe_NOACCESS);
    EXPECT_EQ(V(ro)->Copy(ro, src), ZTe_NOACCESS);
    void* step = Query(ro, ZT_GUID_VALUESTEP);
    EXPECT_EQ(Table<IZtValueStepTable>(step)->Step(step, 1), ZTe_NOACCESS);
    EXPECT_EQ(Table<IZtValueStepTable>(step)->Unused5(step), ZTe_NOACCESS);
    void* rawText = Query(ro, ZT_GUID_VALUERAWTEXT);
    EXPECT_EQ(Table<IZtValueTextTable>(rawText)->Decode(rawText, "1"), ZTe_NOACCESS);
    void* text = Query(ro, ZT_GUID_VALUETEXT);
    EXPECT_EQ(Table<IZtValueTextTable>(text)->Decode(text, "1"), ZTe_NOACCESS);
    void* stream = Query(ro, ZT_GUID_VALUESTREAM);
    EXPECT_EQ(Table<IZtValueStreamTable>(stream)->Read(stream, nullptr), ZTe_NOACCESS);
    EXPECT_EQ(raw.d(), 5.0);

    // Reading still works, and the caller keeps the storage.
    char buffer[16];
    EXPECT_EQ(Table<IZtValueTextTable>(text)->Encode(text, buffer, sizeof(buffer)), ZTe_OK);
    EXPECT_STREQ(buffer, "5.0");
    for (void* o : {step, rawText, text, stream, src})
        XObjectRelease(o);
    EXPECT_EQ(XObjectRelease(ro), 0);
    EXPECT_EQ(raw.d(), 5.0);
}

TEST_F(ValueObjects, StepTextAndStreamInterfaces)
{
    void* p = Create("percent");
    void* step = Query(p, ZT_GUID_VALUESTEP);
    void* text = Query(p, ZT_GUID_VALUETEXT);
    void* rawText = Query(p, ZT_GUID_VALUERAWTEXT);
    void* stream = Query(p, ZT_GUID_VALUESTREAM);
    auto* st = Table<IZtValueStepTable>(step);
    auto* tt = Table<IZtValueTextTable>(text);
    auto* rt = Table<IZtValueTextTable>(rawText);

    EXPECT_EQ(tt->Decode(text, "50"), ZTe_OK);
    char buffer[32];
    EXPECT_EQ(tt->Encode(text, buffer, sizeof(buffer)), ZTe_OK);
    EXPECT_STREQ(buffer, "50.0 %");
    EXPECT_EQ(rt->Encode(rawText, buffer, sizeof(buffer)), ZTe_OK);
    EXPECT_STREQ(buffer, "0.5");
    EXPECT_EQ(rt->Decode(rawText, "0.123"), ZTe_OK);
    EXPECT_EQ(st->Step(step, 1), ZTe_OK);
    double d = 0;
    V(p)->GetFlt(p, &d);
    EXPECT_DOUBLE_EQ(d, 0.13);
    EXPECT_EQ(st->Detent(step), 0);
    rt->Decode(rawText, "2");
    EXPECT_EQ(st->Detent(step), 2);
    EXPECT_EQ(st->Unused6(step), ZTe_NOTIMPL);

    DebugCapture capture;
    EXPECT_EQ(Table<IZtValueStreamTable>(stream)->Write(stream, nullptr), ZTe_NOTIMPL);
    EXPECT_NE(capture.str().find("attempting to write stream into: percent"), std::string::npos)
        << capture.str();
    EXPECT_EQ(Table<IZtValueStreamTable>(stream)->Read(stream, nullptr), ZTe_NOTIMPL);
    EXPECT_NE(capture.str().find("attempting to read stream into: percent"), std::string::npos);

    // Texts have no step: the handler does not know the operation.
    void* s = Create("string");
    void* sstep = Query(s, ZT_GUID_VALUESTEP);
    EXPECT_EQ(Table<IZtValueStepTable>(sstep)->Step(sstep, 1), ZTe_OK);

    for (void* o : {step, text, rawText, stream, sstep, s})
        XObjectRelease(o);
    EXPECT_EQ(XObjectRelease(p), 0);
}

intptr_t RawOnlyQuery(ExoType*, void* value, int32_t op, void* arg)
{
    if (op == EXOOP_RAWTEXT) {
        auto* buf = static_cast<ExoTextBuf*>(arg);
        snprintf(buf->buffer, static_cast<size_t>(buf->length), "raw:%d", *static_cast<int32_t*>(value));
        return reinterpret_cast<intptr_t>(buf->buffer);
    }
    return 0;
}

intptr_t RawOnlyModify(ExoType*, void* value, int32_t op, void* arg)
{
    if (op == EXOOP_RAWTEXT) {
        *static_cast<int32_t*>(value) = atoi(static_cast<const char*>(arg));
        return *static_cast<int32_t*>(value) >= 0 ? 1 : 0;
    }
    return -1;
}

TEST_F(ValueObjects, DisplayTextFallsBackToRawText)
{
    static ExoType rawOnly = {"test.rawonly", 0, 4, nullptr, nullptr, RawOnlyQuery, RawOnlyModify};
    ASSERT_NE(ExoTypeDefine(&rawOnly), 0);
    void* o = Create("test.rawonly");
    void* text = Query(o, ZT_GUID_VALUETEXT);
    auto* tt = Table<IZtValueTextTable>(text);
    EXPECT_EQ(tt->Decode(text, "12"), ZTe_OK);
    EXPECT_EQ(tt->Decode(text, "-1"), ZTe_FAILED);
    char buffer[16];
    EXPECT_EQ(tt->Encode(text, buffer, sizeof(buffer)), ZTe_OK);
    EXPECT_STREQ(buffer, "raw:-1");

    void* m = Create("matrix4");
    void* mtext = Query(m, ZT_GUID_VALUETEXT);
    EXPECT_EQ(Table<IZtValueTextTable>(mtext)->Encode(mtext, buffer, sizeof(buffer)), ZTe_NOTIMPL);
    EXPECT_EQ(Table<IZtValueTextTable>(mtext)->Decode(mtext, "1"), ZTe_NOTIMPL);
    for (void* x : {text, o, mtext, m})
        XObjectRelease(x);
}

TEST_F(ValueObjects, HintsThroughTheService)
{
    static const TextHint hints[] = {{0, "off"}, {1, "on"}, {0, nullptr}};
    auto* t = Table<IZtValueServiceTable>(service_);
    char buffer[256];
    EXPECT_EQ(t->HintEncode(service_, 1, hints, buffer), ZTe_OK);
    EXPECT_STREQ(buffer, "on");
    int32_t v = -1;
    EXPECT_EQ(t->HintDecode(service_, "OFF", hints, &v), ZTe_OK);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(t->HintDecode(service_, "7", hints, &v), ZTe_HINT_NOCHOICE);
    EXPECT_EQ(v, 7);
}

TEST_F(ValueObjects, VectorObjects)
{
    Value vec("distance3");
    void* rw = ExoValueToExport(vec.type(), vec.raw(), 1);
    void* arr = Query(rw, ZT_GUID_VALUEARRAY);
    ASSERT_NE(arr, nullptr);
    auto* at = Table<IZtValueArrayTable>(arr);
    int32_t kind = 0;
    const char* name = nullptr;
    EXPECT_EQ(at->Type(arr, &kind), ZTe_OK);
    EXPECT_EQ(kind, EXOKIND_FLOAT);
    EXPECT_EQ(at->TypeName(arr, &name), ZTe_OK);
    EXPECT_STREQ(name, "distance");
    EXPECT_EQ(at->Count(arr), 3);
    for (double d : {1.0, 2.0, 3.0})
        EXPECT_EQ(at->AddFloat(arr, d), ZTe_OK);
    EXPECT_EQ(at->AddFloat(arr, 4.0), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(vec.v()[2], 3.0);
    double out = 0;
    EXPECT_EQ(at->GetFloat(arr, 1, &out), ZTe_OK);
    EXPECT_EQ(out, 2.0);
    EXPECT_EQ(at->GetFloat(arr, 3, &out), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(at->Reset(arr), ZTe_OK);
    EXPECT_EQ(vec.v()[0], 0.0);
    EXPECT_EQ(at->AddFloat(arr, 9.0), ZTe_OK);
    EXPECT_EQ(vec.v()[0], 9.0);
    EXPECT_EQ(at->AddEmpty(arr, nullptr), ZTe_NOTIMPL);

    // Queries the vector object cannot answer go to its value object.
    void* back = Query(arr, ZT_GUID_VALUE);
    EXPECT_EQ(back, rw);
    XObjectRelease(back);

    void* ro = ExoValueToExport(vec.type(), vec.raw(), 0);
    void* rarr = Query(ro, ZT_GUID_VALUEARRAY);
    EXPECT_EQ(Table<IZtValueArrayTable>(rarr)->AddFloat(rarr, 1.0), ZTe_NOTIMPL);
    EXPECT_EQ(Table<IZtValueArrayTable>(rarr)->Reset(rarr), ZTe_NOTIMPL);
    EXPECT_EQ(vec.v()[0], 9.0);

    // A plain number has no array interface.
    void* f = Create("float");
    EXPECT_EQ(Query(f, ZT_GUID_VALUEARRAY), nullptr);
    for (void* o : {arr, rw, rarr, ro, f})
        XObjectRelease(o);
}

TEST_F(ValueObjects, MatrixObjects)
{
    Value m3("matrix3"), m4("matrix4");
    void* w3 = ExoValueToExport(m3.type(), m3.raw(), 1);
    void* w4 = ExoValueToExport(m4.type(), m4.raw(), 1);
    void* r4 = ExoValueToExport(m4.type(), m4.raw(), 0);
    void* i3 = Query(w3, ZT_GUID_MATRIX);
    void* i4 = Query(w4, ZT_GUID_MATRIX);
    void* ir4 = Query(r4, ZT_GUID_MATRIX);
    ASSERT_TRUE(i3 && i4 && ir4);
    auto* t3 = Table<IZtMatrixTable>(i3);
    auto* t4 = Table<IZtMatrixTable>(i4);

    // A rotation about Z by 90 degrees, as the column-vector 3x3 form.
    const double rot[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(t3->Set3(i3, rot), ZTe_OK);
    double x[3] = {1, 0, 0}, y[3];
    t3->MultiplyVector(i3, x, y);
    EXPECT_DOUBLE_EQ(y[1], 1.0);

    // The same rotation through the 4x4 form moves the point the same way.
    double four[16];
    t3->Get4(i3, four);
    EXPECT_EQ(t4->Set4(i4, four), ZTe_OK);
    const double offset[3] = {10, 20, 30};
    t4->SetOffset(i4, offset);
    t4->MultiplyVector(i4, x, y);
    EXPECT_DOUBLE_EQ(y[0], 10.0);
    EXPECT_DOUBLE_EQ(y[1], 21.0);
    EXPECT_DOUBLE_EQ(y[2], 30.0);
    double back[9];
    t4->Get3(i4, back);
    EXPECT_EQ(memcmp(back, rot, sizeof(back)), 0);
    double got[3];
    t3->GetOffset(i3, got);
    EXPECT_EQ(got[0], 0.0);

    t3->Invert(i3);
    t3->MultiplyVector(i3, x, y);
    EXPECT_DOUBLE_EQ(y[1], -1.0);
    const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 0, 0};
    t3->Set3(i3, singular);
    t3->Invert(i3);
    EXPECT_EQ(memcmp(m3.raw(), singular, sizeof(singular)), 0);

    const double ident3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double before[16];
    memcpy(before, m4.raw(), sizeof(before));
    auto* tr = Table<IZtMatrixTable>(ir4);
    EXPECT_EQ(tr->Set3(ir4, ident3), ZTe_NOACCESS);
    EXPECT_EQ(tr->SetIdentity(ir4), ZTe_NOACCESS);
    EXPECT_EQ(tr->Transpose(ir4), ZTe_NOACCESS);
    EXPECT_EQ(memcmp(before, m4.raw(), sizeof(before)), 0);
    EXPECT_EQ(tr->GetOffset(ir4, got), ZTe_OK);
    EXPECT_EQ(got[2], 30.0);

    for (void* o : {i3, i4, ir4, w3, w4, r4})
        XObjectRelease(o);
}

// A pointer type over small records named by their text.
struct Thing
{
    const char* name;
};

Thing s_things[] = {{"alpha"}, {"beta"}};

void* DecodeThing(const char* text)
{
    for (Thing& t : s_things)
        if (strcmp(t.name, text) == 0)
            return &t;
    return nullptr;
}

void EncodeThing(void* p, ExoTextBuf* buf)
{
    snprintf(buf->buffer, static_cast<size_t>(buf->length), "%s",
             p ? static_cast<Thing*>(p)->name : "(none)");
}

int s_objects;

void* ThingObject(void* p, void*)
{
    ++s_objects;
    return XObjectAllocate("global", p, nullptr); // any object of the model
}

TEST_F(ValueObjects, PointerTypes)
{
    const int32_t code = ExoPointerDefine("&thing", DecodeThing, EncodeThing, ThingObject, nullptr);
    EXPECT_EQ(code, 4103);
    EXPECT_EQ(ExoPointerDefine("&thing", DecodeThing, EncodeThing, nullptr, nullptr), 0);
    EXPECT_EQ(ExoPointerDefine("&bare", DecodeThing, EncodeThing, nullptr, nullptr), 4104);
    {
        DebugCapture capture;
        EXPECT_EQ(CkptBoundary([] { ExoPointerDefine("thing", DecodeThing, EncodeThing, nullptr, nullptr); }),
                  ZTe_INVALIDARG);
    }

    Value v("&thing");
    ASSERT_NE(v.raw(), nullptr);
    EXPECT_EQ(v.Text(), "(none)");
    EXPECT_EQ(v.Parse("beta"), 1);
    EXPECT_EQ(*static_cast<void**>(v.raw()), &s_things[1]);
    EXPECT_EQ(v.Raw(), "beta");
    EXPECT_EQ(v.type()->query(v.type(), v.raw(), EXOOP_RAW, nullptr),
              reinterpret_cast<intptr_t>(&s_things[1]));
    Value w("&thing");
    w.Parse("alpha");
    const int order = static_cast<int>(v.type()->modify(v.type(), v.raw(), EXOOP_COMPARE, w.raw()));
    EXPECT_EQ(order, &s_things[1] < &s_things[0] ? -1 : 1);
    v.type()->modify(v.type(), v.raw(), EXOOP_COPY, w.raw());
    EXPECT_EQ(v.type()->modify(v.type(), v.raw(), EXOOP_COMPARE, w.raw()), 0);

    // Through "exo.pointer".
    void* wrapper = ExoValueToExport(v.type(), v.raw(), 1);
    void* ptr = Query(wrapper, ZT_GUID_VALUEPOINTER);
    ASSERT_NE(ptr, nullptr);
    auto* pt = Table<IZtValuePointerTable>(ptr);
    EXPECT_EQ(pt->Test(ptr), ZTe_OK);
    void* obj = nullptr;
    EXPECT_EQ(pt->GetObject(ptr, &obj), ZTe_OK);
    EXPECT_EQ(s_objects, 1);
    EXPECT_EQ(XObjectPtr(obj), &s_things[0]);
    void* first = obj;
    void* other = XObjectAllocate("global", &s_things[1], nullptr);
    EXPECT_EQ(pt->SetObject(ptr, other), ZTe_OK);
    EXPECT_EQ(*static_cast<void**>(v.raw()), &s_things[1]);
    v.type()->modify(v.type(), v.raw(), EXOOP_CLEAR, nullptr);
    EXPECT_EQ(pt->Test(ptr), ZTe_FALSE);
    EXPECT_EQ(pt->GetObject(ptr, &obj), ZTe_FAILED);

    void* roWrapper = ExoValueToExport(v.type(), v.raw(), 0);
    void* roPtr = Query(roWrapper, ZT_GUID_VALUEPOINTER);
    EXPECT_EQ(Table<IZtValuePointerTable>(roPtr)->SetObject(roPtr, other), ZTe_NOACCESS);
    EXPECT_EQ(*static_cast<void**>(v.raw()), nullptr);

    // Without an object function there is no pointer interface.
    Value bare("&bare");
    EXPECT_EQ(bare.type()->query(bare.type(), bare.raw(), EXOOP_HASIFACE,
                                 const_cast<ZtGUID*>(GUIDLookup(ZT_GUID_VALUEPOINTER))),
              0);
    void* bareWrapper = ExoValueToExport(bare.type(), bare.raw(), 1);
    EXPECT_EQ(Query(bareWrapper, ZT_GUID_VALUEPOINTER), nullptr);

    for (void* o : {ptr, wrapper, roPtr, roWrapper, bareWrapper, other, first})
        XObjectRelease(o);
}

} // namespace
