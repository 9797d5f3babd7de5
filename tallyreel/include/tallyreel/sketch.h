// sketch.h -- sketch pictures: pictures placed on sketch planes, stored as
// feature objects with a shared picture record, and the feature comment and
// folder objects of their feature header. The display-list reader reads the
// list of pictures to move past them; the model uses none of them.
//
// Stream forms (loading only; a storing archive writes nothing), with V the
// stream's document version:
//   moSketchBitmap_c      V >= 1904: the feature header (read and dropped:
//                         a moNodeName_c object; three int32, one more from
//                         3197, two int32; int16 and int32 for 2558-3450;
//                         three int32; a byte and a string when it is not 0;
//                         four int32, a double, an int32; a moFolder_c
//                         object; a string from 2011; a byte from 2024; line
//                         attributes from 2057; an int32 from 2342 and from
//                         2461; a moFeatComment_c object from 2603; a byte
//                         and a string when it is not 0 for 2645-2664; an
//                         int32 from 2665; two bytes from 2763; an int32
//                         from 3152, 3158 and 3938; two int32 from 4557;
//                         int16 from 4571). V >= 3507: an int32. The picture
//                         record object. V >= 1900: an int32 flag and, when
//                         it is not 0, a transform.
//   moSketchBitmapData_c  origin (3 doubles), pixel width, pixel height,
//                         angle; V < 1900: the pixels as a byte array (a
//                         count, the bytes); uint32 width, height; int32
//                         mirrored (1828); string image name (1900); int32
//                         useMask (2956); four int32 mask values and mode
//                         (2993); a byte and, when it is not 0, width x
//                         height mask bytes (3060).
//   moFeatComment_c       string comment; V < 2726: 8 bytes and a string.
//   moFolder_c            nothing.
//
// Sizes are computed in 64 bits; a mask longer than the bytes left is the
// end-of-file exception before anything is allocated.
//
// Ownership: the objects belong to the archive's load table (object.h). A
// picture counts its references on the record (addRef/release) beside the
// table; a record released to 0 is let go with suDeleteObject, so a record
// that the table owns is freed by the table alone and a clone by its last
// release. Pixel and mask arrays are shared between a record and its clones.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <tallyreel/archive.h>
#include <tallyreel/export.h>
#include <tallyreel/geom.h>
#include <tallyreel/object.h>
#include <tallyreel/text.h>

class suDocStorage_c;

// Bytes as an archived byte array stores them: a count, then the bytes.
using suByteArray = std::vector<uint8_t>;
TALLYREEL_API void suReadByteArray(CArchive& ar, suByteArray& out);

// The largest picture loadImage grows the pixels to (bytes); 256 MiB unless
// set. Answers the previous limit.
TALLYREEL_API uint64_t suSetSketchImageLimit(uint64_t bytes);

class TALLYREEL_API moFolder_c : public CObject
{
    TR_DECLARE_SERIAL(moFolder_c)
public:
    void Serialize(CArchive& ar) override;
};

class TALLYREEL_API moFeatComment_c : public CObject
{
    TR_DECLARE_SERIAL(moFeatComment_c)
public:
    void Serialize(CArchive& ar) override;

    CString comment;
};

class TALLYREEL_API moSketchBitmapData_c : public CObject
{
    TR_DECLARE_SERIAL(moSketchBitmapData_c)
public:
    static constexpr const char* kNamePrefix = "SketchBitmap";

    moSketchBitmapData_c() = default;
    moSketchBitmapData_c(const moSketchBitmapData_c&) = delete;
    moSketchBitmapData_c& operator=(const moSketchBitmapData_c&) = delete;
    void Serialize(CArchive& ar) override;

    void addRef() { refCount++; }
    // Lets the record go when the count drops from 1 to 0.
    void release();
    // When the image name is set: a new empty pixel array, loaded from the
    // stream of that name in the storage's current sub-storage when it
    // opens, and grown to 3 x width x height bytes when shorter (unless
    // that is above the image limit).
    void loadImage(suDocStorage_c& storage);
    // The picture rectangle: origin, origin + u, origin + u + v, origin + v.
    void corners(gcVec3_c out[4]) const;
    // A copy (pixels and mask shared) named "SketchBitmap<n>" with the next
    // number of the process-wide counter; the caller owns it.
    moSketchBitmapData_c* clone() const;
    // Raises the counter past the number of a name "SketchBitmap<n>".
    static void noteName(const CString& name);

    // Pixel data (null when none) with the size.
    const uint8_t* pixels(uint32_t* pixelsWide, uint32_t* pixelsHigh) const;
    // The mask bytes when the mask is used, else null.
    const suByteArray* maskBytes() const;
    int32_t getMaskMode() const { return maskMode; }
    // Stores the mode and recomputes the class when the mode changes or is
    // not 1.
    void setMaskMode(int32_t mode);
    // Computed on first request.
    int32_t getMaskClass();
    void computeMaskClass();

    gcVec3_c origin;
    double pixelHeight = 0.001;
    double pixelWidth = 0.001;
    double angle = 0.0;
    std::shared_ptr<suByteArray> image;
    std::shared_ptr<suByteArray> mask;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t mirrored = 0;
    CString imageName;
    int32_t maskValue = 0;
    int32_t maskValue2 = 0;
    int32_t maskValue3 = 0;
    int32_t maskMode = 0;
    int32_t useMask = 0;
    int32_t intValue1 = 0;
    int32_t maskClass = 0;
    int32_t refCount = 0;
    int32_t intValue2 = -1;
    int32_t index = -1;
};

class TALLYREEL_API moSketchBitmap_c : public CObject
{
    TR_DECLARE_SERIAL(moSketchBitmap_c)
public:
    moSketchBitmap_c() = default;
    ~moSketchBitmap_c() override;
    moSketchBitmap_c(const moSketchBitmap_c&) = delete;
    moSketchBitmap_c& operator=(const moSketchBitmap_c&) = delete;
    void Serialize(CArchive& ar) override;

    // A null transform changes nothing.
    void setXform(gcXform_c* transform);
    void setIndex(int32_t value);
    void loadImage(suDocStorage_c& storage);

    std::unique_ptr<gcXform_c> xform; // read with the feature
    gcXform_c* placement = nullptr;   // given by the document reader
    moSketchBitmapData_c* data = nullptr;
};

// One object of the class (null for a null reference); another class gives
// the bad-class archive exception. The object belongs to the load table.
TALLYREEL_API CArchive& operator>>(CArchive& ar, moSketchBitmap_c*& object);
