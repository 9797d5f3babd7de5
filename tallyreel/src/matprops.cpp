// matprops.cpp -- reading material properties, textures, render appearances
// and user-property lists.
//
// Sections: user properties; textures; render appearances (with the
// "<SystemTexture>" folder rewriting); materials.
#include <cmath>

#include <tallyreel/matprops.h>
#include <tallyreel/texfile.h>

namespace {

constexpr std::u16string_view kSystemTexture = u"<SystemTexture>";
constexpr double kClampBelow = 0.00001;

// A path read from the document: when the lower-case marker (which starts
// with "\data") occurs in it, everything up to and including that "\data"
// becomes "<SystemTexture>"; the rest keeps its letter case.
CString WithSystemTexture(const CString& text, std::u16string_view marker)
{
    size_t p = suLowerAscii(text).find(marker);
    if (p == CString::npos)
        return text;
    return CString(kSystemTexture) + text.substr(p + 5);
}

bool IsTextureKind(const CString& materialName)
{
    return suEqualNoCase(materialName, u"texture") || suEqualNoCase(materialName, u"thread")
        || suEqualNoCase(materialName, u"weldment");
}

} // namespace

// ---- User properties ----------------------------------------------------------

moUserPropertyEntry::moUserPropertyEntry(const moUserPropertyEntry& other)
    : kind(other.kind)
    , real(other.real)
    , integer(other.integer)
    , text(other.text ? std::make_unique<CString>(*other.text) : nullptr)
{}

moUserPropertyEntry& moUserPropertyEntry::operator=(const moUserPropertyEntry& other)
{
    if (this != &other) {
        kind = other.kind;
        real = other.real;
        integer = other.integer;
        text = other.text ? std::make_unique<CString>(*other.text) : nullptr;
    }
    return *this;
}

moUserProperty_c::~moUserProperty_c() = default;

void moUserProperty_c::readUserProperties(CArchive& ar)
{
    int32_t count = 0;
    ar >> count;
    // Entries are appended one by one: a count the stream cannot hold ends
    // at its end, with nothing reserved for it.
    for (int32_t i = 0; i < count; i++) {
        moUserPropertyEntry entry;
        ar >> entry.kind;
        if (entry.kind == moUserPropertyEntry::Real) {
            ar >> entry.real;
        } else if (entry.kind == moUserPropertyEntry::Integer) {
            ar >> entry.integer;
        } else if (entry.kind == moUserPropertyEntry::Text) {
            CString text;
            ar >> text;
            entry.text = std::make_unique<CString>(std::move(text));
        }
        appendUserProperty(std::move(entry));
    }
}

void moUserProperty_c::clearUserProperties()
{
    if (m_userProperties)
        m_userProperties->clear();
    else
        m_userProperties = std::make_unique<moUserPropertyList>();
}

void moUserProperty_c::appendUserProperty(moUserPropertyEntry entry)
{
    if (!m_userProperties)
        m_userProperties = std::make_unique<moUserPropertyList>();
    m_userProperties->push_back(std::move(entry));
}

// ---- Textures ---------------------------------------------------------------------

uoMaterialTextureProperties::~uoMaterialTextureProperties() = default;

void uoMaterialTextureProperties::serializeIn(CArchive& ar)
{
    uint32_t v = suLoadingVersion(ar);
    ar >> size_[0] >> size_[1];
    for (auto& pair : mappingPair_)
        ar >> pair[0] >> pair[1];
    for (auto& triple : mappingTriple_)
        ar >> triple[0] >> triple[1] >> triple[2];
    ar >> rotationDegrees_ >> fileName_;
    int16_t storedKind = 0;
    ar >> storedKind;
    kind = storedKind;
    ar >> flag;
    if (v >= 3870)
        ar >> param1_ >> param2_;
}

double uoMaterialTextureProperties::size(int axis) const
{
    return axis == 0 || axis == 1 ? size_[axis] : 1.0;
}

void uoMaterialTextureProperties::setSize(int axis, double value)
{
    if (axis == 0 || axis == 1)
        size_[axis] = value;
}

bool uoMaterialTextureProperties::mappingPair(int axis, double& a, double& b) const
{
    if (axis != 0 && axis != 1)
        return false;
    a = mappingPair_[axis][0];
    b = mappingPair_[axis][1];
    return a > 1e-8 || b > 1e-8;
}

bool uoMaterialTextureProperties::mappingTriple(int axis, double& a, double& b, double& c) const
{
    double sum = 0;
    for (const auto& triple : mappingTriple_)
        for (double value : triple)
            sum += std::fabs(value);
    if (!(sum > 1e-8) || (axis != 0 && axis != 1))
        return false;
    a = mappingTriple_[axis][0];
    b = mappingTriple_[axis][1];
    c = mappingTriple_[axis][2];
    return true;
}

// ---- Render appearances -------------------------------------------------------------

