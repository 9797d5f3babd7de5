// archive_test.cpp -- the archive layer: string and count forms, objects
// and references, the load table, limits and failures; the text forms.
#include <gtest/gtest.h>

#include <functional>

#include <tallyreel/archive.h>
#include <tallyreel/file.h>

#include <docwriter/archive.h>

using docwriter::ArchiveWriter;
using docwriter::Bytes;
using docwriter::LengthForm;

namespace {

// A test class: an int32 and one child object (null, new or a reference).
class trTestNode : public CObject
{
    TR_DECLARE_SERIAL(trTestNode)
public:
    void Serialize(CArchive& ar) override
    {
        ar >> value;
        child = ar.ReadObject(nullptr);
    }
    int32_t value = 0;
    CObject* child = nullptr;
};
TR_IMPLEMENT_SERIAL(trTestNode, CObject, 1)

// Fieldless, with a versionable schema.
class trTestLeaf : public CObject
{
    TR_DECLARE_SERIAL(trTestLeaf)
};
TR_IMPLEMENT_SERIAL(trTestLeaf, CObject, 2 | VERSIONABLE_SCHEMA)

struct Reader
{
    explicit Reader(const Bytes& bytes)
    {
        file.Write(bytes.data(), bytes.size());
        file.SeekToBegin();
    }
    CMemFile file;
    CArchive ar{&file, CArchive::load};
};

int CauseOf(const Bytes& bytes, const std::function<void(CArchive&)>& read)
{
    Reader r(bytes);
    try {
        read(r.ar);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return 0;
}

} // namespace

TEST(ArchiveStrings, StoredFormsReadAsWritten)
{
    struct Case
    {
        Bytes golden;
        std::u16string text;
        std::function<void(ArchiveWriter&)> write;
    };
    const Case cases[] = {
        {{0x00}, u"", [](ArchiveWriter& w) { w.narrowString(""); }},
        {{0x03, 'a', 'b', 'c'}, u"abc", [](ArchiveWriter& w) { w.narrowString("abc"); }},
        {{0xFF, 0x03, 0x00, 'a', 'b', 'c'},
         u"abc",
         [](ArchiveWriter& w) { w.narrowString("abc", LengthForm::Word); }},
        {{0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'},
         u"abc",
         [](ArchiveWriter& w) { w.narrowString("abc", LengthForm::Dword); }},
        {{0xFF, 0xFE, 0xFF, 0x02, 0x41, 0x00, 0x42, 0x00},
         u"AB",
         [](ArchiveWriter& w) { w.wideString(u"AB"); }},
        {{0xFF, 0xFE, 0xFF, 0xFF, 0x02, 0x00, 0x41, 0x00, 0x42, 0x00},
         u"AB",
         [](ArchiveWriter& w) { w.wideString(u"AB", LengthForm::Word); }},
        {{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0xAC, 0x20},
         u"\u20AC",
         [](ArchiveWriter& w) { w.wideString(u"\u20AC", LengthForm::Dword); }},
        // Single bytes are Windows-1252: 0x80 is the euro sign, 0xE9 e-acute.
        {{0x02, 0x80, 0xE9}, u"\u20AC\u00E9", [](ArchiveWriter& w) { w.narrowString("\x80\xE9"); }},
    };
    for (const Case& c : cases) {
        ArchiveWriter w;
        c.write(w);
        EXPECT_EQ(w.bytes(), c.golden);
        Reader r(c.golden);
        CString s;
        r.ar >> s;
        EXPECT_EQ(s, c.text);
        EXPECT_EQ(r.ar.remaining(), 0u);
    }
}

TEST(ArchiveStrings, StoringWritesTheWideFormAndCountsReadBack)
{
    CMemFile file;
    {
        CArchive out(&file, CArchive::store);
        out << CString(u"xyz");
        out.WriteCount(5);
        out.WriteCount(70000);
        out.Close();
    }
    file.SeekToBegin();
    CArchive in(&file, CArchive::load);
    CString s;
    in >> s;
    EXPECT_EQ(s, u"xyz");
    EXPECT_EQ(in.ReadCount(), 5u);
    EXPECT_EQ(in.ReadCount(), 70000u);
}

TEST(ArchiveObjects, ClassTagThenReference)
{
    // Hand-derived: a new class (index 1) and its object (index 2) with a null
    // child; an object of the known class (tag 0x8001, index 3) whose child is
    // a reference to object 2; then a reference to object 3.
    const Bytes golden = {0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00, 't',  'r',  'T',  'e',  's',
                          't',  'N',  'o',  'd',  'e',  0x07, 0x00, 0x00, 0x00, 0x00, 0x00,
                          0x01, 0x80, 0x08, 0x00, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00};
    ArchiveWriter w;
    uint32_t first = w.beginObject("trTestNode");
    w.i32(7).nullObject();
    uint32_t second = w.beginObject("trTestNode");
    w.i32(8).reference(first);
    w.reference(second);
    EXPECT_EQ(w.bytes(), golden);

    Reader r(golden);
    auto* a = dynamic_cast<trTestNode*>(r.ar.ReadObject(nullptr));
    auto* b = r.ar.readObject<trTestNode>();
    CObject* c = r.ar.ReadObject(TR_RUNTIME_CLASS(trTestNode));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->value, 7);
    EXPECT_EQ(a->child, nullptr);
    EXPECT_EQ(b->value, 8);
    EXPECT_EQ(b->child, a);
    EXPECT_EQ(c, b);
}

TEST(ArchiveObjects, BigIndexesUseTheLongTags)
{
    ArchiveWriter w;
    for (int i = 0; i < 0x7FFF; i++)
        w.beginObject("trTestLeaf", 2);
    // The class below gets an index past 0x7FFF: its later objects carry the
    // long class tag, and references to them the long object tag.
    uint32_t node = w.beginObject("trTestNode");
    w.i32(1).nullObject();
    uint32_t second = w.beginObject("trTestNode");
    w.i32(2).reference(node);
    w.reference(second);
    ASSERT_GT(second, 0x7FFFu);

    CMemFile file;
    file.Write(w.bytes().data(), w.bytes().size());
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    for (int i = 0; i < 0x7FFF; i++)
        ASSERT_NE(ar.readObject<trTestLeaf>(), nullptr);
    auto* a = ar.readObject<trTestNode>();
    auto* b = ar.readObject<trTestNode>();
    EXPECT_EQ(b->child, a);
    EXPECT_EQ(ar.ReadObject(nullptr), b);
    EXPECT_EQ(ar.remaining(), 0u);
}

TEST(ArchiveObjects, SchemasAndVersionableClasses)
{
    ArchiveWriter w;
    w.beginObject("trTestLeaf", 5); // versionable: any stored schema reads
    Reader r(w.bytes());
    CObject* leaf = r.ar.ReadObject(nullptr);
    ASSERT_NE(leaf, nullptr);

    ArchiveWriter bad;
    bad.beginObject("trTestNode", 2); // not versionable: schema 2 is refused
    EXPECT_EQ(CauseOf(bad.bytes(), [](CArchive& ar) { ar.ReadObject(nullptr); }),
              CArchiveException::badSchema);
}

TEST(ArchiveObjects, FailuresCarryTheirCause)
{
    auto read = [](CArchive& ar) { ar.ReadObject(nullptr); };
    ArchiveWriter unknown;
    unknown.beginObject("trNoSuchClass");
    EXPECT_EQ(CauseOf(unknown.bytes(), read), CArchiveException::badClass);

    ArchiveWriter wrongClass;
    wrongClass.beginObject("trTestLeaf", 2);
    EXPECT_EQ(CauseOf(wrongClass.bytes(), [](CArchive& ar) { ar.readObject<trTestNode>(); }),
              CArchiveException::badClass);

    EXPECT_EQ(CauseOf({0x05, 0x00}, read), CArchiveException::badIndex); // no object 5
    ArchiveWriter classAsObject;                                         // index 1 is a class, not an object
    classAsObject.beginObject("trTestLeaf", 2);
    classAsObject.reference(1);
    EXPECT_EQ(
        CauseOf(classAsObject.bytes(), [](CArchive& ar) { ar.ReadObject(nullptr), ar.ReadObject(nullptr); }),
        CArchiveException::badIndex);
    EXPECT_EQ(CauseOf({0x09, 0x80}, read), CArchiveException::badIndex); // unknown class index
    Bytes longName = {0xFF, 0xFF, 0x01, 0x00, 0x40, 0x00};
    longName.resize(6 + 64, 'a');
    EXPECT_EQ(CauseOf(longName, read), CArchiveException::badClass);

    // Reading from a storing archive.
    CMemFile file;
    CArchive out(&file, CArchive::store);
    int32_t v;
    try {
        out >> v;
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
    }
}

TEST(ArchiveObjects, EveryCutEndsWithEndOfFile)
{
    ArchiveWriter w;
    uint32_t first = w.beginObject("trTestNode");
    w.i32(7);
    w.beginObject("trTestNode");
    w.i32(8).reference(first);
    w.wideString(u"tail");
    const Bytes& all = w.bytes();
    for (size_t n = 0; n < all.size(); n++) {
        Bytes cut(all.begin(), all.begin() + n);
        int cause = CauseOf(cut, [](CArchive& ar) {
            ar.ReadObject(nullptr);
            CString s;
            ar >> s;
        });
        EXPECT_EQ(cause, CArchiveException::endOfFile) << "cut at " << n;
    }
}

TEST(ArchiveLimits, HugeCountsFailBeforeAllocating)
{
    // A string claiming 4 billion characters, an array claiming 100 million objects.
    EXPECT_EQ(CauseOf({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 'x'},
                      [](CArchive& ar) {
                          CString s;
                          ar >> s;
                      }),
              CArchiveException::endOfFile);
    ArchiveWriter w;
    w.count(100000000);
    EXPECT_EQ(CauseOf(w.bytes(),
                      [](CArchive& ar) {
                          CObArray a;
                          a.Serialize(ar);
                      }),
              CArchiveException::endOfFile);
}

TEST(ArchiveLimits, NestingIsCapped)
{
    auto nested = [](int depth) {
        ArchiveWriter w;
        for (int i = 0; i < depth; i++) {
            w.beginObject("trTestNode");
            w.i32(i);
        }
        w.nullObject();
        return w.bytes();
    };
    EXPECT_EQ(CauseOf(nested(CArchive::kMaxObjectDepth), [](CArchive& ar) { ar.ReadObject(nullptr); }), 0);
    EXPECT_EQ(CauseOf(nested(CArchive::kMaxObjectDepth + 1), [](CArchive& ar) { ar.ReadObject(nullptr); }),
              CArchiveException::genericException);
}

TEST(ArchiveOwnership, KeptObjectsOutliveTheArchiveAndSelfReferencesAreFreedOnce)
{
    // An object whose child is itself, kept beyond its archive.
    ArchiveWriter w;
    uint32_t self = w.beginObject("trTestNode");
    w.i32(3).reference(self);
    std::shared_ptr<trTestNode> kept;
    {
        Reader r(w.bytes());
        kept = r.ar.keep(r.ar.readObject<trTestNode>());
    }
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->child, kept.get());
    EXPECT_EQ(kept->value, 3);
}

