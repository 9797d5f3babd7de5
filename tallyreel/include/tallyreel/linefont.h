// linefont.h -- how the document draws its lines: line-font choices,
// line-font configurations per line category, line attributes, the
// component line-font properties, line styles with their dash patterns, the
// line-font entries of the display lists, and the built-in tables they
// share with the display-list reader (line categories with their default
// line styles, and the fifteen built-in line-font definitions).
//
// Stream forms (loading only; a storing archive writes nothing unless said),
// with v the stream's document version:
//   uiLineFontSpec_c      v >= 3905: int16 index, float weight. Older: the
//                         index only, by the container's width code: 1 a
//                         signed byte, 2 an int16, 3 an int32 (low 16 bits
//                         kept), any other code nothing. Storing writes
//                         int16 index, float weight.
//   uiLFConfig_c          string name, font choice (width 2), int16 value
//                         (v >= 3231, else 0).
//   moLineAttributes_c    int16, int16, byte flag (v >= 1095), uint32
//                         colour, int16, font choice (width 2).
//   moComponentProperty   n configurations (n by version, see
//                         moComponentProperty::storedConfigurations), line
//                         attributes (v >= 1171), one byte (v >= 1303).
//   moComponentPropertyHolder  v < 2606: string name; else an object of any
//                         class, then (v >= 2711) string name; the property
//                         object; v < 2139 an int32 (kept when >= 0), else a
//                         count and that many uint32.
//   moLineStyle_c         string name, string description, uint16 count,
//                         count doubles, byte kind.
//   uiLFEntry             string name, font choice (width 3), int32
//                         value, int32 visible (v >= 2688).
//
// Ownership: objects read with ReadObject belong to the archive's load table
// (object.h); the holder lets go of its property and referenced object with
// suDeleteObject, so each is freed once whoever refers to it. A line-style
// list owns the styles it makes and keeps the load table of styles it read.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <tallyreel/archive.h>
#include <tallyreel/dualstring.h>
#include <tallyreel/dynarray.h>
#include <tallyreel/export.h>
#include <tallyreel/object.h>
#include <tallyreel/text.h>

// ---- Built-in tables ----

// The line-category table: 28 slots, 19 named and nine empty.
constexpr int kLineCategorySlots = 28;
// Category name and default line style of a slot (empty outside 0-27).
TALLYREEL_API CString suLineCategoryName(int slot);
TALLYREEL_API CString suLineCategoryDefaultStyle(int slot);
// The slot of a category name (case-sensitive), -1 when absent.
TALLYREEL_API int suLineCategoryPosition(const CString& name);

// The built-in line-font definitions: fifteen lines ("*NAME,Description"
// headers, "A,..." and "B,..." pattern lines), built when the library loads.
constexpr int kLineFontDefinitionCount = 15;
// A copy of line i (0-14); empty outside.
TALLYREEL_API suDualString_c suLineFontDefinition(int i);

// ---- Line-font choice ----

class TALLYREEL_API uiLineFontSpec_c
{
public:
    uiLineFontSpec_c() = default;
    explicit uiLineFontSpec_c(int fontIndex)
        : index(int16_t(fontIndex))
    {}
    explicit uiLineFontSpec_c(float lineWeight)
        : weight(lineWeight)
    {}

    int16_t getIndex() const { return index; }
    // Font choices never differ: records that compare them see no change.
    bool operator==(const uiLineFontSpec_c&) const { return true; }
    bool operator!=(const uiLineFontSpec_c&) const { return false; }
    // See the header for the stream form and the width codes.
    void serializeIn(CArchive& ar, int widthCode);

    float weight = -1.0f;
    int16_t style = 0;
    int16_t index = -1;
};

// ---- Line-font configuration and line attributes ----

