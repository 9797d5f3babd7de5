// matprops.h -- the material properties of document objects: user-property
// lists, materials with their lighting factors and names, textures and
// render appearances, as the document stores them.
//
// Every coloured document object (a part, body, face, decal, scene wall)
// carries a `uoMaterialProperties`; the model conversion reads its fields
// and accessors. Objects are only ever read from documents, never written.
//
// Stream forms (loading only; V is the stream's document version, a field
// "from N" is read when V >= N):
//   user properties  int32 count (<= 0: none); per entry int32 kind, then
//                    kind 0 a float, kind 1 an int32, kind 2 a string, any
//                    other kind nothing.
//   material         string materialName, string name, four doubles
//                    (ambient, diffuse, specular, shininess); up to 371 and
//                    up to 451 old default factors are repaired; from 371
//                    doubles transparency and emission; from 2360 an int32
//                    presence word and, when not 0, the texture; from 2389
//                    int32 options 1-5; from 2566 string extraText; from
//                    3508 int32 option6; from 3870 an int32 presence word
//                    and, when not 0, the render appearance; then the user
//                    properties. Negative factors reset the material.
//   texture          13 doubles (size x2, mapping pairs 2x2, mapping triples
//                    2x3, rotation in degrees), string file name, int16 kind,
//                    int32 flag, from 3870 doubles param1 and param2.
//   render appearance  int32 link1, int32 link2, string name, uint8 mapping
//                    kind, int32 colour, ten floats (axisU, axisV, origin,
//                    mapping scale); from 4178 int32 index, float reflection;
//                    from 4258 float aux1; from 4288 floats aux2-aux4, int32
//                    auxMode; from 4453 floats aux5, aux6, string image file,
//                    uint32 specular colour, floats roughness and refraction
//                    index, string bump file, floats gatedValue1, gatedValue2,
//                    luminous, uint32 flags (below 4453 flags are 0x80); from
//                    4474 float transparencyRoughness, int32 finishIndex,
//                    floats aux7-aux14; from 4511 floats knurlSize and aux16;
//                    from 4525 float dimpleSize.
//
// Image files below the CAD program's data folder are stored with the
// prefix "<SystemTexture>" in place of everything up to and including
// "\data" and resolved against the data folder on use.
//
// Failures: a stream that ends early throws the end-of-file archive
// exception, leaving the fields read so far; a storing archive throws
// write-only before anything is read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <tallyreel/archive.h>
#include <tallyreel/export.h>
#include <tallyreel/object.h>
#include <tallyreel/text.h>

// One user property: a kind and the value it carries (kind 0 a float,
// kind 1 an int32, kind 2 a text; other kinds carry none).
struct TALLYREEL_API moUserPropertyEntry
{
    enum Kind : int32_t { Real = 0, Integer = 1, Text = 2 };

    moUserPropertyEntry() = default;
    moUserPropertyEntry(const moUserPropertyEntry& other);
    moUserPropertyEntry& operator=(const moUserPropertyEntry& other);
    moUserPropertyEntry(moUserPropertyEntry&&) noexcept = default;
    moUserPropertyEntry& operator=(moUserPropertyEntry&&) noexcept = default;

    bool hasValue() const { return kind == Real || kind == Integer || kind == Text; }

    int32_t kind = -1;
    float real = 0;                // kind 0
    int32_t integer = 0;           // kind 1
    std::unique_ptr<CString> text; // kind 2
};

using moUserPropertyList = std::vector<moUserPropertyEntry>;

// The user-property base of several document objects. A copy copies no
// user properties: owners copy the list themselves (userProperties,
// setUserProperties).
class TALLYREEL_API moUserProperty_c : public CObject
{
public:
    moUserProperty_c() = default;
    moUserProperty_c(const moUserProperty_c&)
        : CObject()
    {}
    moUserProperty_c& operator=(const moUserProperty_c&) { return *this; }
    ~moUserProperty_c() override;

    // Reads a counted list and appends its entries in stream order.
    void readUserProperties(CArchive& ar);
    // Empties the list (making an empty one when there is none).
    void clearUserProperties();
    void appendUserProperty(moUserPropertyEntry entry);
    // The list; null until the first append or clear.
    const moUserPropertyList* userProperties() const { return m_userProperties.get(); }
    void setUserProperties(std::unique_ptr<moUserPropertyList> list) { m_userProperties = std::move(list); }

private:
    std::unique_ptr<moUserPropertyList> m_userProperties;
};

// The texture of a material. Axes are 0 and 1.
class TALLYREEL_API uoMaterialTextureProperties : public CObject
{
public:
    uoMaterialTextureProperties() = default;
    uoMaterialTextureProperties(const uoMaterialTextureProperties& other) = default;
    uoMaterialTextureProperties& operator=(const uoMaterialTextureProperties& other) = default;
    ~uoMaterialTextureProperties() override;

    void serializeIn(CArchive& ar);

