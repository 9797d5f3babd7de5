// dispitem.cpp -- display items: reading, stored size, storing, release,
// copies, equality and transforms of every payload kind.
//
// Sections: texts and arrays; payload operations per kind; dispatch by
// kind; the item.
#include <tallyreel/dispitem.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace {

// --- Texts and arrays ---

[[noreturn]] void EndOfFile()
{
    throw CArchiveException(CArchiveException::endOfFile);
}

// A count of elements of elementSize bytes the stream must still hold.
size_t CheckedCount(CArchive& ar, int64_t count, size_t elementSize)
{
    if (count < 0)
        EndOfFile();
    ar.checkCount(uint64_t(count), elementSize);
    return size_t(count);
}

char16_t* CopyChars(const uoDisplayText& t)
{
    if (!t.chars)
        return nullptr;
    auto* c = new char16_t[size_t(t.count)];
    std::memcpy(c, t.chars, size_t(t.count) * 2);
    return c;
}

void ReadText(CArchive& ar, uoDisplayText& t)
{
    CString s;
    ar >> s;
    t.set(s);
}

// Reads count points (or directions) into a new array.
gcVec3_c* ReadVectors(CArchive& ar, size_t count)
{
    std::unique_ptr<gcVec3_c[]> v(new gcVec3_c[count]);
    for (size_t i = 0; i < count; i++)
        v[i].serializeIn(ar);
    return v.release();
}

// Reads n raw little-endian floats (the count checked before).
float* ReadFloats(CArchive& ar, size_t n)
{
    std::unique_ptr<float[]> v(new float[n ? n : 1]);
    static_assert(sizeof(float) == 4);
    ar.Read(v.get(), n * 4);
    return v.release();
}

template <class T>
T* CopyArray(const T* src, size_t n)
{
    if (!src)
        return nullptr;
    T* d = new T[n ? n : 1];
    std::copy(src, src + n, d);
    return d;
}

// Lays n elements inline at *tail and advances it.
template <class T>
T* Inline(uint8_t*& tail, const T* src, size_t n)
{
    if (!src)
        return nullptr;
    T* d = reinterpret_cast<T*>(tail);
    std::memcpy(static_cast<void*>(d), src, n * sizeof(T));
    tail += n * sizeof(T);
    return d;
}

char16_t* InlineText(uint8_t*& tail, const uoDisplayText& t, size_t bytesPerCharacter)
{
    char16_t* d = Inline(tail, t.chars, t.chars ? size_t(t.count) : 0);
    if (d)
        tail += size_t(t.count) * (bytesPerCharacter - 2);
    return d;
}

size_t Chars(const uoDisplayText& t)
{
    return t.count > 0 ? size_t(t.count) : 0;
}

bool Eq(const gcVec3_c& a, const gcVec3_c& b)
{
    return gcVec3Equal2(a, b);
}
bool Eq(const gcXform_c& a, const gcXform_c& b)
{
    return a.isEqual(b);
}
bool Eq(const gcXform_c* a, const gcXform_c* b)
{
    return (!a && !b) || (a && b && a->isEqual(*b));
}
template <class T>
bool EqArray(const T* a, const T* b, size_t n)
{
    if (!a || !b)
        return a == b;
    for (size_t i = 0; i < n; i++)
        if (!Eq(a[i], b[i]))
            return false;
    return true;
}
bool EqFloats(const float* a, const float* b, size_t n)
{
    if (!a || !b)
        return a == b;
    return std::equal(a, a + n, b);
}

struct Mapper
{
    const gcXform_c& xf;
    void point(gcVec3_c& p) const { p.applyTransform(xf); }
    void direction(gcVec3_c& d) const { d.rotateUnit(xf); }
    void length(double& l) const { l *= xf.scale; }
};

// --- Payload operations per kind ---
//
// Ops<R>: read, tail (per-element bytes of the stored size), store (into
// raw zeroed memory), freeAll (an item that is not stored), freeStored (a
// stored item's separate parts), copy (deep, into a new record), same,
// transform. Records of fixed size take the plain defaults.

template <class R>
struct Plain
{
    static size_t tail(const R&) { return 0; }
    static void store(R& src, R* dst, uint8_t*) { new (dst) R(src); }
    static void freeAll(R&) {}
    static void freeStored(R&) {}
    static void copy(const R& src, R& dst) { dst = src; }
    static void transform(R&, const Mapper&, int32_t) {}
};

template <class R>
struct Ops;

template <>
struct Ops<uoDIPoint> : Plain<uoDIPoint>
{
    static void read(uoDIPoint& r, CArchive& ar, uint32_t) { r.p.serializeInPoint(ar), ar >> r.a >> r.b; }
    static bool same(const uoDIPoint& x, const uoDIPoint& y)
    {
        return Eq(x.p, y.p) && x.a == y.a && x.b == y.b;
    }
};