class TALLYREEL_API uiLFConfig_c : public CObject
{
    TR_DECLARE_SERIAL(uiLFConfig_c)
public:
    uiLFConfig_c();
    uiLFConfig_c(const CString& name, int fontIndex, int32_t value);
    // Name and font choice (the value starts at 0).
    uiLFConfig_c(const uiLFConfig_c& other);
    uiLFConfig_c& operator=(const uiLFConfig_c& other) { return assign(other); }
    // Copies name and font choice, not the value.
    uiLFConfig_c& assign(const uiLFConfig_c& other);
    void setChoice(const uiLineFontSpec_c& s) { choice = s; }
    const CString& getName() const { return name; }
    void setName(const CString& n) { name = n; }
    void Serialize(CArchive& ar) override;

    CString name;
    uiLineFontSpec_c choice;
    int32_t value = 0;
};

// A line category's configurations by category name.
using uiLFConfigMap = std::map<CString, std::unique_ptr<uiLFConfig_c>>;
// One configuration per category slot (the empty slots share the key ""),
// named after the slot's default line style: line-font index 1 for the
// first slot, 0 for the others.
TALLYREEL_API uiLFConfigMap uiBuildLFConfigMap();
// Deletes every configuration and empties the map.
TALLYREEL_API void uiReleaseLFConfigMap(uiLFConfigMap& map);

// Two 32-bit values (both -1) and a default font choice.
struct TALLYREEL_API uiLFValuePair
{
    int32_t first = -1;
    int32_t second = -1;
    uiLineFontSpec_c choice;
};

struct TALLYREEL_API moLineAttributes_c
{
    void serializeIn(CArchive& ar);
    // Colour, attribute 3 and the font choice only.
    void serializeInSecondHalf(CArchive& ar);

    int16_t attribute1 = -1;
    int16_t attribute2 = 0;
    int32_t attributeFlag = 1;
    uint32_t colour = 0xFFFFFFFFu;
    int16_t attribute3 = -1;
    uiLineFontSpec_c choice;
};

// ---- Component line-font properties ----

class TALLYREEL_API moComponentProperty : public CObject
{
    TR_DECLARE_SERIAL(moComponentProperty)
public:
    static constexpr int kConfigurations = 24;
    moComponentProperty();
    // Each slot whose category name the map holds copies that
    // configuration's name and font choice.
    explicit moComponentProperty(const uiLFConfigMap& byCategory);
    // How many configurations a stream of version v stores.
    static int storedConfigurations(uint32_t v);
    void Serialize(CArchive& ar) override;

    moLineAttributes_c attributes;
    std::array<uiLFConfig_c, kConfigurations> configurations;
    uint8_t ignoredByte = 0;
};

class TALLYREEL_API moComponentPropertyHolder : public CObject
{
    TR_DECLARE_SERIAL(moComponentPropertyHolder)
public:
    moComponentPropertyHolder() = default;
    ~moComponentPropertyHolder() override;
    moComponentPropertyHolder(const moComponentPropertyHolder&) = delete;
    moComponentPropertyHolder& operator=(const moComponentPropertyHolder&) = delete;
    void Serialize(CArchive& ar) override;

    CObject* referenced = nullptr; // any class; from version 2606
    CString name;
    moComponentProperty* property = nullptr;
    std::vector<uint32_t> numbers;
};

// ---- Line styles ----

class TALLYREEL_API moLineStyle_c : public CObject
{
    TR_DECLARE_SERIAL(moLineStyle_c)
public:
    // Dynamic creation (the archive's case): empty names, kind 0, total 1.0.
    moLineStyle_c();
    // An empty pattern with room for 10 elements, kind 0, total 0.
    moLineStyle_c(const CString& name, const CString& description);
    moLineStyle_c(const moLineStyle_c&) = delete;
    moLineStyle_c& operator=(const moLineStyle_c&) = delete;
    void Serialize(CArchive& ar) override;

