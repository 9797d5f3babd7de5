// viewer_test.cpp -- the viewer data of assembly components: what each
// version stores, the flag and mode rules, the name tables and the copy.
#include <gtest/gtest.h>

#include <tallyreel/viewer.h>
#include <tallyreel/visprops.h>

#include <docwriter/componentrecords.h>

#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;
using docwriter::ViewerDataForm;

namespace {

Bytes ViewerBytes(const ViewerDataForm& f, unsigned version)
{
    return WithSentinel([&](ArchiveWriter& w) { docwriter::WriteViewerData(w, f, version); });
}

// The record read from its stream (alive with the stream, whose load
// table owns the visual properties).
struct ReadViewer
{
    ReadViewer(const ViewerDataForm& f, unsigned version)
        : s(ViewerBytes(f, version), version)
    {
        r.Serialize(s.ar);
        s.expectSentinelAndEnd();
    }
    VersionedStream s;
    moViewerComponentData_c r;
};

ViewerDataForm FullViewer()
{
    ViewerDataForm f;
    f.transform.translation[0] = 3;
    f.visual = docwriter::SampleVisualProperties();
    f.numbers = {7, 8, 9};
    f.mode = 2;
    f.names = {u"beta", u"alpha", u"", u"beta"};
    f.map = {{u"k", {u"v1", u"v2"}}, {u"", {u"lost"}}, {u"k", {u"v3", u""}}};
    return f;
}

} // namespace

