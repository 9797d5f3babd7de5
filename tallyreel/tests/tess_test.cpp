// tess_test.cpp -- tessellation records: faces, bodies and parts in every
// version of their forms, the per-configuration lookups, the release of
// shared appearances, the stop flag and damaged streams.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <cstring>

#include <tallyreel/reader.h>
#include <tallyreel/tess.h>

#include <docwriter/document.h>
#include <docwriter/tessrecords.h>

#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;
using namespace docwriter;

namespace {

template <class T>
T* ReadAs(CArchive& ar)
{
    return ar.readObject<T>();
}

Bytes FaceBytes(const FaceForm& f, unsigned v)
{
    return WithSentinel([&](ArchiveWriter& w) { WriteFace(w, f, v); });
}

Bytes PartBytes(const PartForm& p, unsigned v)
{
    return WithSentinel([&](ArchiveWriter& w) { WritePart(w, p, v); });
}

std::vector<int32_t> IntsOf(const suStoredArray& a)
{
    auto* p = reinterpret_cast<const int32_t*>(a.handle());
    return p ? std::vector<int32_t>(p, p + a.count()) : std::vector<int32_t>{};
}

VisualPropertiesForm Named(const std::u16string& name)
{
    VisualPropertiesForm p;
    p.firstName = name;
    return p;
}

// A face record with every optional part present.
FaceForm FullFace()
{
    FaceForm f = SampleFace(4, 9);
    FaceRecordForm& r = f.tess;
    r.tag = 77;
    r.stripCodes = IntArray({2024});
    r.stripCodeCounts = IntArray({1});
    r.stripFlags = IntArray({0});
    r.legacy1 = IntArray({5, 6});
    r.legacy2 = IntArray({7});
    r.oldParams = StoredArrayForm{24, 1, 1, 1, Bytes(24, 0)};
    r.params = std::vector<float>{1.5f};
    r.value1 = 3;
    r.value2 = 4;
    r.legacyDouble = 2.5;
    r.legacyMark = 1;
    r.dropped = IntArray({1, 2, 3});
    r.value3 = 13;
    r.value4 = 14;
    r.value5 = 15;
    r.value6 = 16;
    r.extra12 = std::pair{IntArray({1}), IntArray({2})};
    r.extra34 = std::pair{IntArray({3}), IntArray({4})};
    AuxForm aux;
    aux.a = 1;
    aux.arrays[4] = IntArray({8, 9});
    aux.vectors = std::array<double, 9>{1, 2, 3, 4, 5, 6, 7, 8, 9};
    r.aux = aux;
    r.droppedNodeName = u"old";
    f.faceValue2 = 21;
    f.values = {{-1, 42}};
    return f;
}

} // namespace

TEST(TessFace, EveryVersionGateOfTheRecord)
{
    const unsigned gates[] = {731,  817,  990,  998,  1182, 1254, 1276, 1332, 1674,
                              1750, 2012, 2090, 2107, 2305, 2407, 2418, 2597, 2673,
                              3000, 3182, 3196, 4056, 4249, 4271, 4458, 4477, 4611};
    const FaceForm form = FullFace();
    for (unsigned g : gates)
        for (unsigned v : {g - 1, g}) {
            SCOPED_TRACE(v);
            VersionedStream s(FaceBytes(form, v), v);
            auto* face = ReadAs<uoTempFaceTessData_c>(s.ar);
            s.expectSentinelAndEnd();
            const uoFaceTessRecord& t = face->tess;
            EXPECT_EQ(t.tag, 77);
            EXPECT_EQ(t.stripCount, 1);
            EXPECT_EQ(IntsOf(t.stripLengths), std::vector<int32_t>{4});
            EXPECT_EQ(t.positions.count(), 4);
            EXPECT_EQ(reinterpret_cast<const float*>(t.positions.handle())[11], 9.0f);
            EXPECT_EQ(t.hasStripCodes, v >= 990 ? 1 : 0);
            EXPECT_EQ(IntsOf(t.stripCodes), v >= 990 ? std::vector<int32_t>{1} : std::vector<int32_t>{});
            EXPECT_EQ(IntsOf(t.stripFlags),
                      v >= 1332 ? std::vector<int32_t>{v < 1750 ? 1 : 0} : std::vector<int32_t>{});
            EXPECT_EQ(t.hasLegacyData, v >= 1254 ? 1 : 0);
            EXPECT_EQ(t.params.count(), v >= 731 ? 1 : 0);
            EXPECT_EQ(t.legacyDouble, v < 4458 ? 2.5 : -1.0);
            EXPECT_EQ(t.legacyFlag, 1);
            EXPECT_EQ(t.value3, v >= 1674 ? 13 : 0);
            EXPECT_EQ(t.value4, v >= 2090 ? 14 : 0);
            EXPECT_EQ(t.value6, v >= 2107 ? 16 : 1);
            EXPECT_EQ(t.uvCount, v >= 2305 ? 4 : 0);
            EXPECT_EQ(t.extraArray3.count(), v >= 4249 ? 1 : 0);
            ASSERT_EQ(t.aux != nullptr, v >= 2407);
            if (t.aux) {
                EXPECT_EQ(IntsOf(t.aux->auxArray5), (std::vector<int32_t>{8, 9}));
                EXPECT_EQ(t.aux->vectors != nullptr, v >= 2418); // read at 3000, not at 2417
            }
            EXPECT_EQ(face->faceId, v >= 4056 ? 9 : 0);
            EXPECT_EQ(face->faceValue2, v >= 4477 ? 21 : -1);
            EXPECT_EQ(face->valueFor(3), v >= 4611 ? 42 : 0);
            EXPECT_EQ(face->visualPropertiesFor(12)->firstName, v >= 2860 ? u"Blue steel" : u"");
        }
}