// Kinds 2 and 101: three points, a direction, then a.
template <class R>
struct TriadOps : Plain<R>
{
    static void read(R& r, CArchive& ar, uint32_t)
    {
        r.p0.serializeInPoint(ar), r.p1.serializeInPoint(ar), r.p2.serializeInPoint(ar);
        r.d.serializeIn(ar);
        ar >> r.a;
    }
    static bool sameGeometry(const R& x, const R& y)
    {
        return Eq(x.p0, y.p0) && Eq(x.p1, y.p1) && Eq(x.p2, y.p2) && Eq(x.d, y.d) && x.a == y.a;
    }
    static void transform(R& r, const Mapper& m, int32_t)
    {
        m.point(r.p0), m.point(r.p1), m.point(r.p2), m.direction(r.d);
    }
};

template <>
struct Ops<uoDITriad> : TriadOps<uoDITriad>
{
    static bool same(const uoDITriad& x, const uoDITriad& y) { return sameGeometry(x, y) && x.b == y.b; }
};

template <>
struct Ops<uoDITriadMark> : TriadOps<uoDITriadMark>
{
    static bool same(const uoDITriadMark& x, const uoDITriadMark& y) { return sameGeometry(x, y); }
};

template <>
struct Ops<uoDIArc> : Plain<uoDIArc>
{
    static void read(uoDIArc& r, CArchive& ar, uint32_t)
    {
        r.p0.serializeInPoint(ar), r.p1.serializeInPoint(ar), r.p2.serializeInPoint(ar);
        r.d0.serializeIn(ar), r.d1.serializeIn(ar);
        ar >> r.r0 >> r.r1;
    }
    static bool same(const uoDIArc& x, const uoDIArc& y)
    {
        return Eq(x.p0, y.p0) && Eq(x.p1, y.p1) && Eq(x.p2, y.p2) && Eq(x.d0, y.d0) && Eq(x.d1, y.d1)
            && x.r0 == y.r0 && x.r1 == y.r1;
    }
    static void transform(uoDIArc& r, const Mapper& m, int32_t)
    {
        m.point(r.p0), m.point(r.p1), m.point(r.p2), m.direction(r.d0), m.direction(r.d1);
        m.length(r.r0), m.length(r.r1);
    }
};

template <>
struct Ops<uoDISegment> : Plain<uoDISegment>
{
    static void read(uoDISegment& r, CArchive& ar, uint32_t v)
    {
        r.p0.serializeInPoint(ar), r.p1.serializeInPoint(ar);
        if (v < 3065) {
            uint32_t w;
            ar >> w;
            r.flags = w ? 1 : 0;
        } else {
            ar >> r.flags;
        }
    }
    static bool same(const uoDISegment& x, const uoDISegment& y)
    {
        return Eq(x.p0, y.p0) && Eq(x.p1, y.p1) && x.flags == y.flags;
    }
    static void transform(uoDISegment& r, const Mapper& m, int32_t) { m.point(r.p0), m.point(r.p1); }
};

template <>
struct Ops<uoDIChord> : Plain<uoDIChord>
{
    static void read(uoDIChord& r, CArchive& ar, uint32_t)
    {
        r.p0.serializeInPoint(ar), r.p1.serializeInPoint(ar);
        ar >> r.a;
    }
    static bool same(const uoDIChord& x, const uoDIChord& y)
    {
        return Eq(x.p0, y.p0) && Eq(x.p1, y.p1) && x.a == y.a;
    }
    static void transform(uoDIChord& r, const Mapper& m, int32_t) { m.point(r.p0), m.point(r.p1); }
};

// Kinds 5 and 6 share the point-list rules.
template <class R>
struct PointListOps
{
    static void readPoints(R& r, CArchive& ar)
    {
        int32_t n;
        ar >> n;
        delete[] r.points;
        r.points = nullptr;
        r.count = 0;
        size_t count = CheckedCount(ar, n, 24);
        r.points = ReadVectors(ar, count);
        r.count = n;
    }
    static size_t tail(const R& r) { return r.points ? 24 * size_t(r.count) : 0; }
    static void store(R& src, R* dst, uint8_t* tail)
    {
        new (dst) R(src);
        dst->points = Inline(tail, src.points, size_t(src.count));
    }
    static void freeAll(R& r)
    {
        delete[] r.points;
        r.points = nullptr;
    }
    static void freeStored(R&) {}
    static void copy(const R& src, R& dst)
    {
        dst = src;
        dst.points = CopyArray(src.points, size_t(src.count));
    }
    static void transform(R& r, const Mapper& m, int32_t)
    {
        for (int32_t i = 0; r.points && i < r.count; i++)
            m.point(r.points[i]);
    }
};

template <>
struct Ops<uoDIPolyline> : PointListOps<uoDIPolyline>
{
    static void read(uoDIPolyline& r, CArchive& ar, uint32_t v)
    {
        readPoints(r, ar);
        if (v >= 4785)
            ar >> r.extra;
    }
    static bool same(const uoDIPolyline& x, const uoDIPolyline& y)
    {
        return x.count == y.count && x.extra == y.extra && EqArray(x.points, y.points, size_t(x.count));
    }
};

