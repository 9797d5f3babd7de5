// visprops.cpp -- visual properties (constructors, copies, the stream form)
// and the advanced material block.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include <tallyreel/visprops.h>

TR_IMPLEMENT_SERIAL(moVisualProperties_c, CObject, 1 | VERSIONABLE_SCHEMA)

moVisualProperties_c::moVisualProperties_c()
    : material(std::make_unique<uoMaterialProperties>())
{}

moVisualProperties_c::moVisualProperties_c(int colourWord, int modeWord, int third,
                                           uoMaterialProperties* taken)
    : colour(uint32_t(colourWord))
    , mode(uint32_t(modeWord))
    , thirdColour(uint32_t(third))
    , material(taken ? taken : new uoMaterialProperties)
{}

namespace {

// The text's characters as narrow ASCII (others become '?', which ends a
// number).
std::string Ascii(const CString& text)
{
    std::string out(text.size(), '?');
    for (size_t i = 0; i < text.size(); i++)
        if (text[i] < 0x80)
            out[i] = char(text[i]);
    return out;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// One conversion of the scan: blanks, then an unsigned (with an optional
// sign, wrapping as the C library does) or a double. False when nothing
// converts, which ends the scan.
bool ScanUnsigned(const char*& p, const char* end, uint32_t& out)
{
    while (p < end && IsBlank(*p))
        p++;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    unsigned long long v = 0;
    auto [next, ec] = std::from_chars(p, end, v);
    if (ec == std::errc::invalid_argument)
        return false;
    if (ec == std::errc::result_out_of_range)
        v = ~0ull;
    p = next;
    out = uint32_t(negative ? 0u - v : v);
    return true;
}

bool ScanDouble(const char*& p, const char* end, double& out)
{
    while (p < end && IsBlank(*p))
        p++;
    if (p < end && *p == '+')
        p++;
    auto [next, ec] = std::from_chars(p, end, out);
    if (ec == std::errc::invalid_argument)
        return false;
    p = next;
    return true;
}

} // namespace

moVisualProperties_c::moVisualProperties_c(const CString& text)
    : moVisualProperties_c()
{
    std::string s = Ascii(text);
    const char* p = s.data();
    const char* end = p + s.size();
    uint32_t* words[] = {&colour, &mode, &thirdColour};
    for (uint32_t* w : words)
        if (!ScanUnsigned(p, end, *w))
            return;
    double* factors[] = {&material->ambient, &material->diffuse, &material->specular, &material->shininess};
    for (double* f : factors)
        if (!ScanDouble(p, end, *f))
            return;
    double transparency;
    if (!ScanDouble(p, end, transparency))
        return;
    material->setClampedFactor(transparency);
    ScanDouble(p, end, material->emission);
}

moVisualProperties_c::moVisualProperties_c(const moVisualProperties_c& other)
    : CObject()
    , reserved0(other.reserved0)
    , colour(other.colour)
    , secondColour(other.secondColour)
    , mode(other.mode)
    , thirdColour(other.thirdColour)
    , material(std::make_unique<uoMaterialProperties>(*other.material))
    , style(other.style)
    , reserved5(other.reserved5)
    , firstName(other.firstName)
    , suppressed(other.suppressed)
    , applied(other.applied)
    , secondName(other.secondName)
    , extra1(other.extra1)
    , extra2(other.extra2)
{
    for (int i = 0; i < 4; i++)
        reserved[i] = other.reserved[i];
}

moVisualProperties_c& moVisualProperties_c::operator=(const moVisualProperties_c& other)
{
    if (this == &other)
        return *this;
    colour = other.colour;
    secondColour = other.secondColour;
    thirdColour = other.thirdColour;
    mode = other.mode;
    *material = *other.material;
    reserved[0] = other.reserved[0];
    reserved[3] = other.reserved[3];
    firstName = other.firstName;
    secondName = other.secondName;
    suppressed = other.suppressed;
    applied = other.applied;
    extra1 = other.extra1;
    extra2 = other.extra2;
    return *this;
}

moVisualProperties_c::~moVisualProperties_c() = default;

moVisualProperties_c* moVisualProperties_c::clone() const
{
    auto* copy = new moVisualProperties_c;
    *copy = *this;
    if (const moUserPropertyList* list = material->userProperties())
        copy->material->setUserProperties(std::make_unique<moUserPropertyList>(*list));
    return copy;
}

void moVisualProperties_c::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    uint32_t v = suLoadingVersion(ar);
    if (v >= 145)
        ar >> colour;
    if (v >= 212)
        ar >> mode;
    if (v >= 173)
        ar >> thirdColour;
    material->serializeIn(ar);
    if (v < 174) {
        thirdColour = kDefaultColour;
        if (colour == kDefaultColour)
            colour = 0;
    }
    if (v >= 2860)
        ar >> firstName >> suppressed;
    if (v >= 2900)
        ar >> applied;
    if (v >= 2902)
        ar >> secondName;
    if (v >= 3506)
        ar >> extra1;
    if (v >= 3669 && v < 4178) {
        int32_t dropped;
        ar >> dropped;
    }
    if (v >= 4178)
        ar >> extra2;
}

CArchive& operator>>(CArchive& ar, moVisualProperties_c*& object)
{
    object = ar.readObject<moVisualProperties_c>();
    return ar;
}

// ---- the advanced material block

void uoPackedMapFlags::recompute()
{
    uint32_t low = uint32_t(kind) | uint32_t(counts[0]) << 5 | uint32_t(counts[1]) << 8
        | uint32_t(counts[2]) << 11 | uint32_t(counts[3]) << 14 | uint32_t(counts[4]) << 16;
    descriptor = (descriptor & 0xFFFFFFFF00000000ull) | low;
}

void uoPackedMapFlags::pack(int n)
{
    counts[2] = uint8_t(n - 1);
    recompute();
}

void uoPackedMapFlags::setKind(uint8_t value)
{
    kind = value;
    recompute();
}

int uoPackedMapFlags::count(int which) const
{
    if (which < 0 || which > 4)
        return 0;
    return which == 2 ? counts[2] : counts[which] + 1;
}

void uoPackedMapFlags::setCount(int which, int n)
{
    if (which < 0 || which > 4)
        return;
    counts[which] = uint8_t(n - 1);
    recompute();
}

void uoPackedMapFlags::setFlag(int bit, bool on)
{
    uint64_t mask = 1ull << (32 + bit);
    descriptor = on ? descriptor | mask : descriptor & ~mask;
}

bool uoAdvancedMaterial::equals(const uoAdvancedMaterial& other) const
{
    if (map.descriptor != other.map.descriptor)
        return false;
    auto far = [](float a, float b) { return std::fabs(float(a - b)) > 0.001f; };
    for (int i = 0; i < 3; i++)
        if (far(first[i], other.first[i]))
            return false;
    for (int i = 0; i < 5; i++)
        if (far(group[i], other.group[i]))
            return false;
    return flags == other.flags && word == other.word && text1 == other.text1 && text2 == other.text2;
}
