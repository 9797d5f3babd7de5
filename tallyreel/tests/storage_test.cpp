// storage_test.cpp -- the open document: versions from element names,
// stream kinds, plain and compressed streams, storing, opening failures and
// the temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tallyreel/storage.h>

#include <docwriter/compress.h>
#include <docwriter/document.h>

#include "testdoc.h"

using docwriter::Bytes;
using docwriter::CompoundWriter;

namespace {

struct Doc
{
    TempFolder folder;
    std::unique_ptr<suDocStorage_c> storage;
    explicit Doc(const CompoundWriter& w, bool writable = false)
    {
        std::string path = folder.file("doc.ilfprt", w.build());
        storage = std::make_unique<suDocStorage_c>(suAnsiToWide(path), writable, nullptr, nullptr);
    }
};

Bytes ReadStream(suDocStorage_c& s)
{
    CArchive* ar = s.archive();
    Bytes out(static_cast<size_t>(s.streamSize()));
    ar->ReadExact(out.data(), out.size());
    return out;
}

} // namespace

TEST(StorageVersions, ComeFromTheElementNames)
{
    struct Case
    {
        std::vector<std::string> names;
        unsigned model;
    };
    const Case cases[] = {
        {{"_MO_VERSION_1234", "A", "B", "C"}, 1234},
        {{"_MO_VERSION_1234", "A", "B"}, 0}, // fewer than four elements
        {{"_MO_VERSION_abc", "A", "B", "C"}, 0},
        {{"x_MO_VERSION_12", "A", "B", "C"}, 0}, // the prefix must stand first
        {{"A", "B", "C", "D"}, 0},
    };
    for (const Case& c : cases) {
        CompoundWriter w;
        for (const std::string& n : c.names)
            w.addStorage(n);
        Doc d(w);
        EXPECT_EQ(d.storage->modelVersion(), c.model) << c.names[0];
    }
    docwriter::DocumentLayout layout;
    layout.modelVersion = 4000;
    layout.dlVersion = 700;
    CompoundWriter w = docwriter::BuildDocument(layout);
    Doc d(w);
    EXPECT_EQ(d.storage->modelVersion(), 4000u);
    EXPECT_EQ(d.storage->displayListVersion(), 700u);
}

TEST(StorageStreams, KindsAreFoundByTheStoredElements)
{
    Bytes plain = docwriter::SamplePlain(9000, 1), packed = docwriter::SamplePlain(9000, 2);
    CompoundWriter w;
    w.addStream("Both", plain);
    docwriter::AddStream(w, "Both", packed, docwriter::StreamForm::Zlb);
    w.addStream("PlainZip", plain);
    docwriter::AddStream(w, "PlainZip", packed, docwriter::StreamForm::Zip);
    docwriter::AddStream(w, "OnlyZip", packed, docwriter::StreamForm::ZipImplode);
    w.addStream("Short__ZLB", Bytes{1, 2, 3});
    Doc d(w);
    suDocStorage_c& s = *d.storage;

    EXPECT_EQ(s.detectCompression(u"Both"), 4);
    ASSERT_EQ(s.openStream(0, u"Both", 1, 0), 1);
    EXPECT_EQ(s.kind(), 4);
    EXPECT_EQ(s.streamSize(), packed.size()); // the plain length
    EXPECT_EQ(ReadStream(s), packed);

    EXPECT_EQ(s.detectCompression(u"PlainZip"), 0);
    ASSERT_EQ(s.openStream(0, u"PlainZip", 1, 0), 1);
    EXPECT_EQ(ReadStream(s), plain);

    ASSERT_EQ(s.openStream(0, u"OnlyZip", 1, 0), 1);
    EXPECT_EQ(s.kind(), 2);
    EXPECT_EQ(ReadStream(s), packed);

    EXPECT_EQ(s.detectCompression(u"Short"), 0); // too short to probe
    EXPECT_EQ(s.openStream(0, u"Short", 1, 0), 0);
    EXPECT_EQ(s.openStream(0, u"Missing", 1, 0), 0);
    EXPECT_EQ(s.closeStream(), 0);
    EXPECT_THROW(s.archive(), CArchiveException);
}

TEST(StorageStreams, SubStoragesAndReopening)
{
    CompoundWriter w;
    w.addStream("Contents/X", Bytes{9, 8, 7});
    w.addStream("Root", Bytes{1});
    Doc d(w);
    suDocStorage_c& s = *d.storage;
    EXPECT_EQ(s.openStream(0, u"Nope", 0, 0), 0);
    ASSERT_EQ(s.openStream(0, u"Contents", 0, 0), 1);
    ASSERT_EQ(s.openStream(0, u"x", 1, 0), 1);
    ASSERT_EQ(s.openStream(0, u"X", 1, 0), 1); // closes the first
    EXPECT_EQ(ReadStream(s), (Bytes{9, 8, 7}));
    EXPECT_EQ(s.openStream(0, u"Root", 1, 0), 0); // looked up in the sub-storage
    EXPECT_EQ(s.closeSubStorage(), 1);
    EXPECT_EQ(s.closeSubStorage(), 0);
    ASSERT_EQ(s.openStream(0, u"Root", 1, 0), 1);
    auto sub = s.subStorage();
    EXPECT_EQ(sub, nullptr);
}

