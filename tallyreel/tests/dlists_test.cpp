// dlists_test.cpp -- the "DisplayLists" stream: the whole sample read
// exactly (sentinel behind), both sides of every version it distinguishes,
// records, sketch pictures, the assembly's stand-in, and documents through
// the document reader (empty models, the stop flag, every cut).
#include <gtest/gtest.h>

#include <tallyreel/dlists.h>
#include <tallyreel/doccache.h>
#include <tallyreel/layer.h>
#include <tallyreel/reader.h>

#include <docwriter/displistrecords.h>
#include <docwriter/document.h>

#include "testdoc.h"
#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;
using docwriter::DisplayListsForm;

namespace {

Bytes Stream(const DisplayListsForm& form, unsigned version, bool sentinel = true)
{
    Bytes b = docwriter::WriteDisplayLists(form, version);
    if (sentinel) {
        ArchiveWriter w;
        w.i32(kSentinel);
        b.insert(b.end(), w.bytes().begin(), w.bytes().end());
    }
    return b;
}

struct Lists
{
    gcXform_c modelXform;
    int32_t configValue = 3;
    bool configFlag = true;
};

// Reads the stream into new part lists; the sentinel must follow.
std::unique_ptr<CPartDisplayLists> ReadPart(const Bytes& bytes, unsigned version, Lists* values = nullptr)
{
    Lists local;
    Lists& v = values ? *values : local;
    VersionedStream s(bytes, version);
    auto lists = std::make_unique<CPartDisplayLists>();
    lists->read(s.ar, v.modelXform, v.configValue, v.configFlag);
    s.expectSentinelAndEnd();
    return lists;
}

int ItemListCount(const CDisplayListsBase& l)
{
    return int(l.displayItemLists.GetSize());
}

} // namespace

TEST(DisplayLists, ReadsTheWholeSample)
{
    DisplayListsForm form = docwriter::SampleDisplayLists(5000);
    Lists values;
    std::unique_ptr<CPartDisplayLists> lists = ReadPart(Stream(form, 5000), 5000, &values);
    EXPECT_EQ(lists->bounds.radius, form.bounds.radius);
    EXPECT_EQ(values.modelXform.translation()->z, 9.0);
    // The second record's values stay.
    EXPECT_EQ(lists->viewXform.translation()->x, 4.0);
    EXPECT_EQ(lists->viewXform2.scale, 3.0);
    EXPECT_EQ(values.configValue, 6);
    EXPECT_FALSE(values.configFlag);
    // One object per record: a layer manager (a registered class read by
    // its own Serialize), then null.
    ASSERT_EQ(lists->displayObjects.GetSize(), 2u);
    auto* layers = dynamic_cast<uiLayerMgr_c*>(lists->displayObjects.GetAt(0));
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->layerValue(2), 20);
    EXPECT_EQ(lists->displayObjects.GetAt(1), nullptr);
    ASSERT_EQ(ItemListCount(*lists), 2);
    auto* first = static_cast<uoDisplayItemList*>(lists->displayItemLists.GetAt(0));
    EXPECT_EQ(first->count(), int(docwriter::ReadDisplayKinds().size()));
    EXPECT_EQ(first->blockSize(), 50000);
    auto* second = static_cast<uoDisplayItemList*>(lists->displayItemLists.GetAt(1));
    EXPECT_EQ(second->count(), 2);
    ASSERT_NE(lists->lineFonts, nullptr);
    uiLFConfig_c section;
    ASSERT_TRUE(lists->lineFonts->lookup(u"Section", section));
    EXPECT_EQ(section.name, u"HIDDEN");
    ASSERT_NE(lists->lights, nullptr);
    EXPECT_EQ(lists->lights->GetSize(), 1u);
    EXPECT_NE(lists->appearance, nullptr);
    EXPECT_EQ(lists->tess.GetSize(), 1u);
    ASSERT_NE(lists->scene, nullptr);
    EXPECT_EQ(lists->scene->isSpherical(), 1);
    EXPECT_FALSE(lists->isEmpty());
    EXPECT_EQ(lists->isAssembly(), 0);
    EXPECT_FALSE(lists->convert(nullptr, u"x"));

    suObArray taken;
    int index = lists->takeObjects(taken);
    EXPECT_EQ(index, int(taken.GetSize()) - 1);
    EXPECT_EQ(lists->appearance, nullptr);
    EXPECT_GE(taken.GetSize(), 2u);
}