template <>
struct Ops<uoDIPointSet> : PointListOps<uoDIPointSet>
{
    static void read(uoDIPointSet& r, CArchive& ar, uint32_t)
    {
        ar >> r.a;
        readPoints(r, ar);
    }
    static bool same(const uoDIPointSet& x, const uoDIPointSet& y)
    {
        return x.a == y.a && x.b == y.b && x.count == y.count && EqArray(x.points, y.points, size_t(x.count));
    }
};

template <>
struct Ops<uoDINote>
{
    static size_t valueCount(const uoDINote& r) { return r.text.count > 1 ? size_t(r.text.count - 1) : 0; }
    static void read(uoDINote& r, CArchive& ar, uint32_t v)
    {
        r.p.serializeInPoint(ar);
        ar >> r.a >> r.b >> r.c >> r.d;
        ReadText(ar, r.text);
        if (v >= 1835)
            ar >> r.e >> r.f >> r.g;
        if (v >= 2564) {
            int16_t flag;
            ar >> flag;
            if (flag) {
                size_t n = CheckedCount(ar, int64_t(valueCount(r)), 4);
                delete[] r.values;
                r.values = nullptr;
                r.values = ReadFloats(ar, n);
            }
        }
    }
    static size_t tail(const uoDINote& r) { return 14 * Chars(r.text); }
    static void store(uoDINote& src, uoDINote* dst, uint8_t* tail)
    {
        std::unique_ptr<float[]> values(CopyArray(src.values, valueCount(src)));
        new (dst) uoDINote(src);
        dst->values = values.release();
        dst->text.chars = InlineText(tail, src.text, 14);
    }
    static void freeAll(uoDINote& r)
    {
        r.text.free();
        freeStored(r);
    }
    static void freeStored(uoDINote& r)
    {
        delete[] r.values;
        r.values = nullptr;
    }
    static void copy(const uoDINote& src, uoDINote& dst)
    {
        dst = src;
        dst.values = nullptr;
        dst.text.chars = nullptr;
        std::unique_ptr<float[]> values(CopyArray(src.values, valueCount(src)));
        dst.text.chars = CopyChars(src.text);
        dst.values = values.release();
    }
    static bool same(const uoDINote& x, const uoDINote& y)
    {
        return Eq(x.p, y.p) && x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.e == y.e
            && x.f == y.f && x.g == y.g && x.text == y.text && EqFloats(x.values, y.values, valueCount(x));
    }
    static void transform(uoDINote& r, const Mapper& m, int32_t)
    {
        m.point(r.p);
        m.length(r.a);
    }
};

template <>
struct Ops<uoDIFramedText>
{
    static void read(uoDIFramedText& r, CArchive& ar, uint32_t v)
    {
        r.p.serializeInPoint(ar);
        r.frame.serializeIn(ar);
        if (v >= 1326)
            ar >> r.scale;
        ReadText(ar, r.text);
    }
    static size_t tail(const uoDIFramedText& r) { return 2 * Chars(r.text); }
    static void store(uoDIFramedText& src, uoDIFramedText* dst, uint8_t* tail)
    {
        new (dst) uoDIFramedText(src);
        dst->text.chars = InlineText(tail, src.text, 2);
    }
    static void freeAll(uoDIFramedText& r) { r.text.free(); }
    static void freeStored(uoDIFramedText&) {}
    static void copy(const uoDIFramedText& src, uoDIFramedText& dst)
    {
        dst.p = src.p, dst.frame = src.frame, dst.scale = src.scale;
        dst.text.chars = CopyChars(src.text);
        dst.text.count = src.text.count;
    }
    static bool same(const uoDIFramedText& x, const uoDIFramedText& y)
    {
        return Eq(x.p, y.p) && Eq(x.frame, y.frame) && x.scale == y.scale && x.text == y.text;
    }
    static void transform(uoDIFramedText& r, const Mapper& m, int32_t) { m.point(r.p); }
};

template <>
struct Ops<uoDILineFontSetting> : Plain<uoDILineFontSetting>
{
    static void read(uoDILineFontSetting& r, CArchive& ar, uint32_t v)
    {
        ar >> r.a >> r.b >> r.c >> r.d;
        r.choice.serializeIn(ar, 3);
        ar >> r.e;
        if (v >= 3238)
            ar >> r.f;
    }
    static bool same(const uoDILineFontSetting& x, const uoDILineFontSetting& y)
    {
        return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.e == y.e && x.f == y.f;
    }
};