TEST(ArchiveVersion, RegistrationLivesWithTheArchive)
{
    CMemFile f1, f2;
    CArchive a(&f1, CArchive::load), b(&f2, CArchive::load);
    suArchiveVersion v;
    EXPECT_THROW(v.lookup(&a), CArchiveException);
    suArchiveVersionMap ra(&a);
    {
        suArchiveVersionMap rb(&b);
        rb.version = 629;
        v.lookup(&a);
        EXPECT_EQ(v.get(), 5000u); // never set
        v.lookup(&b);
        EXPECT_EQ(v.get(), 629u);
    }
    v.lookup(&a);
    EXPECT_EQ(v.get(), 5000u);
    EXPECT_THROW(v.lookup(&b), CArchiveException);
}

TEST(ArchiveVersion, ALaterRecordReplacesAndNoRecordOutlivesItsArchive)
{
    CMemFile f;
    auto archive = std::make_unique<CArchive>(&f, CArchive::load);
    suArchiveVersion v;
    auto first = std::make_unique<suArchiveVersionMap>(archive.get());
    first->version = 1000;
    {
        suArchiveVersionMap second(archive.get());
        second.version = 2000;
        v.lookup(archive.get());
        EXPECT_EQ(v.get(), 2000u);
        first.reset(); // the replaced record goes first: the second stays
        v.lookup(archive.get());
        EXPECT_EQ(v.get(), 2000u);
    }
    EXPECT_THROW(v.lookup(archive.get()), CArchiveException);
    // The archive goes before its record: the record is left registered nowhere.
    suArchiveVersionMap orphan(archive.get());
    archive.reset();
    EXPECT_EQ(orphan.archive, nullptr);
}

TEST(Text, NarrowAndWideRoundTrip)
{
    // Valid UTF-8, and bytes that are not, survive narrow -> wide -> narrow.
    for (std::string s : {std::string("plain"), std::string("caf\xC3\xA9 \xF0\x9F\x98\x80"),
                          std::string("bad \xFF\xC3 end"), std::string("\x80")}) {
        EXPECT_EQ(suWideToAnsi(suAnsiToWide(s)), s);
    }
    EXPECT_EQ(suAnsiToWide("\xC3\xA9"), u"\u00E9");
    EXPECT_EQ(suWideToAnsi(std::u16string(1, char16_t(0xD800))), "?"); // a lone high surrogate
    EXPECT_TRUE(suEqualNoCase(u"Contents", u"CONTENTS"));
    EXPECT_FALSE(suEqualNoCase(u"Contents", u"Content"));
}
