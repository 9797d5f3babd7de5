// records_wire.cpp -- wireframe curve records and curve groups.
#include <docwriter/wirerecords.h>

namespace docwriter {

void WriteWireCurve(ArchiveWriter& w, const WireCurveForm& c, unsigned version)
{
    w.i32(c.values[0]).i32(c.values[1]).i32(c.values[2]).i32(c.pointCount);
    if (c.pointCount <= 0)
        return;
    for (float f : c.coords)
        w.f32(f);
    if (version >= 761) {
        w.u8(c.lineFont ? 1 : 0);
        if (c.lineFont)
            WriteLFEntry(w, *c.lineFont, version);
    }
    if (version >= 916) {
        w.i32(c.kind);
        if (c.kind >= 1 && c.kind <= 3) {
            w.i32(int32_t(c.parameters.size()));
            for (double p : c.parameters)
                w.f64(p);
        }
    }
    if (version >= 2079)
        w.i32(c.values[3]);
    if (version >= 2102)
        w.i32(c.values[4]);
    if (version >= 2749)
        w.i32(c.values[5]);
    if (version >= 2771)
        w.i32(c.values[6]);
    if (version >= 4830)
        w.i32(c.values[7]);
}

void WriteWireGroup(ArchiveWriter& w, const WireGroupForm& g, unsigned version)
{
    for (int32_t v : g.values)
        w.i32(v);
    if (version >= 1860 && version <= 1866)
        w.i32(0x0BADF00D);
    w.i32(int32_t(g.curves.size()));
    for (const WireCurveForm& c : g.curves)
        WriteWireCurve(w, c, version);
}

void WriteAnalyticEdge(ArchiveWriter& w, const AnalyticEdgeForm& e)
{
    w.beginObject(e.className, 1);
    for (double v : e.points)
        w.f64(v);
    w.i32(e.first);
    for (double v : e.box)
        w.f64(v);
    w.i32(e.second);
    for (double v : e.own)
        w.f64(v);
}

void WriteAnalyticFace(ArchiveWriter& w, const AnalyticFaceForm& f)
{
    w.beginObject(f.className, 1);
    w.count(f.edges.size());
    for (const AnalyticEdgeForm& e : f.edges)
        WriteAnalyticEdge(w, e);
    for (double v : f.own)
        w.f64(v);
}

namespace {

void WriteCurveList(ArchiveWriter& w, const std::vector<WireCurveForm>& curves, unsigned version)
{
    w.i32(int32_t(curves.size()));
    for (const WireCurveForm& c : curves)
        WriteWireCurve(w, c, version);
}

} // namespace

void WriteBucket(ArchiveWriter& w, const BucketForm& b, unsigned version)
{
    for (double d : b.direction)
        w.f64(d);
    w.i32(b.values[0]).i32(b.values[1]).f64(b.factor).i32(b.values[2]);
    if (version >= 1181) {
        w.i32(b.flag2D);
        if (b.flag2D)
            WriteXform(w, b.placement);
    }
    auto list = [&](int number) { WriteCurveList(w, b.curveLists[number - 1], version); };
    list(1);
    if (version >= 1858)
        list(2);
    for (int i : {3, 4, 5, 6, 7, 8})
        list(i);
    if (version >= 1876)
        list(9), list(10);
    if (version >= 4518)
        list(12), list(13);
    if (version >= 2033)
        list(11);
    if (version < 2650) {
        w.i32(int32_t(b.groups.size()));
        for (const WireGroupForm& g : b.groups)
            WriteWireGroup(w, g, version);
    }
    if (version >= 596)
        WriteDisplayItemList(w, b.items1, version);
    if (version >= 1216)
        WriteDisplayItemList(w, b.items2, version);
    if (version >= 1236)
        w.i32(b.word);
    if (version >= 2650) {
        w.count(b.strings.size());
        for (const auto& entry : b.strings)
            w.u16(entry.first).wideString(entry.second);
    }
    if (version >= 2771) {
        for (int m = 0; m < 4; m++) {
            if (b.keyedCountOverride[m]) {
                w.i32(*b.keyedCountOverride[m]);
                continue;
            }
            w.i32(int32_t(b.keyed[m].size()));
            for (const BucketForm::KeyedEntry& e : b.keyed[m]) {
                WriteAnalyticFace(w, e.key);
                WriteCurveList(w, e.curves, version);
            }
        }
    }
}

uint32_t WriteViewBucket(ArchiveWriter& w, const ViewBucketForm& b, unsigned version)
{
    const uint32_t index = w.beginObject("uiViewBucket_c", 1);
    WriteBucket(w, b.bucket, version);
    auto xform = [&](const std::optional<XformForm>& x) {
        w.i32(x ? 1 : 0);
        if (x)
            WriteXform(w, *x);
    };
    xform(b.first);
    if (version >= 1290)
        xform(b.second);
    w.i32(b.viewWord);
    for (int32_t p : b.parameters)
        w.i32(p);
    if (version < 916)
        w.i32(int32_t(b.flags & 1));
    else
        w.u32(b.flags);
    w.i32(int32_t(b.children.size()));
    for (const ViewBucketForm& child : b.children)
        WriteViewBucket(w, child, version);
    if (version > 2626 && version < 2650) {
        w.i32(int32_t(b.droppedTriples.size() / 3));
        for (int32_t v : b.droppedTriples)
            w.i32(v);
    }
    if (version >= 3217) {
        if (b.visual)
            WriteVisualProperties(w, *b.visual, version);
        else
            w.nullObject();
    }
    return index;
}

} // namespace docwriter