void uoRenderAppearance::serializeIn(CArchive& ar)
{
    uint32_t v = suLoadingVersion(ar);
    ar >> link1 >> link2 >> name >> mappingKind >> colour;
    for (float* vector : {axisU, axisV, origin})
        ar >> vector[0] >> vector[1] >> vector[2];
    ar >> mappingScale;
    if (v >= 4178)
        ar >> index >> reflection;
    if (v >= 4258)
        ar >> aux1;
    if (v >= 4288)
        ar >> aux2 >> aux3 >> aux4 >> auxMode;
    if (v >= 4453) {
        ar >> aux5 >> aux6 >> imageFile;
        imageFile = WithSystemTexture(imageFile, u"\\data\\graphics\\");
        ar >> specularColour >> roughness >> refractionIndex >> bumpFile;
        bumpFile = WithSystemTexture(bumpFile, u"\\data\\images\\");
        ar >> gatedValue1 >> gatedValue2 >> luminous >> flags;
    } else {
        flags = 0x80;
    }
    if (v >= 4474)
        ar >> transparencyRoughness >> finishIndex >> aux7 >> aux8 >> aux9 >> aux10 >> aux11 >> aux12 >> aux13
            >> aux14;
    if (v >= 4511)
        ar >> knurlSize >> aux16;
    if (v >= 4525)
        ar >> dimpleSize;
}

CString uoRenderAppearance::imageFileName() const
{
    return suExpandSystemTexture(imageFile);
}

CString uoRenderAppearance::bumpImageFileName() const
{
    return suExpandSystemTexture(bumpFile);
}

int uoRenderAppearance::valueTimes20() const
{
    return int(dimpleSize * 20.0);
}

int uoRenderAppearance::roundedTenths() const
{
    return int((knurlSize + 0.05) * 10.0);
}

// ---- Materials --------------------------------------------------------------------------

uoMaterialProperties::uoMaterialProperties(const uoMaterialProperties& other)
    : moUserProperty_c(other)
{
    *this = other;
}

uoMaterialProperties& uoMaterialProperties::operator=(const uoMaterialProperties& other)
{
    if (this == &other)
        return *this;
    name = other.name;
    materialName = other.materialName;
    extraText = other.extraText;
    ambient = other.ambient;
    diffuse = other.diffuse;
    specular = other.specular;
    shininess = other.shininess;
    transparency = other.transparency;
    emission = other.emission;
    option1 = other.option1, option2 = other.option2, option3 = other.option3;
    option4 = other.option4, option5 = other.option5, option6 = other.option6;
    setTexture(other.texture.get());
    setAppearance(other.appearance.get());
    return *this;
}

uoMaterialProperties::~uoMaterialProperties() = default;

void uoMaterialProperties::serializeIn(CArchive& ar)
{
    uint32_t v = suLoadingVersion(ar);
    ar >> materialName >> name >> ambient >> diffuse >> specular >> shininess;
    // Older documents stored other defaults; they read as today's.
    if (v <= 371) {
        if (diffuse == 0.25)
            diffuse = 1.0;
        if (specular == 0.75)
            specular = 1.0;
        if (shininess == 0.75)
            shininess = 0.3125;
        ambient = 1.0;
    }
    if (v <= 451) {
        if (diffuse == 0)
            diffuse = 1.0;
        if (specular == 0)
            specular = 1.0;
        if (shininess == 0)
            shininess = 0.3125;
        ambient = 1.0;
    }
    if (v >= 371)
        ar >> transparency >> emission;
    int32_t present = 0;
    if (v >= 2360) {
        ar >> present;
        if (present) {
            texture = std::make_unique<uoMaterialTextureProperties>();
            texture->serializeIn(ar);
        }
    }
    if (v >= 2389)
        ar >> option1 >> option2 >> option3 >> option4 >> option5;
    if (v >= 2566)
        ar >> extraText;
    if (v >= 3508)
        ar >> option6;
    if (v >= 3870) {
        ar >> present;
        if (present) {
            appearance = std::make_unique<uoRenderAppearance>();
            appearance->serializeIn(ar);
        }
    }
    resetIfNegative();
    readUserProperties(ar);
}

void uoMaterialProperties::setClampedFactor(double value)
{
    transparency = value < kClampBelow ? 0 : value;
}

void uoMaterialProperties::setTexture(const uoMaterialTextureProperties* source)
{
    texture = source ? std::make_unique<uoMaterialTextureProperties>(*source) : nullptr;
}

void uoMaterialProperties::removeTexture()
{
    if (!texture)
        return;
    texture.reset();
    if (IsTextureKind(materialName))
        materialName.clear();
}

void uoMaterialProperties::setAppearance(const uoRenderAppearance* source)
{
    appearance = source ? std::make_unique<uoRenderAppearance>(*source) : nullptr;
}

void uoMaterialProperties::resetIfNegative()
{
    if (!(ambient < 0 || diffuse < 0 || specular < 0 || shininess < 0 || transparency < 0 || emission < 0))
        return;
    name.clear();
    materialName.clear();
    ambient = diffuse = specular = 1.0;
    shininess = 0.3125;
    transparency = emission = 0;
    option1 = 1, option2 = 0, option3 = 1, option4 = 1, option5 = 1, option6 = 1;
    texture.reset();
    appearance.reset();
}
