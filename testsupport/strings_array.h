// strings_array.h -- a value array of strings for the tests of script query
// objects: it answers its type name and collects what a query appends
// through the add-string slot.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

#include <zthost.h>

#include <sollum/guid.h>
#include <sollum/xcom.h>

struct TestStrings
{
    std::vector<std::string> items;
    const char* type = "string"; // the type name the array answers
};

namespace teststrings {

inline ZTresult TypeName(void* self, const char** out) noexcept
{
    *out = static_cast<TestStrings*>(XObjectPtr(self))->type;
    return ZTe_OK;
}

inline ZTresult AddString(void* self, const char* text) noexcept
{
    static_cast<TestStrings*>(XObjectPtr(self))->items.push_back(text);
    return ZTe_OK;
}

inline IZtValueArrayTable MakeTable()
{
    IZtValueArrayTable t{};
    t.TypeName = TypeName;
    t.AddString = AddString;
    return t;
}

inline IZtValueArrayTable g_table = MakeTable();

} // namespace teststrings

// Defines the object type "test.strings", once per life of the object model.
inline void TestStringsDefine()
{
    if (XCOMSetPacket("test.strings", 0, nullptr, nullptr))
        return;
    XCOMDefineObject("test.strings", nullptr);
    XCOMAddInterface("test.strings", GUIDLookup("valuearray"), &teststrings::g_table);
}

// A new array object (its "valuearray" interface, one reference for the
// caller) that appends to `strings`.
inline void* TestStringsArray(TestStrings& strings)
{
    return XObjectAllocate("test.strings", &strings, GUIDLookup("valuearray"));
}