// Records whose only owned part is one inline text (kinds 10/14, 11, 12).
template <class R, uoDisplayText R::*Text>
struct TextOps
{
    static size_t tail(const R& r) { return 2 * Chars(r.*Text); }
    static void store(R& src, R* dst, uint8_t* tail)
    {
        new (dst) R(src);
        (dst->*Text).chars = InlineText(tail, src.*Text, 2);
    }
    static void freeAll(R& r) { (r.*Text).free(); }
    static void freeStored(R&) {}
    static void copy(const R& src, R& dst)
    {
        dst = src;
        (dst.*Text).chars = nullptr;
        (dst.*Text).chars = CopyChars(src.*Text);
    }
    static void transform(R&, const Mapper&, int32_t) {}
};

template <>
struct Ops<uoDILabel> : TextOps<uoDILabel, &uoDILabel::name>
{
    static void read(uoDILabel& r, CArchive& ar, uint32_t v)
    {
        ar >> r.a >> r.b >> r.c >> r.d >> r.e;
        // An empty name would take a string resource; there are none, so it
        // stays empty (character count 1).
        ReadText(ar, r.name);
        if (v >= 1327)
            ar >> r.f;
        if (v >= 2016)
            ar >> r.g;
    }
    static bool same(const uoDILabel& x, const uoDILabel& y)
    {
        return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.e == y.e && x.f == y.f && x.g == y.g
            && x.name == y.name;
    }
    static void transform(uoDILabel& r, const Mapper& m, int32_t kind)
    {
        if (kind == 10)
            m.length(r.a), m.length(r.d);
    }
};

template <>
struct Ops<uoDIText> : TextOps<uoDIText, &uoDIText::text>
{
    static void read(uoDIText& r, CArchive& ar, uint32_t) { ReadText(ar, r.text); }
    static bool same(const uoDIText& x, const uoDIText& y) { return x.text == y.text; }
};

template <>
struct Ops<uoDILineFont> : TextOps<uoDILineFont, &uoDILineFont::name>
{
    static void read(uoDILineFont& r, CArchive& ar, uint32_t v)
    {
        ar >> r.value;
        r.choice.serializeIn(ar, 3);
        if (v >= 3160)
            ar >> r.slot;
        if (v >= 3238)
            ar >> r.flag;
        ReadText(ar, r.name);
    }
    static bool same(const uoDILineFont& x, const uoDILineFont& y)
    {
        return x.value == y.value && x.slot == y.slot && x.flag == y.flag && x.name == y.name;
    }
};

template <>
struct Ops<uoDIQuad> : Plain<uoDIQuad>
{
    static void read(uoDIQuad& r, CArchive& ar, uint32_t v)
    {
        r.p0.serializeInPoint(ar), r.p1.serializeInPoint(ar), r.p2.serializeInPoint(ar);
        r.p3.serializeInPoint(ar);
        r.d.serializeIn(ar);
        if (v >= 3161)
            ar >> r.s0 >> r.s1;
    }
    static bool same(const uoDIQuad& x, const uoDIQuad& y)
    {
        return Eq(x.p0, y.p0) && Eq(x.p1, y.p1) && Eq(x.p2, y.p2) && Eq(x.p3, y.p3) && Eq(x.d, y.d)
            && std::fabs(x.s0 - y.s0) <= 1e-11 && std::fabs(x.s1 - y.s1) <= 1e-11;
    }
    static void transform(uoDIQuad& r, const Mapper& m, int32_t)
    {
        m.point(r.p0), m.point(r.p1), m.point(r.p2), m.point(r.p3), m.direction(r.d);
    }
};

template <>
struct Ops<uoDIAnnotation>
{
    static void read(uoDIAnnotation& r, CArchive& ar, uint32_t v)
    {
        r.flags = 0;
        r.p.serializeInPoint(ar);
        if (v >= 2933) {
            uint32_t hasFrame;
            ar >> hasFrame;
            if (hasFrame) {
                r.flags |= 4;
                if (!r.frame)
                    r.frame = new gcXform_c;
                r.frame->serializeIn(ar);
            }
        }
        ar >> r.a;
        uint32_t bit;
        ar >> bit;
        r.flags = bit ? r.flags | 1 : r.flags & ~1u;
        ReadText(ar, r.text);
        int16_t flag;
        ar >> flag;
        if (flag) {
            int64_t n = r.text.count > 0 ? r.text.count - 1 : 0;
            if (v >= 2796) {
                uint32_t stored;
                ar >> stored;
                n = stored;
            }
            size_t count = CheckedCount(ar, n, 4);
            delete[] r.values;
            r.values = nullptr;
            r.valueCount = 0;
            r.values = ReadFloats(ar, count);
            r.valueCount = uint32_t(count);
        }
    }
    static size_t tail(const uoDIAnnotation& r) { return 10 * Chars(r.text); }
    static void store(uoDIAnnotation& src, uoDIAnnotation* dst, uint8_t* tail)
    {
        std::unique_ptr<gcXform_c> frame(src.frame ? new gcXform_c(*src.frame) : nullptr);
        std::unique_ptr<float[]> values(CopyArray(src.values, src.valueCount));
        new (dst) uoDIAnnotation(src);
        dst->frame = frame.release();
        dst->values = values.release();
        dst->text.chars = InlineText(tail, src.text, 10);
    }
    static void freeAll(uoDIAnnotation& r)
    {
        r.text.free();
        freeStored(r);
    }
    static void freeStored(uoDIAnnotation& r)
    {
        delete[] r.values;
        r.values = nullptr;
        delete r.frame;
        r.frame = nullptr;
    }
    static void copy(const uoDIAnnotation& src, uoDIAnnotation& dst)
    {
        dst = src;
        dst.frame = nullptr, dst.values = nullptr, dst.text.chars = nullptr;
        dst.frame = src.frame ? new gcXform_c(*src.frame) : nullptr;
        dst.values = CopyArray(src.values, src.valueCount);
        dst.text.chars = CopyChars(src.text);
    }
    static bool same(const uoDIAnnotation& x, const uoDIAnnotation& y)
    {
        return Eq(x.p, y.p) && Eq(x.frame, y.frame) && x.a == y.a && x.flags == y.flags
            && x.valueCount == y.valueCount && EqFloats(x.values, y.values, x.valueCount) && x.text == y.text;
    }
    static void transform(uoDIAnnotation& r, const Mapper& m, int32_t) { m.point(r.p); }
};

