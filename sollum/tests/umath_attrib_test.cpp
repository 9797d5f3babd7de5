// Attributes: dynamic attribute lists, the helpers over IZtAttributes,
// AttribCopyAll, attribute-backed value objects and value arrays.
#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>

#include <stdexcept>
#include <string>

#include <sollum/attrib.h>
#include <sollum/guid.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

#include <assert_made.h>
#include "umath_test_util.h"

namespace {

// A list of dynamic attributes on an outer object of its own. A list that
// cannot be made whole stops the test (an exception).
class Dyn
{
public:
    explicit Dyn(std::initializer_list<std::pair<const char*, const char*>> attrs)
    {
        ifc_ = DynAttrSubAlloc(nullptr);
        if (!ifc_)
            throw std::runtime_error("the attribute list was not made");
        for (const auto& [name, type] : attrs) {
            int index = -1;
            if (DynAttrAddAttribute(ifc_, name, type, &index) != ZTe_OK) {
                XObjectRelease(ifc_);
                throw std::runtime_error(std::string("the attribute ") + name + " was not added");
            }
        }
    }
    ~Dyn() { XObjectRelease(ifc_); }
    Dyn(const Dyn&) = delete;
    Dyn& operator=(const Dyn&) = delete;
    void* obj() const { return ifc_; }
    IZtAttributes* a() const { return static_cast<IZtAttributes*>(ifc_); }

private:
    void* ifc_;
};

using AttrTest = ValueTypesTest;

TEST_F(AttrTest, DynamicAttributes)
{
    Dyn d({{"count", "integer"}, {"size", "float"}, {"label", "string"}});
    EXPECT_EQ(AttribCount(d.obj()), 3);
    int index = -1;
    EXPECT_EQ(DynAttrAddAttribute(d.obj(), "size", "float", &index), ZTe_OK);
    EXPECT_EQ(index, 1);
    index = -1;
    EXPECT_EQ(DynAttrAddAttribute(d.obj(), "size", "integer", &index), ZTe_FAILED);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(DynAttrAddAttribute(d.obj(), "other", "nosuchtype", &index), ZTe_NOTFOUND);
    EXPECT_EQ(AttribCount(d.obj()), 3);

    EXPECT_STREQ(AttribName(d.obj(), 2), "label");
    EXPECT_EQ(AttribName(d.obj(), 3), nullptr);
    const char* name = nullptr;
    EXPECT_EQ(d.a()->table->Name(d.a(), 3, &name), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(AttribLookup(d.obj(), "label"), 2);
    EXPECT_EQ(AttribLookup(d.obj(), "Label"), -1);
    EXPECT_EQ(AttribType(d.obj(), 1), EXOKIND_FLOAT);
    EXPECT_STREQ(AttribTypeName(d.obj(), 0), "integer");
    EXPECT_EQ(AttribExoType(d.obj(), 1), ExoTypeLookup(0, "float"));
    EXPECT_EQ(AttribHints(d.obj(), 0), nullptr);

    // Kind conversions on a float entry.
    EXPECT_EQ(d.a()->table->SetInt(d.a(), 1, 7), ZTe_OK);
    char text[64];
    EXPECT_EQ(d.a()->table->GetString(d.a(), 1, text, sizeof(text)), ZTe_OK);
    EXPECT_STREQ(text, "7.0");
    double x = 2.9;
    EXPECT_EQ(AttribSet(d.obj(), 1, &x), 0);
    int32_t i = 0;
    EXPECT_EQ(d.a()->table->GetInt(d.a(), 1, &i), ZTe_OK);
    EXPECT_EQ(i, 2);

    int32_t five = 5, eight = 8, low = INT_MIN;
    AttribIDSet(d.a(), 0, &five);
    EXPECT_EQ(AttribIDCompare(d.a(), 0, &eight), 1);
    EXPECT_EQ(AttribIDCompare(d.a(), 0, &five), 0);
    AttribIDSet(d.a(), 0, &eight);
    // INT_MIN against a positive value: a subtraction would overflow.
    EXPECT_EQ(AttribIDCompare(d.a(), 0, &low), -1);
    AttribIDSet(d.a(), 2, "beta");
    EXPECT_EQ(AttribIDCompare(d.a(), 2, "alpha"), -1);
    double same = 2.9, more = 3.0;
    EXPECT_EQ(AttribIDCompare(d.a(), 1, &same), 0);
    EXPECT_EQ(AttribIDCompare(d.a(), 1, &more), 1);

    ExoTextBuf buf = {text, sizeof(text)};
    EXPECT_EQ(AttribIDGet(d.a(), 2, &buf), 1);
    EXPECT_STREQ(text, "beta");
    EXPECT_EQ(AttribGet(d.obj(), 0, &i), 1);
    EXPECT_EQ(i, 8);
    EXPECT_EQ(AttribEncode(d.obj(), 1, text, sizeof(text)), 3);
    EXPECT_STREQ(text, "2.9");

    // Object forms on an object without attributes answer neutral results.
    Value plain("float");
    void* exo = ExoValueToExport(plain.type(), plain.raw(), 0);
    EXPECT_EQ(AttribCount(exo), 0);
    EXPECT_EQ(AttribLookup(exo, "size"), -1);
    EXPECT_EQ(AttribCompare(exo, 0, &x), -1);
    XObjectRelease(exo);
}

TEST_F(AttrTest, CopyAllOutcomes)
{
    Dyn src({{"a", "integer"}, {"b", "float"}, {"c", "distance3"}});
    int32_t seven = 7;
    double half = 0.5;
    AttribIDSet(src.a(), 0, &seven);
    AttribIDSet(src.a(), 1, &half);
    const double v[3] = {1, 2, 3};
    EXPECT_EQ(AttribIDSet(src.a(), 2, v), 0); // an object attribute, through its value object

    Dyn same({{"a", "integer"}, {"b", "float"}, {"c", "distance3"}});
    EXPECT_EQ(AttribCopyAll(same.obj(), src.obj()), 2);
    int32_t i = 0;
    AttribIDGet(same.a(), 0, &i);
    EXPECT_EQ(i, 7);
    void* c = nullptr;
    ASSERT_EQ(AttribIDValueID(same.a(), 2, &c, 0), 1);
    double got[3];
    auto* cv = static_cast<IZtValue*>(c);
    memcpy(got, cv->table->RawValue(cv), sizeof(got));
    EXPECT_EQ(got[2], 3.0);
    XObjectRelease(c);
    const double other[3] = {1, 2, 4};
    EXPECT_EQ(AttribIDCompare(same.a(), 2, other), 1);

    Dyn oneDiffers({{"a", "integer"}, {"b", "percent"}, {"c", "distance3"}});
    EXPECT_EQ(AttribCopyAll(oneDiffers.obj(), src.obj()), 1);
    Dyn fewer({{"a", "integer"}});
    EXPECT_EQ(AttribCopyAll(fewer.obj(), src.obj()), 1);
    Dyn a({{"a", "integer"}});
    Dyn bc({{"b", "integer"}, {"c", "integer"}});
    EXPECT_EQ(AttribCopyAll(bc.obj(), a.obj()), 0);
    Value plain("float");
    void* exo = ExoValueToExport(plain.type(), plain.raw(), 0);
    EXPECT_EQ(AttribCopyAll(exo, src.obj()), -1);
    XObjectRelease(exo);

    // Mimic takes names and types, not values.
    ASSERT_EQ(DynAttrMimic(bc.obj(), src.obj()), 1);
    EXPECT_EQ(AttribCount(bc.obj()), 3);
    EXPECT_STREQ(AttribTypeName(bc.obj(), 2), "distance3");
    AttribIDGet(bc.a(), 0, &i);
    EXPECT_EQ(i, 0);
}

// An attribute set whose own Value slot gives no object, so that wrapping
// makes an "attr.wrap" that pulls and pushes through get and set.
TEST_F(AttrTest, WrappersPullAndPush)
{
    Dyn d({{"size", "float"}, {"n", "integer"}});
    // An object over the same list whose Value slot answers nothing.
    static IZtAttributesTable table;
    table = *d.a()->table;
    table.Value = [](void*, uint32_t, void**, int32_t) noexcept -> ZTresult { return ZTe_NOTIMPL; };
    XCOMDefineObject("test.attrs", nullptr);
    XCOMAddInterface("test.attrs", GUIDLookup(ZT_GUID_ATTRIBUTES), &table);
    void* shimObject = XObjectAllocate("test.attrs", XObjectPtr(d.obj()), GUIDLookup(ZT_GUID_ATTRIBUTES));
    ASSERT_NE(shimObject, nullptr);
    IZtAttributes& shim = *static_cast<IZtAttributes*>(shimObject);

    auto* w = static_cast<IZtValue*>(AttribIDWrapValue(&shim, 0, 1));
    ASSERT_NE(w, nullptr);
    d.a()->table->SetFlt(d.a(), 0, 1.25); // changed by another path
    double x = 0;
    EXPECT_EQ(w->table->GetFlt(w, &x), ZTe_OK);
    EXPECT_EQ(x, 1.25);
    EXPECT_EQ(w->table->SetInt(w, 9), ZTe_OK); // the copy only
    d.a()->table->GetFlt(d.a(), 0, &x);
    EXPECT_EQ(x, 1.25);
    auto* text = static_cast<IZtValueText*>(XObjectQuery(w, GUIDLookup(ZT_GUID_VALUETEXT)));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->table->Decode(text, "2+1"), ZTe_OK);
    d.a()->table->GetFlt(d.a(), 0, &x);
    EXPECT_EQ(x, 3.0);
    char buffer[32];
    EXPECT_EQ(text->table->Encode(text, buffer, sizeof(buffer)), ZTe_OK);
    EXPECT_STREQ(buffer, "3.0");
    XObjectRelease(text);
    auto* step = static_cast<IZtValueStep*>(XObjectQuery(w, GUIDLookup(ZT_GUID_VALUESTEP)));
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->table->Step(step, 1), ZTe_OK);
    d.a()->table->GetFlt(d.a(), 0, &x);
    EXPECT_NEAR(x, 3.02, 1e-12);
    XObjectRelease(step);
    XObjectRelease(w);

