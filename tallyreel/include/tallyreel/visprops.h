// visprops.h -- the stored appearance of parts, bodies, faces and views
// (`moVisualProperties_c`), and the advanced material parameter block.
//
// Colours are colour words 0x00BBGGRR (red in the low byte).
//
// Stream form (loading; V is the stream's document version, "from N" read
// when V >= N): from 145 uint32 colour; from 212 uint32 mode word; from 173
// uint32 third colour; the material (matprops.h); below 174 the third
// colour becomes 0xC0C0C0 and a colour of 0xC0C0C0 becomes 0; from 2860 a
// string (first name) and int32 suppressed flag; from 2900 int32 applied
// flag; from 2902 a string (second name); from 3506 int32 extra word 1;
// from 3669 to 4177 an int32 read and dropped; from 4178 int32 extra word 2.
// Storing writes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <tallyreel/archive.h>
#include <tallyreel/export.h>
#include <tallyreel/matprops.h>
#include <tallyreel/object.h>
#include <tallyreel/text.h>

class TALLYREEL_API moVisualProperties_c : public CObject
{
    TR_DECLARE_SERIAL(moVisualProperties_c)
public:
    static constexpr uint32_t kDefaultColour = 0xC0C0C0;

    moVisualProperties_c();
    // Colour, mode word, third colour and a material taken over (null: a
    // default material).
    moVisualProperties_c(int colour, int mode, int thirdColour, uoMaterialProperties* material);
    // Reads "colour mode third ambient diffuse specular shininess
    // transparency emission" (C locale); what the text lacks keeps its default.
    explicit moVisualProperties_c(const CString& text);
    moVisualProperties_c(const moVisualProperties_c& other);
    moVisualProperties_c& operator=(const moVisualProperties_c& other);
    ~moVisualProperties_c() override;

    // A copy whose material also owns a copy of the user-property list.
    moVisualProperties_c* clone() const;
    void Serialize(CArchive& ar) override;

    int32_t reserved0 = 0;
    uint32_t colour = kDefaultColour;
    uint32_t secondColour = kDefaultColour;
    uint32_t mode = 0;
    uint32_t thirdColour = kDefaultColour;
    std::unique_ptr<uoMaterialProperties> material;
    int32_t reserved[4] = {};
    int32_t style = 33;
    int32_t reserved5 = 0;
    CString firstName;
    int32_t suppressed = 0;
    int32_t applied = 1;
    CString secondName;
    int32_t extra1 = 0;
    int32_t extra2 = 0;
};

// Reads a reference to a visual-properties object (another class: bad class).
TALLYREEL_API CArchive& operator>>(CArchive& ar, moVisualProperties_c*& object);

// The packed descriptor of an advanced material: a kind and five count
// bytes (each the count minus one), recomputed into the low word as kind |
// c0 << 5 | c1 << 8 | c2 << 11 | c3 << 14 | c4 << 16; the high word holds
// flag bits and is never touched by the recomputation.
struct TALLYREEL_API uoPackedMapFlags
{
    uint64_t descriptor = 0;
    uint8_t kind = 0;
    uint8_t counts[5] = {0, 0, 0, 0, 1};

    uoPackedMapFlags() { recompute(); }
    void recompute();
    uint32_t lowWord() const { return uint32_t(descriptor); }
    uint32_t highWord() const { return uint32_t(descriptor >> 32); }
    // Stores n - 1 in the third count byte.
    void pack(int n);
    void setKind(uint8_t value);
    // Counts 0, 1, 3 and 4 answer the byte plus one; count 2 the byte.
    int count(int which) const;
    void setCount(int which, int n);
    bool flag(int bit) const { return (descriptor >> (32 + bit)) & 1; }
    void setFlag(int bit, bool on);
};

// A parameter block of defaults that materials create and copy; never read
// from a document.
struct TALLYREEL_API uoAdvancedMaterial
{
    uoPackedMapFlags map;
    uint32_t flags = 0; // bits 0-3 are read, bits 0 and 2 set one by one
    uint32_t word = 0;
    float first[3] = {0, 0, 1};
    uint32_t words1[3] = {};
    float group[5] = {1, 0, 1, 0.31f, 0.01f};
    std::string text1, text2;
    uint32_t words2[3] = {};
    float group2[5] = {0, 0, 1, 0, 0};
    float ones[3] = {1, 1, 1};
    float single = 0;
    uint32_t words3[3] = {};
    float pair[2] = {1, 1};
    float triples[5][3] = {{1, 1, 1}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    float last = 1;
    float lastTriple[3] = {1, 0, 0};
    uint8_t tail = 0;

    bool flagBit(int bit) const { return (flags >> bit) & 1; }
    void setFlagBit(int bit, bool on) { flags = on ? flags | (1u << bit) : flags & ~(1u << bit); }
    // Descriptors, the first triple and the five-float group (within 0.001
    // in single precision), the flags word and the word after it, and both
    // texts.
    bool equals(const uoAdvancedMaterial& other) const;
};