template <>
struct Ops<uoDIDualText>
{
    static void read(uoDIDualText& r, CArchive& ar, uint32_t v)
    {
        r.p.serializeInPoint(ar);
        if (v >= 3006) {
            uint32_t hasFrame;
            ar >> hasFrame;
            if (hasFrame) {
                r.framePresent = 1;
                if (!r.frame)
                    r.frame = new gcXform_c;
                r.frame->serializeIn(ar);
            }
        }
        ar >> r.a >> r.b;
        ReadText(ar, r.first);
        ReadText(ar, r.second);
    }
    static size_t tail(const uoDIDualText& r) { return 2 * (Chars(r.first) + Chars(r.second)); }
    static void store(uoDIDualText& src, uoDIDualText* dst, uint8_t*)
    {
        std::unique_ptr<gcXform_c> frame(src.frame ? new gcXform_c(*src.frame) : nullptr);
        std::unique_ptr<char16_t[]> first(CopyChars(src.first));
        std::unique_ptr<char16_t[]> second(CopyChars(src.second));
        new (dst) uoDIDualText(src);
        dst->frame = frame.release();
        dst->first.chars = first.release();
        dst->second.chars = second.release();
    }
    static void freeAll(uoDIDualText& r) { freeStored(r); }
    static void freeStored(uoDIDualText& r)
    {
        r.first.free();
        r.second.free();
        delete r.frame;
        r.frame = nullptr;
    }
    static void copy(const uoDIDualText& src, uoDIDualText& dst)
    {
        dst = src;
        dst.frame = nullptr, dst.first.chars = nullptr, dst.second.chars = nullptr;
        dst.frame = src.frame ? new gcXform_c(*src.frame) : nullptr;
        dst.first.chars = CopyChars(src.first);
        dst.second.chars = CopyChars(src.second);
    }
    static bool same(const uoDIDualText& x, const uoDIDualText& y)
    {
        return Eq(x.p, y.p) && Eq(x.frame, y.frame) && x.framePresent == y.framePresent && x.a == y.a
            && x.b == y.b && x.first == y.first && x.second == y.second;
    }
    static void transform(uoDIDualText& r, const Mapper& m, int32_t) { m.point(r.p); }
};

template <>
struct Ops<uoDITaggedText>
{
    static void read(uoDITaggedText& r, CArchive& ar, uint32_t v)
    {
        if (v >= 4275)
            ar >> r.b >> r.a;
        if (v >= 4374) {
            int32_t noList;
            ar >> noList;
            if (noList == 0) {
                if (!r.ids)
                    r.ids = new std::vector<int32_t>;
                int32_t n;
                ar >> n;
                size_t count = CheckedCount(ar, n, 4);
                r.ids->reserve(r.ids->size() + count);
                for (size_t i = 0; i < count; i++) {
                    int32_t id;
                    ar >> id;
                    r.ids->push_back(id);
                }
            }
        }
        ReadText(ar, r.text);
    }
    static size_t tail(const uoDITaggedText& r) { return 2 * Chars(r.text); }
    // The identifier list moves to the stored item.
    static void store(uoDITaggedText& src, uoDITaggedText* dst, uint8_t* tail)
    {
        new (dst) uoDITaggedText(src);
        dst->text.chars = InlineText(tail, src.text, 2);
        src.ids = nullptr;
    }
    static void freeAll(uoDITaggedText& r)
    {
        r.text.free();
        freeStored(r);
    }
    static void freeStored(uoDITaggedText& r)
    {
        delete r.ids;
        r.ids = nullptr;
    }
    static void copy(const uoDITaggedText& src, uoDITaggedText& dst)
    {
        dst = src;
        dst.ids = nullptr, dst.text.chars = nullptr;
        std::unique_ptr<std::vector<int32_t>> ids(src.ids ? new std::vector<int32_t>(*src.ids) : nullptr);
        dst.text.chars = CopyChars(src.text);
        dst.ids = ids.release();
    }
    static bool same(const uoDITaggedText& x, const uoDITaggedText& y)
    {
        bool idsSame = (!x.ids && !y.ids) || (x.ids && y.ids && *x.ids == *y.ids);
        return idsSame && x.a == y.a && x.b == y.b && x.text == y.text;
    }
    static void transform(uoDITaggedText&, const Mapper&, int32_t) {}
};