TEST(TessFace, LookupsStripCodesAndParameters)
{
    {
        FaceForm f = SampleFace(3, 1);
        VersionedStream s(FaceBytes(f, 4000), 4000);
        auto* face = ReadAs<uoTempFaceTessData_c>(s.ar);
        for (int32_t key : {-1, 0, 7})
            EXPECT_NE(face->visualPropertiesFor(key), nullptr);
    }
    {
        FaceForm f = SampleFace(3, 1);
        f.visualProperties = {{5, Named(u"five")}};
        VersionedStream s(FaceBytes(f, 4500), 4500);
        auto* face = ReadAs<uoTempFaceTessData_c>(s.ar);
        EXPECT_EQ(face->visualPropertiesFor(5), nullptr); // one entry: asked under -1
        f.visualProperties = {{5, Named(u"five")}, {6, Named(u"six")}};
        VersionedStream t(FaceBytes(f, 4500), 4500);
        face = ReadAs<uoTempFaceTessData_c>(t.ar);
        EXPECT_EQ(face->visualPropertiesFor(5)->firstName, u"five");
        EXPECT_EQ(face->visualPropertiesFor(7), nullptr);
        EXPECT_EQ(face->visualProperties.size(), 2u); // lookups insert nothing
    }
    {
        FaceForm f = SampleFace(3, 1);
        VersionedStream s(FaceBytes(f, 5000), 5000);
        EXPECT_EQ(ReadAs<uoTempFaceTessData_c>(s.ar)->valueFor(2), 0);
    }
    {
        FaceForm f = SampleFace(3, 1);
        f.tess.stripCount = 3;
        f.tess.stripCodes = IntArray({2024, 9, 2016});
        f.tess.stripCodeCounts = IntArray({1, 1, 1});
        VersionedStream s(FaceBytes(f, 5000), 5000);
        EXPECT_EQ(IntsOf(ReadAs<uoTempFaceTessData_c>(s.ar)->tess.stripCodes),
                  (std::vector<int32_t>{1, 9, 2016}));
    }
    {
        // Hostile walks stay inside the arrays: more strips than counts,
        // steps past the codes, negative steps.
        FaceForm f = SampleFace(3, 1);
        f.tess.stripCount = 1000;
        f.tess.stripCodes = IntArray({2016, 2024});
        f.tess.stripCodeCounts = IntArray({1, 1000000, -5});
        VersionedStream s(FaceBytes(f, 5000), 5000);
        EXPECT_EQ(IntsOf(ReadAs<uoTempFaceTessData_c>(s.ar)->tess.stripCodes), (std::vector<int32_t>{0, 1}));
    }
    {
        FaceForm f = SampleFace(3, 1);
        f.tess.stripCodeCounts = IntArray({1});
        VersionedStream s(FaceBytes(f, 900), 900);
        EXPECT_EQ(ReadAs<uoTempFaceTessData_c>(s.ar)->tess.hasStripCodes, 0);
        s.expectSentinelAndEnd();
    }
    {
        FaceForm f = SampleFace(3, 1);
        f.tess.params = std::vector<float>{1.5f, 2.0f};
        VersionedStream s(FaceBytes(f, 820), 820);
        const uoFaceTessRecord& t = ReadAs<uoTempFaceTessData_c>(s.ar)->tess;
        ASSERT_EQ(t.params.count(), 2);
        auto* entries = reinterpret_cast<const uoTessParam*>(t.params.handle());
        EXPECT_EQ(entries[0].kind, 0);
        EXPECT_EQ(entries[0].value, 1.5);
        EXPECT_EQ(entries[0].second, 0.0);
        EXPECT_EQ(entries[1].value, 2.0);
        EXPECT_EQ(t.paramsStamp, 0u);
        EXPECT_EQ(t.paramsPresent, 1);
    }
    uoFaceTessRecord made;
    made.addParam(uoTessParam{1, 0, 3.0, 4.0});
    EXPECT_EQ(made.params.count(), 1);
    EXPECT_GT(made.paramsStamp, 130000000000000000ull); // after 2012, in ticks since 1601
}

