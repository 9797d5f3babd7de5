// layer_test.cpp -- the layer manager: empty maps, repeated numbers,
// absent numbers, the stored form read back, cuts.
#include <gtest/gtest.h>

#include <tallyreel/file.h>
#include <tallyreel/layer.h>

#include <docwriter/displistrecords.h>

#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;

TEST(LayerManager, ReadsBothMaps)
{
    // Two empty maps: the next object starts right after the two counts.
    Bytes empty = WithSentinel([](ArchiveWriter& w) {
        docwriter::WriteLayerMgr(w, {});
        docwriter::WriteLayerMgr(w, {{{3, u"Three"}}, {{3, 30}}});
    });
    VersionedStream s(empty, 5000);
    uiLayerMgr_c* first = nullptr;
    uiLayerMgr_c* second = nullptr;
    s.ar >> first >> second;
    s.expectSentinelAndEnd();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->names.empty());
    EXPECT_TRUE(first->values.empty());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->layerValue(3), 30);

    // A repeated number keeps the last name and value; an absent one has
    // value 0 and no name.
    Bytes repeated = WithSentinel([](ArchiveWriter& w) {
        docwriter::WriteLayerMgr(w, {{{1, u"a"}, {2, u"b"}, {1, u"c"}}, {{1, 5}, {1, 6}}});
    });
    VersionedStream r(repeated, 5000);
    uiLayerMgr_c* m = nullptr;
    r.ar >> m;
    r.expectSentinelAndEnd();
    ASSERT_NE(m, nullptr);
    CString name;
    EXPECT_TRUE(m->layerName(1, name));
    EXPECT_EQ(name, u"c");
    EXPECT_EQ(m->layerValue(1), 6);
    EXPECT_EQ(m->layerValue(2), 0);
    EXPECT_EQ(m->layerValue(9), 0);
    EXPECT_FALSE(m->layerName(9, name));
    EXPECT_EQ(name, u"c");
    m->addLayer(9, u"nine", 90);
    EXPECT_EQ(m->layerValue(9), 90);

    ExpectEveryCutEndsAtEndOfFile(repeated, 5000, [](CArchive& ar) {
        uiLayerMgr_c* l;
        ar >> l;
    });
    EXPECT_EQ(ReadCause(WithUnknownFirstClass(repeated), 5000,
                        [](CArchive& ar) {
                            uiLayerMgr_c* l;
                            ar >> l;
                        }),
              CArchiveException::badClass);
}

TEST(LayerManager, StoresWhatItReads)
{
    uiLayerMgr_c m;
    m.addLayer(-4, u"minus", 7);
    m.addLayer(12, u"twelve", 1);
    CMemFile file;
    {
        CArchive out(&file, CArchive::store);
        m.Serialize(out);
        out.Close();
    }
    file.SeekToBegin();
    CArchive in(&file, CArchive::load);
    uiLayerMgr_c back;
    back.Serialize(in);
    EXPECT_EQ(back.names, m.names);
    EXPECT_EQ(back.values, m.values);
}
