// dispitem.h -- display items and display item lists.
//
// A display item is a kind code and a payload record whose layout the kind
// selects: points and directions, point lists, pipe splines, texts,
// line-font settings and plain values. Items are read from a loading
// archive one after the other inside a display item list
// (`suDynList<uoDisplayItem_c, uoDisplayItem_c>`), which keeps each item as
// one stored block (header, payload record, inline tail) carved out of
// large memory blocks.
//
// Stream form of an item (little-endian, v the stream's document version):
// int32 (skipped), int32 kind, then the payload of a read kind:
//   1   point p, int32 a, int32 b
//   2   points p0 p1 p2, direction d, int32 a
//   3   points p0 p1 p2, directions d0 d1, doubles r0 r1
//   4   points p0 p1, flags: v < 3065 uint32 (non-zero: bit 0), else a byte
//   5   int32 count, count points, v >= 4785 int32 extra
//   6   int32 a, int32 count, count points
//   7, 15  point p, doubles a b, int32 c d, text; v >= 1835 uint32 e,
//       doubles f g; v >= 2564 int16 flag, non-zero: 4 x (characters - 1)
//       bytes of float values
//   8   point p, frame, v >= 1326 double scale, text
//   9   int32 a b c d, line-font choice (width 3), int32 e, v >= 3238 int32 f
//   10, 14 double a, int32 b, doubles c d, int32 e, name, v >= 1327 double
//       f, v >= 2016 double g
//   11  text
//   12  int32 value, line-font choice (width 3), v >= 3160 uint32 slot,
//       v >= 3238 uint32 flag, line-font name
//   13  points p0 p1 p2 p3, direction d, v >= 3161 doubles s0 s1
//   18  point p, v >= 2933 uint32 (non-zero: frame follows), double a,
//       uint32 (bit 0), text, int16 flag, non-zero: n (characters - 1, or
//       from 2796 a uint32), 4 x n bytes of float values
//   19  point p, v >= 3006 uint32 (non-zero: frame follows), doubles a b,
//       two texts
//   23  v >= 4275 uint32 b, uint32 a; v >= 4374 int32 no-list flag, 0:
//       int32 n and n int32 identifiers; text
//   24  int32 a, point p, int32 b, int32 c
//   25, 26 int32 value;  29 int32 a, int32 b
//   28  point p, directions u v, int32 a;  30 direction d, int32 a
//   31  int32 count, double radius, count points, count directions
//   100 points p0 p1, int32 a;  101 points p0 p1 p2, direction d, int32 a
// Kinds 102 to 105 exist in memory only; every other kind has no payload
// and nothing more is read for it. Texts are the archive's strings; a
// record keeps its character count (length + 1) and the UTF-16 characters
// with their terminating zero.
//
// Counts read from the stream (points, identifiers, character values) are
// checked against the bytes left before anything is allocated: a count the
// stream cannot hold is the end-of-file exception.
//
// Stored sizes: the item header plus the payload record, plus the kind's
// per-element part: 24 bytes a point (5, 6), 48 a sample (31), 14 a
// character (7, 15), 10 (18), 2 (8, 10, 11, 12, 14, 23) and 2 a character
// of both texts (19). A stored item owns separately allocated parts (the
// float values of 7, 15 and 18, the frames of 18 and 19, both texts of 19,
// the identifiers of 23); its list frees them when it is cleared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <tallyreel/archive.h>
#include <tallyreel/export.h>
#include <tallyreel/geom.h>
#include <tallyreel/linefont.h>
#include <tallyreel/object.h>
#include <tallyreel/text.h>

// ---- Payload records ----

// A text of a record: character count (length + 1; 0 when none) and the
// characters with their terminating zero (null when none).
struct TALLYREEL_API uoDisplayText
{
    int32_t count = 0;
    char16_t* chars = nullptr;

    CString text() const { return chars ? CString(chars, size_t(count > 0 ? count - 1 : 0)) : CString(); }
    // Frees the old characters and keeps a copy of the text.
    void set(const CString& s);
    void free();
    bool operator==(const uoDisplayText& o) const;
};