TEST(StorageStreams, DamagedCompressedContentKeepsWhatDecodes)
{
    Bytes plain = docwriter::SamplePlain(250000, 3);
    docwriter::BlockData d = docwriter::BlockEncode(plain, 100000);
    d.bytes.resize(d.headers[2] + 20); // the third block is cut short
    CompoundWriter w;
    w.addStream("S__ZLB", d.bytes);
    Doc doc(w);
    LogCapture log;
    ASSERT_EQ(doc.storage->openStream(0, u"S", 1, 0), 1);
    EXPECT_EQ(ReadStream(*doc.storage), Bytes(plain.begin(), plain.begin() + 200000));
}

TEST(StorageOpen, MissingFilesBadFilesAndStoring)
{
    TempFolder folder;
    CString missing = suAnsiToWide(folder.path() + "/missing.ilfprt");
    try {
        suDocStorage_c s(missing, false, nullptr, nullptr);
        FAIL();
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, STG_E_FILENOTFOUND);
    }
    suDocStorage_c text(suAnsiToWide(folder.file("t.ilfprt", Bytes(600, 'x'))), false, nullptr, nullptr);
    EXPECT_EQ(text.rootStorage(), nullptr);
    suDocStorage_c empty(CString(), false, nullptr, nullptr);
    EXPECT_EQ(empty.rootStorage(), nullptr);
    CompoundWriter damaged;
    damaged.addStream("A", Bytes{1});
    damaged.damage({docwriter::Damage::BadSectorShift, "", 0});
    EXPECT_THROW(
        suDocStorage_c(suAnsiToWide(folder.file("d.ilfprt", damaged.build())), false, nullptr, nullptr),
        COleException);

    // A writable open of a missing path: a storage in memory only.
    {
        suDocStorage_c s(missing, true, nullptr, nullptr);
        ASSERT_NE(s.rootStorage(), nullptr);
        ASSERT_EQ(s.openStream(1, u"Plain", 1, 0), 1);
        *s.archive() << int32_t(42) << CString(u"hi");
        ASSERT_EQ(s.openStream(1, u"Packed", 1, 4), 1);
        for (int i = 0; i < 1000; i++)
            *s.archive() << int32_t(i);
        EXPECT_EQ(s.closeStream(), 1);
        ASSERT_EQ(s.openStream(0, u"Plain", 1, 0), 1);
        int32_t v;
        CString t;
        *s.archive() >> v >> t;
        EXPECT_EQ(v, 42);
        EXPECT_EQ(t, u"hi");
        ASSERT_EQ(s.openStream(0, u"Packed", 1, 0), 1);
        EXPECT_EQ(s.kind(), 4);
        EXPECT_EQ(s.streamSize(), 4000u);
    }
    EXPECT_TRUE(folder.entries().size() == 2u); // t.ilfprt and d.ilfprt only
}

TEST(StorageTemp, CompressedStreamsLeaveNoFileAndTheFolderIsPrivate)
{
    TempFolder tmp, docs;
    std::string saved = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", tmp.path().c_str(), 1);
    {
        CompoundWriter w;
        docwriter::AddStream(w, "S", docwriter::SamplePlain(5000, 1), docwriter::StreamForm::Zlb);
        std::string path = docs.file("x.ilfprt", w.build());
        suDocStorage_c s(suAnsiToWide(path), false, nullptr, nullptr);
        ASSERT_EQ(s.openStream(0, u"S", 1, 0), 1);
        EXPECT_TRUE(tmp.entries().empty());
        s.closeStream();
        EXPECT_TRUE(tmp.entries().empty());
    }
    // The folder is made 0700; a name already taken by another is never used.
    std::string taken = tmp.path() + "/ilt" + std::to_string(getpid());
    ASSERT_EQ(mkdir(taken.c_str(), 0777), 0);
    std::string folder = suWideToAnsi(suDocTempFolder());
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder, taken + "/");
    struct stat st;
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(suWideToAnsi(suDocTempFolder()), folder); // one per process
    rmdir(folder.c_str());
    rmdir(taken.c_str());
    if (saved.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", saved.c_str(), 1);
    EXPECT_EQ(suFindRunningApplication(getpid()), nullptr);
}
