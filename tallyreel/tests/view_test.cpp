// view_test.cpp -- view layout and node name objects: the fields of every
// version, pane numbering and grids beyond four panes, objects read and
// forgotten, damage.
#include <gtest/gtest.h>

#include <tallyreel/view.h>

#include <docwriter/records.h>

#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;

namespace {

std::string DumpXform(const std::unique_ptr<gcXform_c>& xf)
{
    if (!xf)
        return "none";
    const gcXform_c& x = *xf;
    return "t(" + DumpNumber(x.translation_.x) + " " + DumpNumber(x.translation_.y) + " "
        + DumpNumber(x.translation_.z) + ") s " + DumpNumber(x.scale) + " identity "
        + std::to_string(x.rotation.isIdentity) + " row0(" + DumpNumber(x.rotation.rows[0][0]) + " "
        + DumpNumber(x.rotation.rows[0][1]) + " " + DumpNumber(x.rotation.rows[0][2]) + ")";
}

std::string Dump(const uiSplitterInfo_c& s)
{
    std::string out = "  grid " + std::to_string(s.rows) + " x " + std::to_string(s.columns) + " words";
    for (int32_t w : s.layoutWords)
        out += " " + std::to_string(w);
    out += "\n";
    for (int n = 0; n < uiSplitterInfo_c::kPanes; n++) {
        const uiPaneInfo& p = s.panes[n];
        out += "  pane " + std::to_string(n) + ": view " + DumpXform(p.viewTransform) + "; second "
            + DumpXform(p.secondTransform) + "; word " + std::to_string(p.paneWord) + " mode "
            + std::to_string(p.paneMode) + " value " + DumpNumber(p.paneValue) + " name "
            + DumpText(p.paneName) + "\n";
    }
    return out;
}

std::string Dump(const uiUserModelEnv_c& e)
{
    return "name " + DumpText(e.name) + " words " + std::to_string(e.envWord1) + " "
        + std::to_string(e.envWord2) + " " + std::to_string(e.envWord3) + " " + std::to_string(e.envWord4)
        + " " + std::to_string(e.envWord5) + "\n main\n" + Dump(e.mainLayout) + " second\n"
        + Dump(e.secondLayout);
}

docwriter::ModelEnvForm Env()
{
    docwriter::ModelEnvForm env;
    env.name = u"Model";
    env.mainLayout = docwriter::SampleSplitter(2, 2, 0xFFFE);
    env.secondLayout = docwriter::SampleSplitter(1, 2, 0xFFFF);
    for (int i = 0; i < 5; i++)
        env.words[i] = 20 + i;
    return env;
}

Bytes EnvFixture(unsigned version)
{
    ArchiveWriter w;
    docwriter::WriteModelEnv(w, Env(), version);
    w.i32(kSentinel);
    return w.bytes();
}

Bytes SplitterFixture(uint16_t rows, uint16_t columns, unsigned version, uint16_t mode = 7)
{
    ArchiveWriter w;
    docwriter::WriteSplitter(w, docwriter::SampleSplitter(rows, columns, mode), version);
    w.i32(kSentinel);
    return w.bytes();
}

template <class T>
T* ReadOne(VersionedStream& s)
{
    T* object = nullptr;
    s.ar >> object;
    EXPECT_NE(object, nullptr);
    s.expectSentinelAndEnd();
    return object;
}

void ReadEnv(CArchive& ar)
{
    uiUserModelEnv_c* e;
    ar >> e;
}
void ReadSplitter(CArchive& ar)
{
    uiSplitterInfo_c* s;
    ar >> s;
}
void ReadNodeName(CArchive& ar)
{
    moNodeName_c* n;
    ar >> n;
}

} // namespace

TEST(ViewObjects, ModelEnvironmentOfEveryVersion)
{
    // Both sides of every version the environment and its layouts distinguish.
    std::string text;
    for (unsigned v :
         {437u, 438u, 903u, 904u, 1116u, 1117u, 1300u, 1301u, 2277u, 2278u, 3034u, 3035u, 3925u, 3926u}) {
        VersionedStream s(EnvFixture(v), v);
        auto* env = ReadOne<uiUserModelEnv_c>(s);
        ASSERT_NE(env, nullptr);
        text += "version " + std::to_string(v) + ": " + Dump(*env);
    }
    ExpectGolden("uiUserModelEnv_c", text);
}