template <>
struct Ops<uoDIMarker> : Plain<uoDIMarker>
{
    static void read(uoDIMarker& r, CArchive& ar, uint32_t)
    {
        ar >> r.a;
        r.p.serializeInPoint(ar);
        ar >> r.b >> r.c;
    }
    static bool same(const uoDIMarker& x, const uoDIMarker& y)
    {
        return Eq(x.p, y.p) && x.a == y.a && x.b == y.b && x.c == y.c;
    }
};

template <>
struct Ops<uoDIValue> : Plain<uoDIValue>
{
    static void read(uoDIValue& r, CArchive& ar, uint32_t) { ar >> r.value; }
    static bool same(const uoDIValue& x, const uoDIValue& y) { return x.value == y.value; }
};

template <>
struct Ops<uoDIFrame> : Plain<uoDIFrame>
{
    static void read(uoDIFrame& r, CArchive& ar, uint32_t)
    {
        r.p.serializeInPoint(ar);
        r.u.serializeIn(ar), r.v.serializeIn(ar);
        ar >> r.a;
    }
    static bool same(const uoDIFrame& x, const uoDIFrame& y)
    {
        return Eq(x.p, y.p) && Eq(x.u, y.u) && Eq(x.v, y.v) && x.a == y.a;
    }
};

template <>
struct Ops<uoDIPair> : Plain<uoDIPair>
{
    static void read(uoDIPair& r, CArchive& ar, uint32_t) { ar >> r.a >> r.b; }
    static bool same(const uoDIPair& x, const uoDIPair& y) { return x.a == y.a && x.b == y.b; }
};

template <>
struct Ops<uoDIDirection> : Plain<uoDIDirection>
{
    static void read(uoDIDirection& r, CArchive& ar, uint32_t)
    {
        r.d.serializeIn(ar);
        ar >> r.a;
    }
    static bool same(const uoDIDirection& x, const uoDIDirection& y) { return Eq(x.d, y.d) && x.a == y.a; }
};

template <>
struct Ops<uoDIEllipse> : Plain<uoDIEllipse>
{
    static void read(uoDIEllipse&, CArchive&, uint32_t) {}
    static bool same(const uoDIEllipse& x, const uoDIEllipse& y)
    {
        return Eq(x.p, y.p) && Eq(x.d0, y.d0) && Eq(x.d1, y.d1) && x.r0 == y.r0 && x.r1 == y.r1
            && x.r2 == y.r2 && x.a == y.a;
    }
    static void transform(uoDIEllipse& r, const Mapper& m, int32_t)
    {
        m.point(r.p);
        m.length(r.r0), m.length(r.r1), m.length(r.r2);
    }
};

template <>
struct Ops<uoDITriple> : Plain<uoDITriple>
{
    static void read(uoDITriple&, CArchive&, uint32_t) {}
    static bool same(const uoDITriple& x, const uoDITriple& y)
    {
        return Eq(x.p0, y.p0) && Eq(x.p1, y.p1) && Eq(x.p2, y.p2) && x.a == y.a && x.b == y.b;
    }
    static void transform(uoDITriple& r, const Mapper& m, int32_t)
    {
        m.point(r.p0), m.point(r.p1), m.point(r.p2);
    }
};

template <>
struct Ops<uoDIByte> : Plain<uoDIByte>
{
    static void read(uoDIByte&, CArchive&, uint32_t) {}
    // No store rule: the stored record stays zero.
    static void store(uoDIByte&, uoDIByte*, uint8_t*) {}
    static bool same(const uoDIByte& x, const uoDIByte& y) { return x.value == y.value; }
};