TEST(TessBody, VersionsAndForeignElements)
{
    {
        BodyForm b;
        b.faces.push_back(SampleFace(3, 1));
        b.bodyValue = 8;
        b.props.push_back({-1, Named(u"body")});
        VersionedStream s(WithSentinel([&](ArchiveWriter& w) { WriteBody(w, b, 2000); }), 2000);
        auto* body = ReadAs<uoTempBodyTessData_c>(s.ar);
        s.expectSentinelAndEnd();
        EXPECT_EQ(body->bodyValue, -1);
        EXPECT_TRUE(body->propInfo.empty());
        EXPECT_EQ(body->propInfoFor(-1), nullptr);
        EXPECT_EQ(body->visualPropertiesFor(0), nullptr);
        EXPECT_EQ(body->GetSize(), 1u);
    }
    for (unsigned v : {2890u, 2891u, 4270u, 4271u, 4341u, 4342u}) {
        SCOPED_TRACE(v);
        BodyForm b;
        b.flag = 1;
        b.bodyValue = 8;
        b.value3 = 9;
        b.props = {{2, Named(u"two"), 0, 4, 5, 6}, {3, Named(u"three")}};
        b.decals.push_back(SampleDecalRecord());
        VersionedStream s(WithSentinel([&](ArchiveWriter& w) { WriteBody(w, b, v); }), v);
        auto* body = ReadAs<uoTempBodyTessData_c>(s.ar);
        s.expectSentinelAndEnd();
        EXPECT_EQ(body->flag, 1);
        EXPECT_EQ(body->bodyValue, 8);
        EXPECT_EQ(body->decals.size(), v >= 4056 ? 1u : 0u);
        if (v < 2891) {
            EXPECT_TRUE(body->propInfo.empty());
        } else if (v < 4271) {
            EXPECT_EQ(body->visualPropertiesFor(17)->firstName, u"two");
            EXPECT_EQ(body->propInfoFor(17)->shown, 1);
        } else {
            EXPECT_EQ(body->visualPropertiesFor(3)->firstName, u"three");
            EXPECT_EQ(body->propInfoFor(2)->shown, v >= 4342 ? 0 : 1);
            EXPECT_EQ(body->propInfoFor(2)->value3, v >= 4342 ? 6 : 1);
        }
    }
    BodyForm nested;
    nested.faces.push_back(SampleFace(3, 1));
    nested.nestedBodies = 1;
    VersionedStream s(WithSentinel([&](ArchiveWriter& w) { WriteBody(w, nested, 5000); }), 5000);
    try {
        ReadAs<uoTempBodyTessData_c>(s.ar);
        ADD_FAILURE() << "a body in the face array was taken";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::genericException);
        EXPECT_EQ(e.m_lOsError, -1);
        EXPECT_TRUE(e.m_strFileName.empty());
    }
}