// Kind 1.
struct TALLYREEL_API uoDIPoint
{
    gcVec3_c p;
    int32_t a = 0, b = 0;
};
// Kind 2 (b is not in the stream).
struct TALLYREEL_API uoDITriad
{
    gcVec3_c p0, p1, p2, d;
    int32_t a = 0, b = 0;
};
// Kind 101.
struct TALLYREEL_API uoDITriadMark
{
    gcVec3_c p0, p1, p2, d;
    int32_t a = 99;
};
// Kind 3.
struct TALLYREEL_API uoDIArc
{
    gcVec3_c p0, p1, p2, d0, d1;
    double r0 = 0, r1 = 0;
};
// Kind 4 (flags bits 0-2).
struct TALLYREEL_API uoDISegment
{
    gcVec3_c p0, p1;
    uint8_t flags = 0;
};
// Kind 100.
struct TALLYREEL_API uoDIChord
{
    gcVec3_c p0, p1;
    int32_t a = 99;
};
// Kind 5.
struct TALLYREEL_API uoDIPolyline
{
    int32_t count = 0;
    gcVec3_c* points = nullptr;
    int32_t extra = 0;
};
// Kind 6 (b is not in the stream).
struct TALLYREEL_API uoDIPointSet
{
    int32_t a = 0, b = 0;
    int32_t count = 0;
    gcVec3_c* points = nullptr;
};
// Kinds 7 and 15: a text with values and per-character float values
// (character count - 1 of them, or none).
struct TALLYREEL_API uoDINote
{
    gcVec3_c p;
    double a = 0, b = 0;
    int32_t c = 0, d = 0;
    uint32_t e = 0;
    double f = 0.000001, g = 0.000001;
    float* values = nullptr;
    uoDisplayText text;
};
// Kind 8.
struct TALLYREEL_API uoDIFramedText
{
    gcVec3_c p;
    gcXform_c frame;
    double scale = 1.0;
    uoDisplayText text;
};
// Kind 9.
struct TALLYREEL_API uoDILineFontSetting
{
    uoDILineFontSetting() { choice.index = 1; }
    int32_t a = 0, b = -1, c = 0, d = 0;
    uiLineFontSpec_c choice;
    int32_t e = 0, f = 0;
    // Lexicographic over the fields in order; the choice never decides.
    bool operator<(const uoDILineFontSetting& o) const;
};
// Kinds 10 and 14.
struct TALLYREEL_API uoDILabel
{
    double a = -1.0;
    int32_t b = 0;
    double c = 0, d = 0;
    int32_t e = 0;
    double f = 1.0, g = 0;
    uoDisplayText name;
};
// Kind 11.
struct TALLYREEL_API uoDIText
{
    uoDisplayText text;
};
// Kind 12.
struct TALLYREEL_API uoDILineFont
{
    uoDILineFont() { choice.weight = 0.0f; }
    // From a line-font entry: value, choice and flag (the entry's extra
    // value) from it, slot -1 unless given, the entry's line-font name or
    // "CONTINUOUS" when it is empty.
    explicit uoDILineFont(const uiLFEntry& entry, uint32_t slotValue = 0xFFFFFFFFu);
    int32_t value = 0;
    uiLineFontSpec_c choice;
    uint32_t slot = 0xFFFFFFFFu;
    uint32_t flag = 0;
    uoDisplayText name;
};
// Kind 13.
struct TALLYREEL_API uoDIQuad
{
    gcVec3_c p0, p1, p2, p3, d;
    double s0 = 0, s1 = 0;
};
// Kind 18: flags bit 0 from the stream, bit 2 = frame present.
struct TALLYREEL_API uoDIAnnotation
{
    gcVec3_c p;
    gcXform_c* frame = nullptr;
    double a = 0;
    uint32_t flags = 0;
    uint32_t valueCount = 0;
    float* values = nullptr;
    uoDisplayText text;
};
// Kind 19.
struct TALLYREEL_API uoDIDualText
{
    gcVec3_c p;
    gcXform_c* frame = nullptr;
    int32_t framePresent = 0;
    double a = 0, b = 1.0;
    uoDisplayText first, second;
};
// Kind 23.
struct TALLYREEL_API uoDITaggedText
{
    std::vector<int32_t>* ids = nullptr;
    uint32_t a = 1, b = 0;
    uoDisplayText text;
};
// Kind 24.
struct TALLYREEL_API uoDIMarker
{
    gcVec3_c p;
    int32_t a = -1, b = 0, c = 0;
};
// Kinds 25, 26 and 104.
struct TALLYREEL_API uoDIValue
{
    int32_t value = 0;
};
// Kind 28.
struct TALLYREEL_API uoDIFrame
{
    gcVec3_c p{0, 0, 0}, u{0, 0, 1}, v{0, 1, 0};
    int32_t a = 1;
};
// Kind 29.
struct TALLYREEL_API uoDIPair
{
    int32_t a = 199, b = 0;
};
// Kind 30.
struct TALLYREEL_API uoDIDirection
{
    gcVec3_c d{0, 0, 1};
    int32_t a = 0;
};
// Kind 102 (memory only).
struct TALLYREEL_API uoDIEllipse
{
    gcVec3_c p, d0, d1;
    double r0 = 0, r1 = 0, r2 = 0;
    int32_t a = 0;
};
// Kind 103 (memory only).
struct TALLYREEL_API uoDITriple
{
    gcVec3_c p0, p1, p2;
    int32_t a = 0, b = 0;
};
// Kind 105 (memory only; its stored copy stays zero).
struct TALLYREEL_API uoDIByte
{
    uint8_t value = 0;
};