    // Another axis answers 1.0, and setting it does nothing.
    double size(int axis) const;
    void setSize(int axis, double value);
    // The axis's pair; true when either value is above 1e-8. Another axis
    // writes nothing and answers false.
    bool mappingPair(int axis, double& a, double& b) const;
    // False when the absolute values of all six triple values sum to at
    // most 1e-8; otherwise the axis's triple and true. Another axis writes
    // nothing and answers false.
    bool mappingTriple(int axis, double& a, double& b, double& c) const;
    double rotationDegrees() const { return rotationDegrees_; }
    void setRotationDegrees(double value) { rotationDegrees_ = value; }
    CString fileName() const { return fileName_; }
    void setFileName(const CString& name) { fileName_ = name; }
    void setKind(int32_t value) { kind = value; }
    double param1() const { return param1_; }
    double param2() const { return param2_; }
    void setParam1(double value) { param1_ = value; }
    void setParam2(double value) { param2_ = value; }

    double size_[2] = {1.0, 1.0};     // repetition measure per axis
    double mappingPair_[2][2] = {};   // per axis
    double mappingTriple_[2][3] = {}; // per axis
    double rotationDegrees_ = 0;
    CString fileName_;
    int32_t kind = 0; // stored as int16
    int32_t flag = 1;
    double param1_ = 0, param2_ = 0; // offsets along the two axes
};

// The render appearance of a material (a plain record).
class TALLYREEL_API uoRenderAppearance
{
public:
    void serializeIn(CArchive& ar);

    CString& appearanceName() { return name; }
    const CString& appearanceName() const { return name; }
    void setAppearanceName(const CString& text) { name = text; }
    void setAxisU(float x, float y, float z) { Set(axisU, x, y, z); }
    void setAxisV(float x, float y, float z) { Set(axisV, x, y, z); }
    void setOrigin(float x, float y, float z) { Set(origin, x, y, z); }
    // The image files with a leading "<SystemTexture>" resolved against the
    // data folder; the stored texts stay as they are.
    CString imageFileName() const;
    CString bumpImageFileName() const;
    // dimpleSize x 20, truncated toward zero.
    int valueTimes20() const;
    // (knurlSize + 0.05) x 10, truncated toward zero.
    int roundedTenths() const;

    int32_t link1 = 0, link2 = 0;
    CString name;
    uint8_t mappingKind = 2; // 1: no texture mapping
    int32_t colour = 0xFFFFFF;
    float axisU[3] = {1, 0, 0};
    float axisV[3] = {0, 1, 0};
    float origin[3] = {0, 0, 0};
    float mappingScale = 1.0f;
    int32_t index = -1;
    float reflection = 0.7f;
    float aux1 = 0, aux2 = 0, aux3 = 0, aux4 = 0, aux5 = 0, aux6 = 0;
    int32_t auxMode = 0;
    CString imageFile;
    uint32_t specularColour = 0xFFFFFF;
    float roughness = 0;
    float refractionIndex = 0;
    CString bumpFile;
    float gatedValue1 = 0, gatedValue2 = 0;
    float luminous = 0;
    float transparencyRoughness = 0;
    uint32_t flags = 0;
    int32_t finishIndex = 0;
    float aux7 = 1, aux8 = 0, aux9 = 0, aux10 = 0, aux11 = 1, aux12 = 0, aux13 = 0, aux14 = 0;
    float aux15 = 0; // never read
    float knurlSize = 1.0f;
    float aux16 = 90.0f;
    float dimpleSize = 1.0f;

private:
    static void Set(float (&v)[3], float x, float y, float z) { v[0] = x, v[1] = y, v[2] = z; }
};

// Lighting factors, names, option words, an optional texture and an
// optional render appearance (both owned). Copies copy everything but the
// user-property list, and deep-copy the texture and the appearance.
class TALLYREEL_API uoMaterialProperties : public moUserProperty_c
{
public:
    uoMaterialProperties() = default;
    uoMaterialProperties(const uoMaterialProperties& other);
    uoMaterialProperties& operator=(const uoMaterialProperties& other);
    ~uoMaterialProperties() override;

    void serializeIn(CArchive& ar);

    CString& firstName() { return name; }
    const CString& firstName() const { return name; }
    CString& secondName() { return materialName; }
    const CString& secondName() const { return materialName; }
    void setMaterialName(const CString& text) { materialName = text; }
    // transparency = value, or 0 when value is below 0.00001.
    void setClampedFactor(double value);
    // Replaces the texture by a copy of the given one (null: none).
    void setTexture(const uoMaterialTextureProperties* source);
    // Drops the texture; a material kind naming a texture ("texture",
    // "thread", "weldment", any case) is emptied with it. Nothing without
    // a texture.
    void removeTexture();
    // Replaces the appearance by a copy of the given one (null: none).
    void setAppearance(const uoRenderAppearance* source);
    // When a factor is below 0 (NaN is not), returns names, factors and
    // options to their defaults and drops texture and appearance; extraText
    // and the user properties stay.
    void resetIfNegative();

    CString name;
    CString materialName; // the material kind
    CString extraText;
    double ambient = 1.0;
    double diffuse = 1.0;
    double specular = 1.0;
    double shininess = 0.3125;
    double transparency = 0;
    double emission = 0;
    int32_t option1 = 1, option2 = 0, option3 = 1, option4 = 1, option5 = 1, option6 = 1;
    std::unique_ptr<uoMaterialTextureProperties> texture;
    std::unique_ptr<uoRenderAppearance> appearance;
};