template <>
struct Ops<uoDisplayPipeSpline_c>
{
    static void read(uoDisplayPipeSpline_c& r, CArchive& ar, uint32_t) { r.serializeIn(ar); }
    static size_t tail(const uoDisplayPipeSpline_c& r) { return r.points ? 48 * size_t(r.count) : 0; }
    static void store(uoDisplayPipeSpline_c& src, uoDisplayPipeSpline_c* dst, uint8_t* tail)
    {
        auto* d = new (dst) uoDisplayPipeSpline_c;
        d->count = src.count, d->radius = src.radius;
        d->points = Inline(tail, src.points, size_t(src.count));
        d->directions = Inline(tail, src.directions, size_t(src.count));
    }
    static void freeAll(uoDisplayPipeSpline_c&) {} // the destructor frees the arrays
    // The arrays of a stored spline are inline: the destructor must not see them.
    static void freeStored(uoDisplayPipeSpline_c& r) { r.points = r.directions = nullptr; }
    static void copy(const uoDisplayPipeSpline_c& src, uoDisplayPipeSpline_c& dst)
    {
        std::unique_ptr<gcVec3_c[]> points(CopyArray(src.points, size_t(src.count)));
        dst.directions = CopyArray(src.directions, size_t(src.count));
        dst.points = points.release();
        dst.count = src.count, dst.radius = src.radius;
    }
    static bool same(const uoDisplayPipeSpline_c& x, const uoDisplayPipeSpline_c& y)
    {
        return x.count == y.count && x.radius == y.radius && EqArray(x.points, y.points, size_t(x.count))
            && EqArray(x.directions, y.directions, size_t(x.count));
    }
    static void transform(uoDisplayPipeSpline_c& r, const Mapper& m, int32_t)
    {
        for (int32_t i = 0; i < r.count; i++) {
            if (r.points)
                m.point(r.points[i]);
            if (r.directions)
                m.direction(r.directions[i]);
        }
    }
};

// --- Dispatch by kind ---

template <class R>
struct Tag
{
    using type = R;
};

// Calls f(Tag<R>) with the record type of the kind, or Tag<void> for a
// kind without one.
template <class F>
decltype(auto) WithKind(int32_t kind, F&& f)
{
    switch (kind) {
    case 1:
        return f(Tag<uoDIPoint>{});
    case 2:
        return f(Tag<uoDITriad>{});
    case 3:
        return f(Tag<uoDIArc>{});
    case 4:
        return f(Tag<uoDISegment>{});
    case 5:
        return f(Tag<uoDIPolyline>{});
    case 6:
        return f(Tag<uoDIPointSet>{});
    case 7:
    case 15:
        return f(Tag<uoDINote>{});
    case 8:
        return f(Tag<uoDIFramedText>{});
    case 9:
        return f(Tag<uoDILineFontSetting>{});
    case 10:
    case 14:
        return f(Tag<uoDILabel>{});
    case 11:
        return f(Tag<uoDIText>{});
    case 12:
        return f(Tag<uoDILineFont>{});
    case 13:
        return f(Tag<uoDIQuad>{});
    case 18:
        return f(Tag<uoDIAnnotation>{});
    case 19:
        return f(Tag<uoDIDualText>{});
    case 23:
        return f(Tag<uoDITaggedText>{});
    case 24:
        return f(Tag<uoDIMarker>{});
    case 25:
    case 26:
    case 104:
        return f(Tag<uoDIValue>{});
    case 28:
        return f(Tag<uoDIFrame>{});
    case 29:
        return f(Tag<uoDIPair>{});
    case 30:
        return f(Tag<uoDIDirection>{});
    case 31:
        return f(Tag<uoDisplayPipeSpline_c>{});
    case 100:
        return f(Tag<uoDIChord>{});
    case 101:
        return f(Tag<uoDITriadMark>{});
    case 102:
        return f(Tag<uoDIEllipse>{});
    case 103:
        return f(Tag<uoDITriple>{});
    case 105:
        return f(Tag<uoDIByte>{});
    default:
        return f(Tag<void>{});
    }
}

} // namespace

// --- The item ---

void uoDisplayText::set(const CString& s)
{
    if (s.size() >= size_t(INT32_MAX))
        throw CMemoryException();
    auto* c = new char16_t[s.size() + 1];
    std::memcpy(c, s.data(), s.size() * 2);
    c[s.size()] = 0;
    free();
    chars = c;
    count = int32_t(s.size() + 1);
}

void uoDisplayText::free()
{
    delete[] chars;
    chars = nullptr;
}

bool uoDisplayText::operator==(const uoDisplayText& o) const
{
    if (count != o.count || !chars != !o.chars)
        return false;
    return !chars || std::memcmp(chars, o.chars, Chars(*this) * 2) == 0;
}

bool uoDILineFontSetting::operator<(const uoDILineFontSetting& o) const
{
    const int32_t x[] = {a, b, c, d, e, f}, y[] = {o.a, o.b, o.c, o.d, o.e, o.f};
    return std::lexicographical_compare(std::begin(x), std::end(x), std::begin(y), std::end(y));
}

uoDILineFont::uoDILineFont(const uiLFEntry& entry, uint32_t slotValue)
    : value(entry.value)
    , choice(entry.choice)
    , slot(slotValue)
    , flag(uint32_t(entry.extra))
{
    name.set(entry.name.empty() ? CString(u"CONTINUOUS") : entry.name);
}

uoDisplayPipeSpline_c::uoDisplayPipeSpline_c(const uoDisplayPipeSpline_c& other)
{
    Ops<uoDisplayPipeSpline_c>::copy(other, *this);
}