// Kind 31: a pipe given by centreline samples with a tangent direction at
// each, and one radius.
class TALLYREEL_API uoDisplayPipeSpline_c
{
public:
    uoDisplayPipeSpline_c() = default;
    uoDisplayPipeSpline_c(const uoDisplayPipeSpline_c& other);
    uoDisplayPipeSpline_c& operator=(const uoDisplayPipeSpline_c&) = delete;
    virtual ~uoDisplayPipeSpline_c();
    // int32 count, double radius, count points, count directions; frees
    // the arrays held before.
    void serializeIn(CArchive& ar);

    int32_t count = 0;
    double radius = 0.0;
    gcVec3_c* directions = nullptr;
    gcVec3_c* points = nullptr;
};

// ---- The item ----

struct TALLYREEL_API uoDisplayItem_c
{
    int32_t kind = 0;
    int32_t reserved[2] = {-1, -1};
    void* payload = nullptr;

    // Kind 0, both reserved values -1, no payload.
    void init();
    // Reads one item into an item without payload; the write-only archive
    // exception on a storing archive before anything is read.
    void serializeIn(CArchive& ar);
    // Bytes of the stored item (see the header).
    size_t storedSize() const;
    // Builds the stored item in `dest` (storedSize() zero-filled bytes,
    // aligned for doubles). Kind 23's identifier list moves to the copy.
    void storeInto(void* dest);
    // Releases the payload of an item that is not stored; the kind stays.
    void freeData();
    // Frees the separately allocated parts of a stored item (its list
    // storage goes with the list's blocks).
    void freeStoredParts();
    // A new item with a deep copy of the payload; the caller frees it
    // with freeData and delete.
    uoDisplayItem_c* clone() const;
    // Same kind and equal payloads (vectors within 1e-8 per component,
    // kind 13's two values within 1e-11, choices not compared).
    bool equals(const uoDisplayItem_c& other) const;
    // Maps points, turns directions and scales lengths by the transform
    // (per kind); answers 1.
    int transform(const gcXform_c& xf);

    // The payload as a record of the kind's type.
    template <class T>
    T* as() const
    {
        return static_cast<T*>(payload);
    }
};

// Whether the stream reader makes a payload for the kind.
TALLYREEL_API bool uoIsReadDisplayKind(int32_t kind);

// ---- Display item lists ----

template <class T, class ARG>
class suDynList;

// An append-only list of stored items whose nodes are carved out of
// blocks of the list's block size (a node larger than the block size gets
// a block of twice its size). A node is two links and the stored item.
template <>
class TALLYREEL_API suDynList<uoDisplayItem_c, uoDisplayItem_c> : public CObject
{
public:
    struct Node
    {
        Node* next;
        Node* previous;
        uoDisplayItem_c* item() { return reinterpret_cast<uoDisplayItem_c*>(this + 1); }
        const uoDisplayItem_c* item() const { return reinterpret_cast<const uoDisplayItem_c*>(this + 1); }
    };
    static constexpr size_t kLinkBytes = sizeof(Node);
    static constexpr size_t kBlockHeader = sizeof(void*);

    explicit suDynList(int blockSize);
    ~suDynList() override;
    suDynList(const suDynList&) = delete;
    suDynList& operator=(const suDynList&) = delete;

    // Stores a copy of the item (kind 23's list moves) at the end.
    Node* append(uoDisplayItem_c& item);
    // Frees every stored item's separate parts and every block.
    void clear();
    // Loading: a count, then that many items. Storing: the count only.
    void Serialize(CArchive& ar) override;

    Node* head() const { return m_head; }
    Node* tail() const { return m_tail; }
    int count() const { return m_count; }
    int blockSize() const { return m_blockSize; }
    int currentBlockSize() const { return m_currentBlockSize; }
    // Blocks in the chain, and bytes left in the open block.
    size_t blockCount() const;
    size_t freeInBlock() const;
    // Carves `need` bytes (rounded up to 8) for a node (see the class).
    void* carve(size_t need);

private:
    void openBlock(size_t need);

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int m_count = 0;
    uint8_t* m_free = nullptr;
    uint8_t* m_blocks = nullptr;
    int m_blockSize;
    int m_currentBlockSize;
};

using uoDisplayItemList = suDynList<uoDisplayItem_c, uoDisplayItem_c>;
