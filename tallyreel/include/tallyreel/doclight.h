// doclight.h -- the light objects of a document: a base light and five
// kinds (ambient, direction, spot, point, eye), read in every version of
// their format. The display-list reader turns each into a model light
// (lights.h) through `kindOf`, `getName` and the fields.
//
// Stream form (loading only; V is the stream's document version).
//   Older form (V < 1064): doubles intensity, s, value1, value2, t, u;
//     vectors P, Q, R; setFromOlderForm(P, s, Q, t, u, R); uint32 colour,
//     int32 number1; flag and number2 become 0, number3 1.
//   Newer form: doubles intensity, value1, value2; uint32 colour, int32
//     number1, flag, number2 (then 0); from 1106 int32 number3 (else 1).
//   Then: from 381 the name, and below 1031 or from 1108 the second name;
//     from 4502 int32 enabled (else enabled is 0, and from 3265 one int32
//     is skipped); from 3330 int32 number4; from 4516 int32 enabled again,
//     double radiance, int32 shadows, double shadow samples; the user
//     properties (matprops.h); from 4598 int32 n, the name becoming
//     "Light_<n>".
//   Kinds, after the base fields:
//     direction  from 1064 direction; from 4516 double spread
//     point      from 1064 position; from 4516 double point radius, int32
//                volumetrics, doubles volume radius, volume samples
//     spot       from 1064 position, target, double cone half-angle; from
//                1087 double spotValue2, vector spotVector, double
//                spotScale; from 4516 doubles spot edge, spot radius, int32
//                volumetrics, doubles volume height, volume samples
//   Vectors are three doubles. A storing archive: the base writes nothing;
//   the kinds with fields of their own throw write-only.
#pragma once

#include <cstdint>

#include <tallyreel/archive.h>
#include <tallyreel/export.h>
#include <tallyreel/geom.h>
#include <tallyreel/matprops.h>
#include <tallyreel/object.h>
#include <tallyreel/text.h>

class TALLYREEL_API moLight_c : public moUserProperty_c
{
    TR_DECLARE_SERIAL(moLight_c)
public:
    // Kind codes.
    enum { Eye = 0, Ambient = 1, Spot = 2, Point = 3, Direction = 4, Plain = 5 };

    void Serialize(CArchive& ar) override;
    // Gives the older form's vectors and numbers their places; the base
    // (and the ambient and point lights) keep none of them.
    virtual void setFromOlderForm(const gcVec3_c& P, double s, const gcVec3_c& Q, double t, double u,
                                  const gcVec3_c& R);

    // The kind code by run-time class; Plain for a base light.
    int kindOf() const;
    CString& getName() { return name; }
    const CString& getName() const { return name; }
    const CString& getSecondName() const { return secondName; }
    void setEnabled(int32_t value) { enabled = value; }
    void setNumber4(int32_t value) { number4 = value; }

    double intensity = 0; // the ambient light's radiance
    gcVec3_c baseVector{0, 0, 1};
    double spotScale = 0;
    double value1 = 0;
    double value2 = 0;
    double reserved[2] = {};
    double value3 = -1.0;
    double baseConeHalfAngle = 180.0; // degrees
    double value4 = 0;
    gcVec3_c spotVector{1, 0, 0};
    uint32_t colour = 0xFFFFFF; // 0x00BBGGRR
    int32_t number1 = 0;
    int32_t flag = 0;
    int32_t number2 = 0;
    int32_t number3 = 1;
    int32_t enabled = 0;
    int32_t number4 = 0;
    CString name = u"UnNamed";
    CString secondName = u"UnNamed";
    double radiance = 3.0;
    double spotEdge = 0;
    int32_t shadows = 0; // 1: ray-traced shadows
    double shadowSamples = 16.0;
    double spread = 0;
    double spotRadius = 0;
    double pointRadius = 0;
    int32_t volumetrics = 0;
    double volumeRadius = 10.0;
    double volumeSamples = 40.0;
    double volumeHeight = 100.0; // percent of the spot's distance to its target
};

class TALLYREEL_API moAmbientLight_c : public moLight_c
{
    TR_DECLARE_SERIAL(moAmbientLight_c)
public:
    void Serialize(CArchive& ar) override;
};

class TALLYREEL_API moDirectionLight_c : public moLight_c
{
    TR_DECLARE_SERIAL(moDirectionLight_c)
public:
    void Serialize(CArchive& ar) override;
    void setFromOlderForm(const gcVec3_c& P, double s, const gcVec3_c& Q, double t, double u,
                          const gcVec3_c& R) override;

    gcVec3_c direction;
};

class TALLYREEL_API moSpotLight_c : public moLight_c
{
    TR_DECLARE_SERIAL(moSpotLight_c)
public:
    void Serialize(CArchive& ar) override;
    void setFromOlderForm(const gcVec3_c& P, double s, const gcVec3_c& Q, double t, double u,
                          const gcVec3_c& R) override;

    gcVec3_c position;
    gcVec3_c target;
    double coneHalfAngle = 0; // degrees
    double spotValue2 = 0;
};

class TALLYREEL_API moPointLight_c : public moLight_c
{
    TR_DECLARE_SERIAL(moPointLight_c)
public:
    void Serialize(CArchive& ar) override;

    gcVec3_c position;
};

class TALLYREEL_API moEyeLight_c : public moLight_c
{
    TR_DECLARE_SERIAL(moEyeLight_c)
public:
    void Serialize(CArchive& ar) override;
    void setFromOlderForm(const gcVec3_c& P, double s, const gcVec3_c& Q, double t, double u,
                          const gcVec3_c& R) override;

    gcVec3_c position;
    gcVec3_c target;
    double eyeValue1 = 0, eyeValue2 = 0, eyeValue3 = 0;
};

// One light of any kind (null for a null reference); an object of another
// class gives the bad-class archive exception. The object belongs to the
// archive's load table.
TALLYREEL_API CArchive& operator>>(CArchive& ar, moLight_c*& object);