    // Read-only wrappers refuse changes and leave the attribute alone.
    auto* ro = static_cast<IZtValue*>(AttribIDWrapValue(&shim, 1, 0));
    ASSERT_NE(ro, nullptr);
    auto* roText = static_cast<IZtValueText*>(XObjectQuery(ro, GUIDLookup(ZT_GUID_VALUETEXT)));
    EXPECT_EQ(roText->table->Decode(roText, "4"), ZTe_NOACCESS);
    int32_t n = -1;
    d.a()->table->GetInt(d.a(), 1, &n);
    EXPECT_EQ(n, 0);
    XObjectRelease(roText);
    XObjectRelease(ro);
    XObjectRelease(shimObject);
}

TEST_F(AttrTest, ValueArrays)
{
    OrdArray values = {};
    ExoType* distance = ExoTypeLookup(0, "distance");
    for (double v : {1.5, 0.25}) {
        void* raw = ExoAlloc(distance);
        ASSERT_MADE(raw);
        *static_cast<double*>(raw) = v;
        if (!OrdAppend(&values, raw)) {
            ExoFree(distance, raw);
            for (uint32_t i = 0; i < values.count; ++i)
                ExoFree(distance, OrdAt<void>(&values, i));
            OrdFree(&values);
            FAIL() << "the value list was not made";
        }
    }
    auto* array = static_cast<IZtValueArray*>(ValueArrayFromOrd("distance", &values));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(values.count, 0u);
    EXPECT_EQ(values.items, nullptr);
    EXPECT_EQ(array->table->Count(array), 2);
    char text[32];
    EXPECT_EQ(array->table->GetText(array, 1, text, sizeof(text)), ZTe_OK);
    EXPECT_STREQ(text, "250 mm");
    EXPECT_EQ(array->table->GetText(array, 2, text, sizeof(text)), ZTe_OUTOFBOUNDS);
    const char* typeName = nullptr;
    array->table->TypeName(array, &typeName);
    EXPECT_STREQ(typeName, "distance");
    EXPECT_EQ(array->table->AddFloat(array, 1.0), ZTe_NOTIMPL);
    XObjectRelease(array);

    array = static_cast<IZtValueArray*>(ValueArrayFromOrd("integer", nullptr));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->table->AddEmpty(array, nullptr), ZTe_OK);
    EXPECT_EQ(array->table->AddEmpty(array, nullptr), ZTe_OK);
    EXPECT_EQ(array->table->Count(array), 2);
    int32_t kind = 0;
    array->table->Type(array, &kind);
    EXPECT_EQ(kind, EXOKIND_INTEGER);
    EXPECT_EQ(array->table->GetText(array, 1, text, sizeof(text)), ZTe_OK);
    EXPECT_STREQ(text, "0");
    void* value = nullptr; // the new value, shared with the array
    EXPECT_EQ(array->table->AddEmpty(array, &value), ZTe_OK);
    ASSERT_NE(value, nullptr);
    static_cast<IZtValue*>(value)->table->SetInt(value, 7);
    XObjectRelease(value);
    EXPECT_EQ(array->table->GetText(array, 2, text, sizeof(text)), ZTe_OK);
    EXPECT_STREQ(text, "7");
    XObjectRelease(array);
    EXPECT_EQ(ValueArrayFromOrd("nosuchtype", nullptr), nullptr);
}

} // namespace