TEST(TessPart, VersionsStampAndStopFlag)
{
    const char* oldTz = std::getenv("TZ");
    std::string savedTz = oldTz ? oldTz : "";
    setenv("TZ", "EST5", 1);
    tzset();
    {
        PartForm p;
        p.bodies.resize(1);
        p.visualProperties = {{-1, Named(u"part")}};
        VersionedStream s(PartBytes(p, 1200), 1200);
        auto* part = ReadAs<uoTempPartTessData_c>(s.ar);
        s.expectSentinelAndEnd();
        EXPECT_EQ(part->stamp, 631152000 + 5 * 3600);
        EXPECT_EQ(part->visualPropertiesFor(4)->firstName, u"");
        EXPECT_EQ(part->atLeast2160, 0);
    }
    if (oldTz)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    PartForm p;
    p.bodies.resize(2);
    p.visualProperties = {{1, Named(u"one")}, {4, Named(u"four")}};
    p.stamp = 1234567890123;
    p.listA = {1, 2};
    p.listB = {3, 4};
    p.decals = {SampleDecalRecord(), SampleDecalRecord()};
    p.configIndex = 4;
    p.trailingValue = 77;
    for (unsigned v : {4000u, 4335u, 4336u, 4860u, 4861u}) {
        SCOPED_TRACE(v);
        VersionedStream s(PartBytes(p, v), v);
        auto* part = ReadAs<uoTempPartTessData_c>(s.ar);
        s.expectSentinelAndEnd();
        EXPECT_EQ(part->GetSize(), 2u);
        EXPECT_EQ(part->stamp, 1234567890123);
        EXPECT_EQ(part->listCount, 2);
        EXPECT_EQ(part->listB[1], 4);
        EXPECT_EQ(part->atLeast2160, 1);
        EXPECT_EQ(part->decals.size(), v >= 4056 ? 2u : 0u);
        EXPECT_EQ(part->configIndex, v >= 4336 ? 4 : -1);
        EXPECT_EQ(part->trailingValue, v >= 4861 ? 77 : 0);
        EXPECT_EQ(part->visualPropertiesFor(4)->firstName, v >= 4271 ? u"four" : u"one");
    }

    Bytes bytes = PartBytes(p, 5000);
    VersionedStream s(bytes, 5000);
    uint32_t schema = 0, tag = 0;
    s.ar.ReadClass(uoTempPartTessData_c::staticClass(), &schema, &tag);
    uint64_t before = s.ar.remaining();
    uoTempPartTessData_c part;
    g_terminateLoad = true;
    part.Serialize(s.ar);
    g_terminateLoad = false;
    EXPECT_EQ(s.ar.remaining(), before);
    EXPECT_EQ(part.GetSize(), 0u);
    EXPECT_EQ(part.configIndex, -1);
    EXPECT_TRUE(part.visualProperties.empty());
}

TEST(TessPart, SharedAppearancesAreFreedOnce)
{
    // From a stream: one object referenced by two faces and a body record,
    // and one filed under keys the part's own map lacks.
    ArchiveWriter w;
    w.beginObject("uoTempPartTessData_c");
    w.count(1);
    w.beginObject("uoTempBodyTessData_c");
    w.count(2);
    FaceForm first = SampleFace(3, 1);
    first.visualProperties.clear();
    w.beginObject("uoTempFaceTessData_c");
    WriteFaceRecord(w, first.tess, 5000);
    w.i32(2).i32(1);
    uint32_t shared = WriteVisualProperties(w, Named(u"shared"), 5000);
    w.i32(9);
    uint32_t unkeyed = WriteVisualProperties(w, Named(u"elsewhere"), 5000);
    w.i32(1).i32(-1).i32(0);
    w.beginObject("uoTempFaceTessData_c");
    WriteFaceRecord(w, first.tess, 5000);
    w.i32(1).i32(9);
    w.reference(unkeyed);
    w.i32(2).i32(-1).i32(0);
    w.i32(0).i32(0).i32(0); // flag, bodyValue, value3
    w.i32(1).i32(1);        // one record under key 1
    w.beginObject("uoBodyPropInfo_c");
    w.reference(shared);
    w.i32(1).i32(3).i32(1).i32(1);
    w.u32(0);                          // decals
    w.i32(1).i32(1).reference(shared); // the part's map: key 1 only
    w.u64(0).i32(0).u32(0).i32(1).i32(0);
    w.i32(kSentinel);
    {
        VersionedStream s(w.bytes(), 5000);
        auto* part = ReadAs<uoTempPartTessData_c>(s.ar);
        s.expectSentinelAndEnd();
        suObArray set;
        part->collectVisualProperties(set);
        EXPECT_EQ(set.GetSize(), 2u); // each once, whatever its keys
        auto* body = static_cast<uoTempBodyTessData_c*>(part->GetAt(0));
        EXPECT_EQ(body->propInfo.at(1)->visualProperties, nullptr);
        EXPECT_EQ(static_cast<uoTempFaceTessData_c*>(body->GetAt(1))->visualProperties.at(9), nullptr);
        EXPECT_NE(part->visualProperties.at(1), nullptr); // the part keeps its own
        set.deleteAll();
    }

    // Made by code (no load table): released once each, the rest by their
    // owners (ASan and LSan check).
    auto* part = new uoTempPartTessData_c;
    auto* body = new uoTempBodyTessData_c;
    part->append(body);
    auto* sharedProps = new moVisualProperties_c;
    auto* other = new moVisualProperties_c;
    for (int i = 0; i < 2; i++) {
        auto* face = new uoTempFaceTessData_c;
        face->visualProperties[1] = sharedProps;
        face->visualProperties[2] = other; // a key the part lacks
        body->append(face);
    }
    body->propInfo[1] = new uoBodyPropInfo_c(sharedProps, 1, 3, 1, 1);
    body->propInfo[7] = new uoBodyPropInfo_c(other, 1, 3, 1, 1);
    part->visualProperties[1] = new moVisualProperties_c;
    part->releaseVisualProperties();
    delete part;
}