TEST(DisplayLists, EveryVersionGate)
{
    struct Case
    {
        unsigned version;
        std::function<void(const CPartDisplayLists&, const Lists&)> check;
    };
    const Case cases[] = {
        {766, [](const CPartDisplayLists& l, const Lists&) { EXPECT_EQ(l.lineFonts, nullptr); }},
        {767, [](const CPartDisplayLists& l, const Lists&) { EXPECT_NE(l.lineFonts, nullptr); }},
        // One list before the environment, none in the records.
        {772, [](const CPartDisplayLists& l, const Lists&) { EXPECT_EQ(ItemListCount(l), 1); }},
        {773, [](const CPartDisplayLists& l, const Lists&) { EXPECT_EQ(ItemListCount(l), 2); }},
        {1899, nullptr},
        {1900, nullptr},
        {2374, [](const CPartDisplayLists&, const Lists& v) { EXPECT_FALSE(v.configFlag); }},
        {2998, nullptr},
        {2999, nullptr},
        {3228,
         [](const CPartDisplayLists&, const Lists& v) { EXPECT_EQ(v.modelXform.translation()->z, 0.0); }},
        {3229,
         [](const CPartDisplayLists&, const Lists& v) { EXPECT_EQ(v.modelXform.translation()->z, 9.0); }},
        {3934, [](const CPartDisplayLists& l, const Lists&) { EXPECT_EQ(l.scene, nullptr); }},
        {3935,
         [](const CPartDisplayLists& l, const Lists&) {
             ASSERT_NE(l.scene, nullptr);
             EXPECT_EQ(l.scene->isSpherical(), 1);
         }},
        {4042, nullptr},
        {4043, nullptr},
        {4589, nullptr},
        {4590, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        DisplayListsForm form = docwriter::SampleDisplayLists(c.version);
        form.oldItems = {form.records[1].items};
        Lists values;
        std::unique_ptr<CPartDisplayLists> lists = ReadPart(Stream(form, c.version), c.version, &values);
        EXPECT_EQ(values.configValue, 6);
        EXPECT_NE(lists->appearance, nullptr);
        if (c.check)
            c.check(*lists, values);
    }
    // A cubical scene, and kinds that make none.
    for (int32_t kind : {1, 0, 3, -1}) {
        DisplayListsForm form = docwriter::SampleDisplayLists(5000);
        form.sceneKind = kind;
        if (kind != 1)
            form.scene.reset();
        std::unique_ptr<CPartDisplayLists> lists = ReadPart(Stream(form, 5000), 5000);
        EXPECT_EQ(lists->scene != nullptr, kind == 1) << kind;
    }
}

TEST(DisplayLists, RecordsAndSectionsThatHoldLittle)
{
    // No records: the lights, appearance and tessellation are still read.
    DisplayListsForm none = docwriter::SampleDisplayLists(5000);
    none.records.clear();
    std::unique_ptr<CPartDisplayLists> l = ReadPart(Stream(none, 5000), 5000);
    EXPECT_EQ(l->displayObjects.GetSize(), 0u);
    EXPECT_NE(l->appearance, nullptr);
    EXPECT_EQ(l->lights->GetSize(), 1u);
    EXPECT_FALSE(l->isEmpty());
    // A negative count is no record.
    none.recordCount = -3;
    EXPECT_EQ(ReadPart(Stream(none, 5000), 5000)->displayObjects.GetSize(), 0u);

    // Present 0, and more 0: nothing further is read.
    DisplayListsForm absent;
    absent.present = 0;
    EXPECT_TRUE(ReadPart(Stream(absent, 5000), 5000)->isEmpty());
    DisplayListsForm stop;
    stop.more = 0;
    std::unique_ptr<CPartDisplayLists> s = ReadPart(Stream(stop, 5000), 5000);
    EXPECT_TRUE(s->isEmpty());
    EXPECT_EQ(s->lights, nullptr);

    // A sketch count cut off by the end of the stream: no pictures, no
    // failure (a version without the items after it).
    DisplayListsForm cut = docwriter::SampleDisplayLists(3000);
    Bytes bytes = Stream(cut, 3000, false);
    size_t sketches = 0;
    {
        DisplayListsForm noSketch = cut;
        noSketch.sketches.clear();
        sketches = Stream(noSketch, 3000, false).size() - 4;
    }
    bytes.resize(sketches + 2);
    {
        VersionedStream st(bytes, 3000);
        CPartDisplayLists lists;
        Lists v;
        lists.read(st.ar, v.modelXform, v.configValue, v.configFlag);
        EXPECT_EQ(st.ar.remaining(), 0u);
        EXPECT_NE(lists.appearance, nullptr);
    }

    // Null pictures drop their transform; pictures are let go at the end.
    DisplayListsForm pictures = docwriter::SampleDisplayLists(5000);
    pictures.sketches = {std::nullopt, docwriter::SampleSketchBitmap(1, 1),
                         docwriter::SampleSketchBitmap(2, 1)};
    ReadPart(Stream(pictures, 5000), 5000);
}

TEST(DisplayLists, AssemblyShadedData)
{
    DisplayListsForm form = docwriter::SampleDisplayLists(5000);
    form.assembly = true;
    for (int components : {0, 2}) {
        form.components.tessellations = {form.part};
        form.components.components.assign(size_t(components), docwriter::ShadedComponentForm{});
        Bytes bytes = Stream(form, 5000);
        VersionedStream s(bytes, 5000);
        CAssmDisplayLists lists;
        Lists v;
        lists.read(s.ar, v.modelXform, v.configValue, v.configFlag);
        s.expectSentinelAndEnd();
        EXPECT_EQ(lists.isAssembly(), 1);
        EXPECT_NE(lists.scene, nullptr);
        EXPECT_FALSE(lists.isEmpty());
        ASSERT_EQ(lists.components.GetSize(), size_t(components));
        if (components) {
            EXPECT_EQ(lists.components.component(0)->partTess, lists.components.component(1)->partTess);
            // The parts' looks (one, shared) and the lists' appearance.
            suObArray taken;
            EXPECT_EQ(lists.takeObjects(taken), 1);
            EXPECT_EQ(taken.GetSize(), 2u);
            EXPECT_EQ(lists.appearance, nullptr);
        }
    }
}

namespace {

struct Outcome
{
    int result;
    std::unique_ptr<dlModel> model;
    std::unique_ptr<dlDocReader> reader;
};

Outcome ReadDocument(const std::string& path)
{
    Outcome o;
    o.reader = std::make_unique<dlDocReader>();
    dlModel* model = nullptr;
    o.result = o.reader->readDocument(suAnsiToWide(path), &model);
    o.model.reset(model);
    EXPECT_EQ(suDocStorageCache::lookup(suAnsiToWide(path)), nullptr);
    return o;
}

std::string Document(const TempFolder& folder, const Bytes& lists, unsigned version = 5000)
{
    docwriter::DocumentLayout layout;
    layout.modelVersion = version;
    layout.displayLists = lists;
    return folder.file("lists.ilfprt", docwriter::BuildDocument(layout).build());
}

} // namespace

TEST(DisplayLists, DocumentsThroughTheReader)
{
    TempFolder folder;
    // Lists holding nothing give the empty model.
    DisplayListsForm absent;
    absent.present = 0;
    DisplayListsForm nothing;
    nothing.more = 0;
    for (const DisplayListsForm& f : {absent, nothing}) {
        Outcome o = ReadDocument(Document(folder, docwriter::WriteDisplayLists(f, 5000)));
        EXPECT_EQ(o.result, dlReadDone);
        ASSERT_NE(o.model, nullptr);
        EXPECT_EQ(o.model->HasNoDisplayLists, 1);
    }
    // A full document: a model with the constructor's values, the reader's
    // values from the stream.
    std::string full =
        Document(folder, docwriter::WriteDisplayLists(docwriter::SampleDisplayLists(5000), 5000));
    Outcome o = ReadDocument(full);
    EXPECT_EQ(o.result, dlReadDone);
    ASSERT_NE(o.model, nullptr);
    EXPECT_EQ(o.model->HasNoDisplayLists, 0);
    EXPECT_EQ(o.model->DocumentVersion, 5000);
    EXPECT_EQ(o.reader->configValue, 6);
    EXPECT_FALSE(o.reader->configFlag);
    EXPECT_EQ(o.reader->modelXform.translation()->z, 9.0);

    // The stop flag: no model, and the document leaves the cache.
    g_terminateLoad = true;
    Outcome stopped = ReadDocument(full);
    g_terminateLoad = false;
    EXPECT_EQ(stopped.result, dlReadDone);
    EXPECT_EQ(stopped.model, nullptr);
    EXPECT_EQ(suDocStorageCache::size(), 0u);
}

TEST(DisplayLists, EveryCutKeepsWhatWasRead)
{
    // Every section of the stream, each kept small.
    DisplayListsForm form = docwriter::SampleDisplayLists(5000);
    form.records[0].items.resize(6);
    form.scene = docwriter::RendererSceneForm{};
    form.appearance = docwriter::VisualPropertiesForm{};
    form.modelEnv.reset();
    Bytes all = docwriter::WriteDisplayLists(form, 5000);
    // Every cut of the stream: the archive's end of file, what was read
    // before it kept (and freed with the lists).
    size_t previousObjects = 0;
    for (size_t n = 0; n < all.size(); n++) {
        VersionedStream s(Bytes(all.begin(), all.begin() + long(n)), 5000);
        CPartDisplayLists lists;
        Lists v;
        int cause = 0;
        try {
            lists.read(s.ar, v.modelXform, v.configValue, v.configFlag);
        } catch (const CArchiveException& e) {
            cause = e.m_cause;
        }
        ASSERT_EQ(cause, CArchiveException::endOfFile) << n;
        size_t objects = lists.displayObjects.GetSize();
        ASSERT_GE(objects, previousObjects) << n; // a longer cut keeps at least as much
        previousObjects = objects;
    }
    EXPECT_EQ(previousObjects, 2u);

    // Through the document reader: every cut gives result 18 and a model.
    TempFolder folder;
    for (size_t n = 0; n < all.size(); n += 1 + n / 8) {
        Outcome o = ReadDocument(Document(folder, Bytes(all.begin(), all.begin() + long(n))));
        ASSERT_EQ(o.result, dlReadDone) << n;
        ASSERT_NE(o.model, nullptr) << n;
    }
}
