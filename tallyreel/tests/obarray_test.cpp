// obarray_test.cpp -- the object array: unique additions, deleting what no
// load table owns, optional arrays in streams, the schema rule, damage.
#include <gtest/gtest.h>

#include <tallyreel/obarray.h>
#include <tallyreel/view.h>

#include <docwriter/records.h>

#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;

namespace {

// Counts the objects of this class alive.
class trCounted : public CObject
{
public:
    trCounted() { alive++; }
    ~trCounted() override { alive--; }
    static inline int alive = 0;
};

// An array that deletes its elements when it goes, as histories do.
class trOwningArray : public suObArray
{
    TR_DECLARE_SERIAL(trOwningArray)
public:
    ~trOwningArray() override { deleteAll(); }
};
TR_IMPLEMENT_SERIAL(trOwningArray, suObArray, 1)

void ReadOptional(CArchive& ar)
{
    std::unique_ptr<suObArray> array;
    suObArray::serializeIn(ar, array);
}

Bytes Optional(int count)
{
    ArchiveWriter w;
    docwriter::WriteOptionalArray(
        w, count >= 0, count >= 0 ? size_t(count) : 0, [](ArchiveWriter& a, size_t i) {
            docwriter::WriteNodeName(a, u"node " + std::u16string(1, char16_t('0' + i)));
        });
    w.i32(kSentinel);
    return w.bytes();
}

} // namespace

TEST(ObArray, UniqueAdditionsAndEmptiness)
{
    trCounted objects[6];
    suObArray a;
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(a.append(&objects[i]), i);
    EXPECT_EQ(a.addUnique(&objects[2]), 2);
    EXPECT_EQ(a.GetSize(), 5u);
    EXPECT_EQ(a.addUnique(&objects[5]), 5);
    EXPECT_EQ(a.GetSize(), 6u);

    suObArray b;
    b.append(&objects[5]);
    b.append(&objects[0]);
    b.append(&objects[0]);
    suObArray c;
    c.append(&objects[0]);
    EXPECT_EQ(c.addAllUnique(b), 3);
    ASSERT_EQ(c.GetSize(), 2u);
    EXPECT_EQ(c.GetAt(1), &objects[5]);

    suObArray nulls;
    for (int i = 0; i < 3; i++)
        nulls.append(nullptr);
    EXPECT_TRUE(nulls.isEmpty());
    EXPECT_FALSE(b.isEmpty());
    EXPECT_TRUE(suObArray().isEmpty());
    int before = trCounted::alive;
    nulls.deleteAll();
    EXPECT_EQ(trCounted::alive, before);
    EXPECT_EQ(nulls.GetSize(), 0u);
}

TEST(ObArray, DeleteAllFreesOnlyWhatNoTableOwns)
{
    // Objects read from a stream stay with their table; objects made by
    // code are deleted. A later reference of the stream still finds its
    // object.
    ArchiveWriter w;
    uint32_t index = w.beginObject("moNodeName_c");
    w.wideString(u"kept");
    w.reference(index);
    VersionedStream s(w.bytes(), 5000);
    moNodeName_c* read = nullptr;
    s.ar >> read;
    ASSERT_NE(read, nullptr);
    int before = trCounted::alive;
    suObArray a;
    a.append(read);
    a.append(new trCounted);
    a.append(nullptr);
    a.append(new trCounted);
    EXPECT_EQ(trCounted::alive, before + 2);
    a.deleteAll();
    EXPECT_EQ(trCounted::alive, before);
    EXPECT_EQ(a.GetSize(), 0u);
    moNodeName_c* again = nullptr;
    s.ar >> again;
    EXPECT_EQ(again, read);
    EXPECT_EQ(again->name, u"kept");

    // An owning array read from a stream, its elements read after it: when
    // the table frees them (newest first) the array's destructor forgets the
    // freed ones and deletes the one code added.
    ArchiveWriter o;
    o.beginObject("trOwningArray");
    o.count(2);
    docwriter::WriteNodeName(o, u"a");
    docwriter::WriteNodeName(o, u"b");
    {
        VersionedStream t(o.bytes(), 5000);
        auto* owning = t.ar.readObject<trOwningArray>();
        ASSERT_EQ(owning->GetSize(), 2u);
        owning->append(new trCounted);
    }
    EXPECT_EQ(trCounted::alive, before);
}

TEST(ObArray, OptionalArraysInStreams)
{
    {
        // Flag 0: four bytes, no array (an earlier one is let go).
        VersionedStream s(Optional(-1), 5000);
        auto array = std::make_unique<suObArray>();
        suObArray::serializeIn(s.ar, array);
        EXPECT_EQ(array, nullptr);
        EXPECT_EQ(s.ar.remaining(), 4u);
        s.expectSentinelAndEnd();
    }
    {
        VersionedStream s(Optional(2), 5000);
        std::unique_ptr<suObArray> array;
        suObArray::serializeIn(s.ar, array);
        ASSERT_NE(array, nullptr);
        ASSERT_EQ(array->GetSize(), 2u);
        auto* second = dynamic_cast<moNodeName_c*>(array->GetAt(1));
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->name, u"node 1");
        s.expectSentinelAndEnd();
        array->deleteAll(); // the table frees the names
    }
    // Storing: nothing happens.
    CMemFile out;
    CArchive storing(&out, CArchive::store);
    std::unique_ptr<suObArray> untouched;
    suObArray::serializeIn(storing, untouched);
    storing.Flush();
    EXPECT_EQ(out.GetLength(), 0u);

    ExpectEveryCutEndsAtEndOfFile(Optional(3), 5000, ReadOptional);
    // A cut inside the elements leaves the array made so far with the caller.
    Bytes cut = Optional(3);
    cut.resize(cut.size() - 10);
    VersionedStream s(cut, 5000);
    std::unique_ptr<suObArray> partial;
    EXPECT_THROW(suObArray::serializeIn(s.ar, partial), CArchiveException);
    EXPECT_NE(partial, nullptr);
}

TEST(ObArray, TheStoredSchemaMustBeOne)
{
    auto array = [](uint16_t schema) {
        ArchiveWriter w;
        w.beginObject("suObArray", schema);
        w.count(1);
        docwriter::WriteNodeName(w, u"x");
        return w.bytes();
    };
    auto read = [](CArchive& ar) { EXPECT_EQ(ar.readObject<suObArray>()->GetSize(), 1u); };
    EXPECT_EQ(ReadCause(array(1), 5000, read), 0);
    EXPECT_EQ(ReadCause(array(2), 5000, read), CArchiveException::badSchema);
    EXPECT_EQ(ReadCause(WithUnknownFirstClass(array(1)), 5000, read), CArchiveException::badClass);
    EXPECT_EQ(suObArray::GetThisClass()->m_lpszClassName, std::string("suObArray"));
}
