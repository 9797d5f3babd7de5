// confighdr_test.cpp -- configuration headers: the fields of every version,
// the newer-format flag, the reading steps of the document reader, damage.
#include <gtest/gtest.h>

#include <tallyreel/confighdr.h>
#include <tallyreel/doccache.h>
#include <tallyreel/reader.h>

#include <docwriter/document.h>

#include "testdoc.h"
#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;
using docwriter::ConfigEntry;

namespace {

// Two headers whose every field differs from its default.
std::vector<ConfigEntry> Entries()
{
    ConfigEntry a;
    a.name = u"Default";
    a.status = 1;
    a.number1 = 11, a.number2 = 0xFFFFFFF0u, a.alternateName = u"Alt", a.number3 = 33, a.number4 = 44;
    a.text1 = u"one", a.text2 = u"two", a.number5 = 55;
    ConfigEntry b = a;
    b.name = u"Second";
    b.status = 2;
    b.number1 = -1;
    return {a, b};
}

Bytes Fixture(unsigned version)
{
    ArchiveWriter w;
    docwriter::WriteConfigHeaders(w, Entries(), version);
    w.i32(kSentinel);
    return w.bytes();
}

void ReadManager(CArchive& ar)
{
    dmConfigMgrHeader_c* manager;
    ar >> manager;
}

std::string Dump(const dmConfigMgrHeader_c& m)
{
    std::string out =
        "newerFormat " + std::to_string(m.newerFormat) + " unused " + std::to_string(m.unused) + "\n";
    for (CObject* o : m.headers.items) {
        auto* h = dynamic_cast<dmConfigHeader_c*>(o);
        if (!h) {
            out += "  (not a header)\n";
            continue;
        }
        out += "  status " + std::to_string(h->status) + " name " + DumpText(h->name) + " number1 "
            + std::to_string(h->number1) + " number2 " + std::to_string(h->number2) + " alternateName "
            + DumpText(h->alternateName) + " number3 " + std::to_string(h->number3) + " number4 "
            + std::to_string(h->number4) + " text1 " + DumpText(h->text1) + " text2 " + DumpText(h->text2)
            + " number5 " + std::to_string(h->number5) + "\n";
    }
    return out;
}

} // namespace

TEST(ConfigHeaders, FieldsOfEveryVersion)
{
    // Both sides of every version the headers distinguish.
    std::string text;
    for (unsigned v : {1281u, 1282u, 1340u, 1341u, 2036u, 2037u, 2135u, 2136u, 2609u, 2610u, 3927u, 3928u}) {
        VersionedStream s(Fixture(v), v);
        dmConfigMgrHeader_c* m = nullptr;
        s.ar >> m;
        ASSERT_NE(m, nullptr);
        s.expectSentinelAndEnd();
        text += "version " + std::to_string(v) + ": " + Dump(*m);
    }
    ExpectGolden("dmConfigMgrHeader_c", text);
}

TEST(ConfigHeaders, DamageAndOtherClasses)
{
    for (unsigned v : {1340u, 5000u}) {
        ExpectEveryCutEndsAtEndOfFile(Fixture(v), v, ReadManager);
        EXPECT_EQ(ReadCause(WithUnknownFirstClass(Fixture(v)), v, ReadManager), CArchiveException::badClass);
    }
    // Another registered class where the manager belongs.
    ArchiveWriter w;
    w.beginObject("dmConfigHeader_c");
    EXPECT_EQ(ReadCause(w.bytes(), 5000, ReadManager), CArchiveException::badClass);
    // A manager made in memory deletes its headers (LSan would see a leak).
    {
        dmConfigMgrHeader_c made;
        made.headers.items.push_back(new dmConfigHeader_c);
    }
    // An unregistered archive: the reader of the fields says so.
    CMemFile file;
    Bytes bytes = Fixture(5000);
    file.Write(bytes.data(), bytes.size());
    file.SeekToBegin();
    CArchive bare(&file, CArchive::load);
    try {
        ReadManager(bare);
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::genericException);
    }
}

TEST(ConfigHeaders, ReadingStepsOfTheDocumentReader)
{
    TempFolder folder;
    auto readWith = [&](const std::string& name, docwriter::CompoundWriter w, bool* read) {
        std::string path = folder.file(name, w.build());
        CString wide = suAnsiToWide(path);
        auto storage = suDocStorageCache::open(wide, false);
        EXPECT_NE(storage, nullptr);
        dlDocReader reader;
        reader.activeConfigName = u"previous";
        *read = storage && reader.readConfigurationHeader(*storage);
        if (storage) {
            // Stream and sub-storage are closed however the step ended.
            EXPECT_EQ(storage->subStorage(), nullptr) << name;
            EXPECT_THROW(storage->archive(), CArchiveException) << name;
        }
        suDocStorageCache::remove(wide);
        return reader.activeConfigName;
    };
    docwriter::DocumentLayout layout;
    bool read = false;

    layout.modelVersion = 2069;
    layout.configs = std::vector<ConfigEntry>{{u"A", 2}, {u"B", 1}, {u"C", 1}};
    EXPECT_EQ(readWith("2069.ilfprt", docwriter::BuildDocument(layout), &read), u"B");
    EXPECT_TRUE(read);
    layout.modelVersion = 2070;
    EXPECT_EQ(readWith("2070.ilfprt", docwriter::BuildDocument(layout), &read), u"B");
    EXPECT_TRUE(read);
    layout.configs = std::vector<ConfigEntry>{{u"A", 2}};
    EXPECT_EQ(readWith("none.ilfprt", docwriter::BuildDocument(layout), &read), u"previous");
    EXPECT_TRUE(read);

    // A missing stream, a cut stream, another class: no header.
    layout.configs.reset();
    EXPECT_EQ(readWith("missing.ilfprt", docwriter::BuildDocument(layout), &read), u"previous");
    EXPECT_FALSE(read);
    docwriter::CompoundWriter cut = docwriter::BuildDocument(layout);
    Bytes bytes = Fixture(2070);
    cut.addStream("Contents/CMgrHdr2", Bytes(bytes.begin(), bytes.begin() + 40));
    EXPECT_EQ(readWith("cut.ilfprt", std::move(cut), &read), u"previous");
    EXPECT_FALSE(read);
    docwriter::CompoundWriter other = docwriter::BuildDocument(layout);
    ArchiveWriter w;
    w.beginObject("dmConfigHeader_c");
    w.i32(1).wideString(u"X").i32(0);
    other.addStream("Contents/CMgrHdr2", w.bytes());
    EXPECT_EQ(readWith("other.ilfprt", std::move(other), &read), u"previous");
    EXPECT_FALSE(read);
    layout.contents = false;
    EXPECT_EQ(readWith("nocontents.ilfprt", docwriter::BuildDocument(layout), &read), u"previous");
    EXPECT_FALSE(read);
}