    int elementCount() const { return pattern.count(); }
    // Element i; 0 when i is out of range.
    double element(int i) const;
    // Adds the element; the total length grows by its absolute value.
    void appendElement(double v);
    // Elements removed, kind and total length 0.
    void clearPattern();
    // Same kind, same count, every element within 1e-8.
    bool samePattern(const moLineStyle_c& other) const;
    // "*NAME,DESCRIPTION\n" and "A,e1,e2..." ("B" for kind 1; "%g" each).
    std::string styleText() const;
    std::string patternText() const;
    // A pattern line's text after its first two characters: "THICKENDS"
    // (any case) marks kind 1; otherwise (kind 1 when `thick`) each
    // comma-separated element is read as a number (1.0 when it is none).
    void appendPatternText(const suDualString_c& text, bool thick);
    // Fits whole repeats of the pattern into the length: the start offset
    // centres them, the gap is the length they leave. False (outputs
    // unchanged) for a pattern shorter than 1e-8 or a negative length.
    bool fitPattern(double length, double* startOffset, double* gap) const;
    int getKind() const { return kind; }
    void markThickEnds() { kind = 1; }

    CString name;
    CString description;
    suDynArray<double> pattern;
    int32_t kind = 0;
    double totalLength = 0.0;
};

// Case-sensitive comparison of two styles' names (the sign).
TALLYREEL_API int moCompareLineStyleNames(const moLineStyle_c& a, const moLineStyle_c& b);
// The line-style name for an index: 0 "UNKNOWN", 1 "CONTINUOUS", 2 "HIDDEN",
// 3 "PHANTOM", 4 "CHAIN", 5 "CENTER", 6 "STITCH", 7 "CHAIN_THICK", 8 "";
// an index outside 0-8 leaves the target unchanged.
TALLYREEL_API void moLineStyleNameByIndex(int index, CString& target);

class TALLYREEL_API moLineStyleList
{
public:
    moLineStyleList() = default;
    ~moLineStyleList();
    moLineStyleList(const moLineStyleList&) = delete;
    moLineStyleList& operator=(const moLineStyleList&) = delete;

    // Appends the styles of the built-in line-font definitions.
    void loadDefaults();
    // Processes one definition line (a "*" header or an "A"/"B" pattern for
    // the last style); lines of any other form add nothing.
    void addDefinitionLine(const suDualString_c& line);
    // Lets go of every style.
    void clear();
    // A 32-bit count, then that many objects of moLineStyle_c (null ones
    // skipped), after letting go of the current styles.
    void serializeIn(CArchive& ar);
    int count() const { return int(styles.size()); }
    moLineStyle_c* at(int i) const { return styles[size_t(i)]; }
    // The position of the style of that name, -1 when absent.
    int find(const CString& name) const;

    std::vector<moLineStyle_c*> styles;
    // Position to text; nothing fills it.
    std::map<int, CString> texts;

private:
    std::vector<std::shared_ptr<suLoadTable>> m_tables; // of styles read
};

// ---- Line-font entries ----

struct TALLYREEL_API uiLFEntry
{
    uiLFEntry() = default;
    uiLFEntry(CString entryName, uiLineFontSpec_c entryChoice, int32_t entryValue, int32_t entryExtra);
    uiLFEntry(const uiLFEntry& other) = default;
    // Copies name, font choice and value (not visible, not extra).
    uiLFEntry& operator=(const uiLFEntry& other);
    void serializeIn(CArchive& ar);

    CString name;
    uiLineFontSpec_c choice;
    int32_t value = 0;
    int32_t visible = 1;
    int32_t extra = 0;
};

// One object of the class (null for a null reference); another class gives
// the bad-class archive exception. The object belongs to the load table.
TALLYREEL_API CArchive& operator>>(CArchive& ar, uiLFConfig_c*& object);
TALLYREEL_API CArchive& operator>>(CArchive& ar, moComponentProperty*& object);
TALLYREEL_API CArchive& operator>>(CArchive& ar, moComponentPropertyHolder*& object);
TALLYREEL_API CArchive& operator>>(CArchive& ar, moLineStyle_c*& object);