uoDisplayPipeSpline_c::~uoDisplayPipeSpline_c()
{
    delete[] directions;
    delete[] points;
}

void uoDisplayPipeSpline_c::serializeIn(CArchive& ar)
{
    int32_t n;
    ar >> n;
    delete[] points;
    delete[] directions;
    points = directions = nullptr;
    count = 0;
    ar >> radius;
    size_t c = CheckedCount(ar, n, 48);
    std::unique_ptr<gcVec3_c[]> p(ReadVectors(ar, c));
    directions = ReadVectors(ar, c);
    points = p.release();
    count = n;
}

bool uoIsReadDisplayKind(int32_t kind)
{
    return (kind >= 1 && kind <= 13) || kind == 14 || kind == 15 || kind == 18 || kind == 19
        || (kind >= 23 && kind <= 26) || (kind >= 28 && kind <= 31) || kind == 100 || kind == 101;
}

void uoDisplayItem_c::init()
{
    kind = 0;
    reserved[0] = reserved[1] = -1;
    payload = nullptr;
}

void uoDisplayItem_c::serializeIn(CArchive& ar)
{
    if (!ar.IsLoading())
        throw CArchiveException(CArchiveException::writeOnly);
    uint32_t v = suLoadingVersion(ar);
    int32_t skipped;
    ar >> skipped >> kind;
    if (!uoIsReadDisplayKind(kind))
        return;
    WithKind(kind, [&](auto tag) {
        using R = typename decltype(tag)::type;
        if constexpr (!std::is_void_v<R>) {
            // Attached before its fields are read: a record whose reading
            // throws is released with the item.
            R* record = new R;
            payload = record;
            Ops<R>::read(*record, ar, v);
        }
    });
}

size_t uoDisplayItem_c::storedSize() const
{
    if (!payload)
        return sizeof(uoDisplayItem_c);
    return WithKind(kind, [&](auto tag) -> size_t {
        using R = typename decltype(tag)::type;
        if constexpr (std::is_void_v<R>)
            return sizeof(uoDisplayItem_c);
        else
            return sizeof(uoDisplayItem_c) + sizeof(R) + Ops<R>::tail(*as<R>());
    });
}

void uoDisplayItem_c::storeInto(void* dest)
{
    auto* stored = static_cast<uoDisplayItem_c*>(dest);
    stored->kind = kind;
    stored->reserved[0] = reserved[0];
    stored->reserved[1] = reserved[1];
    stored->payload = nullptr;
    if (!payload)
        return;
    WithKind(kind, [&](auto tag) {
        using R = typename decltype(tag)::type;
        if constexpr (!std::is_void_v<R>) {
            static_assert(sizeof(uoDisplayItem_c) % alignof(R) == 0 && alignof(R) <= 8);
            auto* record = reinterpret_cast<R*>(stored + 1);
            Ops<R>::store(*as<R>(), record, reinterpret_cast<uint8_t*>(record + 1));
            stored->payload = record;
        }
    });
}

void uoDisplayItem_c::freeData()
{
    if (!payload)
        return;
    WithKind(kind, [&](auto tag) {
        using R = typename decltype(tag)::type;
        if constexpr (!std::is_void_v<R>) {
            R* record = as<R>();
            Ops<R>::freeAll(*record);
            delete record;
            payload = nullptr;
        }
    });
}

void uoDisplayItem_c::freeStoredParts()
{
    if (!payload)
        return;
    WithKind(kind, [&](auto tag) {
        using R = typename decltype(tag)::type;
        if constexpr (!std::is_void_v<R>) {
            R* record = as<R>();
            Ops<R>::freeStored(*record);
            record->~R();
            payload = nullptr;
        }
    });
}

uoDisplayItem_c* uoDisplayItem_c::clone() const
{
    auto copy = std::make_unique<uoDisplayItem_c>();
    copy->kind = kind;
    if (payload) {
        WithKind(kind, [&](auto tag) {
            using R = typename decltype(tag)::type;
            if constexpr (!std::is_void_v<R>) {
                auto record = std::make_unique<R>();
                Ops<R>::copy(*as<R>(), *record);
                copy->payload = record.release();
            }
        });
    }
    return copy.release();
}

bool uoDisplayItem_c::equals(const uoDisplayItem_c& other) const
{
    if (kind != other.kind)
        return false;
    if (!payload || !other.payload)
        return payload == other.payload;
    return WithKind(kind, [&](auto tag) -> bool {
        using R = typename decltype(tag)::type;
        if constexpr (std::is_void_v<R>)
            return true;
        else
            return Ops<R>::same(*as<R>(), *other.as<R>());
    });
}

int uoDisplayItem_c::transform(const gcXform_c& xf)
{
    if (!payload)
        return 1;
    Mapper m{xf};
    WithKind(kind, [&](auto tag) {
        using R = typename decltype(tag)::type;
        if constexpr (!std::is_void_v<R>)
            Ops<R>::transform(*as<R>(), m, kind);
    });
    return 1;
}
