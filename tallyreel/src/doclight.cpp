// doclight.cpp -- reading the light objects of every kind.
#include <string>

#include <tallyreel/doclight.h>

TR_IMPLEMENT_SERIAL(moLight_c, CObject, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(moAmbientLight_c, moLight_c, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(moDirectionLight_c, moLight_c, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(moSpotLight_c, moLight_c, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(moPointLight_c, moLight_c, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(moEyeLight_c, moLight_c, 1 | VERSIONABLE_SCHEMA)

namespace {

gcVec3_c Scaled(gcVec3_c v, double s)
{
    v *= s;
    return v;
}

} // namespace

void moLight_c::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    uint32_t v = suLoadingVersion(ar);
    if (v < 1064) {
        double s, t, u;
        gcVec3_c P, Q, R;
        ar >> intensity >> s >> value1 >> value2 >> t >> u;
        P.serializeIn(ar);
        Q.serializeIn(ar);
        R.serializeIn(ar);
        setFromOlderForm(P, s, Q, t, u, R);
        ar >> colour >> number1;
        flag = 0;
        number2 = 0;
        number3 = 1;
    } else {
        ar >> intensity >> value1 >> value2 >> colour >> number1 >> flag >> number2;
        number2 = 0;
        if (v >= 1106)
            ar >> number3;
        else
            number3 = 1;
    }
    if (v >= 381) {
        ar >> name;
        if (v < 1031 || v >= 1108)
            ar >> secondName;
    }
    if (v >= 4502) {
        ar >> enabled;
    } else {
        enabled = 0;
        if (v >= 3265) {
            int32_t skipped;
            ar >> skipped;
        }
    }
    if (v >= 3330)
        ar >> number4;
    if (v >= 4516)
        ar >> enabled >> radiance >> shadows >> shadowSamples;
    readUserProperties(ar);
    if (v >= 4598) {
        int32_t n;
        ar >> n;
        name = suWide("Light_" + std::to_string(n));
    }
}

void moLight_c::setFromOlderForm(const gcVec3_c&, double, const gcVec3_c&, double, double, const gcVec3_c&) {}

int moLight_c::kindOf() const
{
    if (IsKindOf(TR_RUNTIME_CLASS(moAmbientLight_c)))
        return Ambient;
    if (IsKindOf(TR_RUNTIME_CLASS(moDirectionLight_c)))
        return Direction;
    if (IsKindOf(TR_RUNTIME_CLASS(moSpotLight_c)))
        return Spot;
    if (IsKindOf(TR_RUNTIME_CLASS(moPointLight_c)))
        return Point;
    if (IsKindOf(TR_RUNTIME_CLASS(moEyeLight_c)))
        return Eye;
    return Plain;
}

void moAmbientLight_c::Serialize(CArchive& ar)
{
    moLight_c::Serialize(ar);
}

void moDirectionLight_c::Serialize(CArchive& ar)
{
    moLight_c::Serialize(ar);
    uint32_t v = suLoadingVersion(ar);
    if (v >= 1064)
        direction.serializeIn(ar);
    if (v >= 4516)
        ar >> spread;
}

void moDirectionLight_c::setFromOlderForm(const gcVec3_c& P, double, const gcVec3_c&, double, double,
                                          const gcVec3_c&)
{
    direction = P;
}

void moSpotLight_c::Serialize(CArchive& ar)
{
    moLight_c::Serialize(ar);
    uint32_t v = suLoadingVersion(ar);
    if (v >= 1064) {
        position.serializeIn(ar);
        target.serializeIn(ar);
        ar >> coneHalfAngle;
    }
    if (v >= 1087) {
        ar >> spotValue2;
        spotVector.serializeIn(ar);
        ar >> spotScale;
    }
    if (v >= 4516)
        ar >> spotEdge >> spotRadius >> volumetrics >> volumeHeight >> volumeSamples;
}

void moSpotLight_c::setFromOlderForm(const gcVec3_c& P, double s, const gcVec3_c& Q, double t, double u,
                                     const gcVec3_c& R)
{
    spotScale = s;
    coneHalfAngle = t;
    spotValue2 = u;
    spotVector = R;
    position = Scaled(P, s);
    target = Scaled(Q, s);
    target += position;
}

void moPointLight_c::Serialize(CArchive& ar)
{
    moLight_c::Serialize(ar);
    uint32_t v = suLoadingVersion(ar);
    if (v >= 1064)
        position.serializeIn(ar);
    if (v >= 4516)
        ar >> pointRadius >> volumetrics >> volumeRadius >> volumeSamples;
}

void moEyeLight_c::Serialize(CArchive& ar)
{
    moLight_c::Serialize(ar);
}

void moEyeLight_c::setFromOlderForm(const gcVec3_c& P, double s, const gcVec3_c& Q, double t, double u,
                                    const gcVec3_c&)
{
    position = P;
    target = Q;
    eyeValue1 = s;
    eyeValue2 = t;
    eyeValue3 = u;
}

CArchive& operator>>(CArchive& ar, moLight_c*& object)
{
    object = ar.readObject<moLight_c>();
    return ar;
}