TEST(TessPart, HostileStreams)
{
    PartForm p;
    p.bodies.resize(1);
    p.bodies[0].faces.push_back(SampleFace(3, 1));
    p.bodies[0].props = {{1, Named(u"b")}};
    p.visualProperties = {{1, Named(u"p")}};
    p.listA = {1};
    p.listB = {2};
    const Bytes bytes = PartBytes(p, 5000);
    ExpectEveryCutEndsAtEndOfFile(bytes, 5000, [](CArchive& ar) { ReadAs<uoTempPartTessData_c>(ar); });

    // Huge counts end at the end of the stream before anything is reserved.
    auto tail = [](const std::function<void(ArchiveWriter&)>& fields) {
        ArchiveWriter w;
        w.beginObject("uoTempPartTessData_c");
        w.count(0);
        fields(w);
        return w.bytes();
    };
    const Bytes hostile[] = {
        tail([](ArchiveWriter& w) { w.i32(0x7FFFFFFF); }),                      // keyed entries
        tail([](ArchiveWriter& w) { w.i32(0).u64(0).i32(0x7FFFFFFF); }),        // lists
        tail([](ArchiveWriter& w) { w.i32(0).u64(0).i32(0).u32(0xFFFFFFFF); }), // decals
    };
    for (const Bytes& b : hostile)
        EXPECT_EQ(ReadCause(b, 5000, [](CArchive& ar) { ReadAs<uoTempPartTessData_c>(ar); }),
                  CArchiveException::endOfFile);
    FaceForm f = SampleFace(3, 1);
    f.tess.positions = StoredArrayForm{12, 1, 7, 1, Bytes(12, 0)}; // a refused type
    EXPECT_EQ(ReadCause(FaceBytes(f, 5000), 5000, [](CArchive& ar) { ReadAs<uoTempFaceTessData_c>(ar); }),
              CArchiveException::genericException);
    f = SampleFace(3, 1);
    f.tess.params = std::vector<float>{};
    Bytes params = FaceBytes(f, 5000);
    EXPECT_EQ(ReadCause(params, 5000, [](CArchive& ar) { ReadAs<uoTempFaceTessData_c>(ar); }), 0);
}

TEST(TessPart, DescriptionRecordsRead)
{
    const RecordWriter* part = FindRecordWriter("tesspart");
    const RecordWriter* props = FindRecordWriter("visprops");
    ASSERT_NE(part, nullptr);
    ASSERT_NE(props, nullptr);
    for (unsigned v : {1200u, 3000u, 5000u}) {
        ArchiveWriter w;
        (*part)(w, {"2", "3"}, v);
        (*props)(w, {}, v);
        w.i32(kSentinel);
        VersionedStream s(w.bytes(), v);
        auto* read = ReadAs<uoTempPartTessData_c>(s.ar);
        ASSERT_EQ(read->GetSize(), 2u);
        auto* body = static_cast<uoTempBodyTessData_c*>(read->GetAt(1));
        ASSERT_EQ(body->GetSize(), 3u);
        EXPECT_EQ(static_cast<uoTempFaceTessData_c*>(body->GetAt(2))->tess.stripCount, 1);
        EXPECT_NE(ReadAs<moVisualProperties_c>(s.ar), nullptr);
        s.expectSentinelAndEnd();
    }
}
