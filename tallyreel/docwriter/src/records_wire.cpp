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

} // namespace docwriter