TEST(ViewObjects, SplitterGridsAndPaneModes)
{
    std::string text;
    struct Case
    {
        uint16_t rows, columns, mode;
        unsigned version;
    };
    // 0xFFFF reads 0 and 0xFFFE 65534; 2 x 2 numbers row by row; 3 x 2 reads
    // six panes and keeps four (the sentinel follows); no rows, no panes.
    const Case cases[] = {{1, 1, 0xFFFF, 5000}, {1, 1, 0xFFFE, 5000}, {2, 2, 7, 5000},
                          {3, 2, 7, 5000},      {0, 3, 7, 5000},      {2, 1, 7, 1116}};
    for (const Case& c : cases) {
        VersionedStream s(SplitterFixture(c.rows, c.columns, c.version, c.mode), c.version);
        auto* splitter = ReadOne<uiSplitterInfo_c>(s);
        ASSERT_NE(splitter, nullptr);
        text += "rows " + std::to_string(c.rows) + " columns " + std::to_string(c.columns) + " mode "
            + std::to_string(c.mode) + " version " + std::to_string(c.version) + ":\n" + Dump(*splitter);
    }
    ExpectGolden("uiSplitterInfo_c", text);

    // A grid far larger than the stream fails before reading its panes.
    ArchiveWriter huge;
    docwriter::SplitterForm form;
    form.rows = 0xFFFF, form.columns = 0xFFFF;
    docwriter::WriteSplitter(huge, form, 5000);
    EXPECT_EQ(ReadCause(huge.bytes(), 5000, ReadSplitter), CArchiveException::endOfFile);
}

TEST(ViewObjects, NodeNamesReadForgottenAndReferencedAgain)
{
    // A node name, then a reference to it: forgetting the first read leaves
    // the reference valid (the load table frees the object once).
    ArchiveWriter w;
    uint32_t index = w.beginObject("moNodeName_c");
    w.wideString(u"Feature \u00E9");
    w.reference(index);
    w.i32(kSentinel);
    VersionedStream s(w.bytes(), 5000);
    moNodeName_c* first = nullptr;
    s.ar >> first;
    ASSERT_NE(first, nullptr);
    std::string text = "name " + DumpText(first->name) + "\n";
    suDeleteObject(first);
    moNodeName_c* again = nullptr;
    s.ar >> again;
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->name, u"Feature \u00E9");
    s.expectSentinelAndEnd();
    ExpectGolden("moNodeName_c", text);

    // Another class where a node name belongs.
    ArchiveWriter other;
    docwriter::WriteSplitter(other, docwriter::SampleSplitter(1, 1), 5000);
    EXPECT_EQ(ReadCause(other.bytes(), 5000, ReadNodeName), CArchiveException::badClass);
}

TEST(ViewObjects, DamageUnknownClassesAndStoring)
{
    for (unsigned v : {437u, 5000u}) {
        ExpectEveryCutEndsAtEndOfFile(EnvFixture(v), v, ReadEnv);
        EXPECT_EQ(ReadCause(WithUnknownFirstClass(EnvFixture(v)), v, ReadEnv), CArchiveException::badClass);
    }
    ExpectEveryCutEndsAtEndOfFile(SplitterFixture(3, 2, 5000), 5000, ReadSplitter);
    ArchiveWriter name;
    docwriter::WriteNodeName(name, u"n");
    ExpectEveryCutEndsAtEndOfFile(name.bytes(), 5000, ReadNodeName);
    EXPECT_EQ(ReadCause(WithUnknownFirstClass(name.bytes()), 5000, ReadNodeName),
              CArchiveException::badClass);

    // A storing archive: nothing is written.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        suArchiveVersionMap registration(&ar);
        uiUserModelEnv_c env;
        env.Serialize(ar);
        moNodeName_c node;
        node.Serialize(ar);
    }
    EXPECT_EQ(file.GetLength(), 0u);
}