TEST(ViewerData, FieldsByVersion)
{
    struct Case
    {
        unsigned version;
        int32_t value15, mode, value18, visible, value6, value7, value22, value23, value24, value16, value26;
        double real20;
        size_t numbers, names, keys;
        int32_t value33;
    };
    // FullViewer stores mode 2, so values 18 and 19 follow the mode.
    const Case cases[] = {
        {1896, 0, 6, 0, 1, 0, 1, 1, -1, 0, 0, 0, 0.0, 0, 0, 0, 0},
        {1897, 15, 6, 0, 1, 0, 1, 1, -1, 0, 0, 0, 0.0, 0, 0, 0, 0},
        {2149, 15, 6, 0, 1, 0, 1, 1, -1, 0, 0, 0, 0.0, 3, 0, 0, 0},
        {2725, 15, 2, 18, 1, 0, 1, 1, -1, 0, 0, 0, 0.0, 3, 0, 0, 0},
        {2971, 15, 2, 18, 1, 0, 1, 1, -1, 0, 0, 0, 20.5, 3, 0, 0, 0},
        {3551, 15, 2, 18, 0, 0, 1, 22, 23, 0, 0, 0, 20.5, 3, 0, 0, 0},
        {3555, 15, 2, 18, 0, 0, 1, 22, 23, 24, 0, 0, 20.5, 3, 0, 0, 0},
        {4271, 15, 2, 18, 0, 0, 1, 22, 23, 24, 16, 26, 20.5, 3, 0, 0, 0},
        {4832, 15, 2, 18, 0, 66, 77, 22, 23, 24, 16, 26, 20.5, 3, 2, 0, 0},
        {4835, 15, 2, 18, 0, 66, 77, 22, 23, 24, 16, 26, 20.5, 3, 2, 1, 0},
        {5000, 15, 2, 18, 0, 66, 77, 22, 23, 24, 16, 26, 20.5, 3, 2, 1, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ViewerDataForm f = FullViewer();
        f.visible = 0;
        ReadViewer read(f, c.version);
        const moViewerComponentData_c& r = read.r;
        EXPECT_EQ(r.getName(), u"Part-1@Top");
        EXPECT_EQ(r.getFileName(), u"part.ilfprt");
        EXPECT_EQ(r.getXform()->translation()->component(0), 3.0);
        ASSERT_NE(r.getVisualProperties(), nullptr);
        EXPECT_EQ(r.value11, 111u);
        EXPECT_EQ(r.time, 1000);
        EXPECT_EQ(r.text14, u"t14");
        EXPECT_EQ(r.value15, c.value15);
        EXPECT_EQ(r.numbers.size(), c.numbers);
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_EQ(r.value18, c.value18);
        EXPECT_EQ(r.real20, c.real20);
        EXPECT_EQ(r.getVisible(), c.visible);
        EXPECT_EQ(r.value6, c.value6);
        EXPECT_EQ(r.value7, c.value7);
        EXPECT_EQ(r.value22, c.value22);
        EXPECT_EQ(r.value23, c.value23);
        EXPECT_EQ(r.value24, c.value24);
        EXPECT_EQ(r.value16, c.value16);
        EXPECT_EQ(r.value26, c.value26);
        EXPECT_EQ(r.names.size(), c.names);
        EXPECT_EQ(r.nameMap.size(), c.keys);
        EXPECT_EQ(r.value33, c.value33);
        EXPECT_EQ(r.value21, 0);
        EXPECT_EQ(r.value34, 0);
    }
}

TEST(ViewerData, FlagAndModeRules)
{
    // Flag 9 is kept as 0/1 below 2131 and as stored from 2131.
    for (auto [version, expected] : {std::pair{2130u, 1}, std::pair{2131u, 7}}) {
        ViewerDataForm f;
        f.flag9 = 7;
        EXPECT_EQ(ReadViewer(f, version).r.flag9, expected) << version;
    }
    // Mode 6 is followed directly by the real; any other mode by two ints.
    for (int32_t mode : {6, 0, 7}) {
        ViewerDataForm f;
        f.mode = mode;
        ReadViewer read(f, 2971);
        const moViewerComponentData_c& r = read.r;
        EXPECT_EQ(r.mode, mode);
        EXPECT_EQ(r.real20, 20.5);
        EXPECT_EQ(r.value19, mode == 6 ? 1 : 19);
    }
}

TEST(ViewerData, NamesAndMapsMerge)
{
    ReadViewer read(FullViewer(), 5000);
    moViewerComponentData_c& r = read.r;
    EXPECT_EQ(r.names, (std::set<CString>{u"alpha", u"beta"}));
    ASSERT_EQ(r.nameMap.size(), 1u);
    EXPECT_EQ(r.nameMap.at(u"k"), (std::set<CString>{u"v1", u"v2", u"v3"}));
    EXPECT_TRUE(r.hasName(u"alpha"));
    EXPECT_FALSE(r.hasName(u""));
    EXPECT_TRUE(r.hasKey(u"k"));
    EXPECT_FALSE(r.hasKey(u"lost"));
    EXPECT_EQ(r.addMapping(u"k", u""), 0);
    EXPECT_EQ(r.addMapping(u"", u"x"), 0);
    EXPECT_EQ(r.addMapping(u"j", u"x"), 1);

    // Code units order the names: "Z" (0x5A) before "a" before U+00E9.
    moViewerComponentData_c ordered;
    for (const CString& n : {CString(u"\u00e9"), CString(u"a"), CString(u"Z")})
        ordered.addName(n);
    EXPECT_EQ(*ordered.names.begin(), u"Z");
    EXPECT_EQ(*ordered.names.rbegin(), u"\u00e9");
}

TEST(ViewerData, AssignmentCopiesValuesClonesLooksAndMergesTables)
{
    ReadViewer read(FullViewer(), 5000);
    const moViewerComponentData_c& source = read.r;

    moViewerComponentData_c target(u"Old", gcXform_c(), gcBox_c(), new moVisualProperties_c);
    target.addName(u"gamma");
    target.numbers = {1};
    target.value16 = 5;
    target = source;
    EXPECT_EQ(target.getName(), u"Part-1@Top");
    EXPECT_EQ(target.mode, 2);
    EXPECT_EQ(target.value22, 22);
    EXPECT_EQ(target.texts28[2], u"c");
    EXPECT_EQ(target.names, (std::set<CString>{u"alpha", u"beta", u"gamma"}));
    EXPECT_EQ(target.nameMap.at(u"k").size(), 3u);
    EXPECT_EQ(target.numbers, (std::vector<uint32_t>{1})); // not copied
    EXPECT_EQ(target.value16, 5);                          // not copied
    ASSERT_NE(target.getVisualProperties(), nullptr);
    EXPECT_NE(target.getVisualProperties(), source.getVisualProperties()); // a clone
    EXPECT_EQ(target.getVisualProperties()->colour, source.getVisualProperties()->colour);

    // A record without visual properties leaves the target with none.
    const moViewerComponentData_c plain;
    target = plain;
    EXPECT_EQ(target.getVisualProperties(), nullptr);
}

TEST(ViewerData, DamagedStreams)
{
    ExpectEveryCutEndsAtEndOfFile(ViewerBytes(FullViewer(), 5000), 5000, [](CArchive& ar) {
        moViewerComponentData_c r;
        r.Serialize(ar);
    });
    // A count beyond the bytes left ends the read before anything is made:
    // each version's last field is the count of a list (numbers, names, keys).
    for (unsigned version : {2149u, 4832u, 4835u}) {
        Bytes bytes = ViewerBytes(ViewerDataForm{}, version);
        bytes.resize(bytes.size() - 4); // the sentinel
        for (size_t i = bytes.size() - 4; i < bytes.size(); i++)
            bytes[i] = i + 1 == bytes.size() ? 0x7F : 0xFF;
        EXPECT_EQ(ReadCause(bytes, version,
                            [](CArchive& ar) {
                                moViewerComponentData_c r;
                                r.Serialize(ar);
                            }),
                  CArchiveException::endOfFile)
            << version;
    }
}
