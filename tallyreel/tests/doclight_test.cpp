// doclight_test.cpp -- light objects: the base fields and every kind's own
// fields in every version of the format, the older form's vectors, kinds,
// storing and damage.
#include <gtest/gtest.h>

#include <tallyreel/doclight.h>
#include <tallyreel/view.h>

#include <docwriter/records.h>

#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;

namespace {

const char* const kKinds[] = {"moAmbientLight_c", "moDirectionLight_c", "moSpotLight_c", "moPointLight_c",
                              "moEyeLight_c"};

std::string V(const gcVec3_c& v)
{
    return "(" + DumpNumber(v.x) + " " + DumpNumber(v.y) + " " + DumpNumber(v.z) + ")";
}

std::string Dump(const moLight_c& l)
{
    char colour[16];
    snprintf(colour, sizeof colour, "0x%X", l.colour);
    std::string out = "  name " + DumpText(l.name) + " second " + DumpText(l.getSecondName()) + " intensity "
        + DumpNumber(l.intensity) + " values " + DumpNumber(l.value1) + " " + DumpNumber(l.value2)
        + " colour " + colour + "\n  numbers " + std::to_string(l.number1) + " " + std::to_string(l.number2)
        + " " + std::to_string(l.number3) + " " + std::to_string(l.number4) + " flag "
        + std::to_string(l.flag) + " enabled " + std::to_string(l.enabled) + " radiance "
        + DumpNumber(l.radiance) + " shadows " + std::to_string(l.shadows) + " samples "
        + DumpNumber(l.shadowSamples) + " user "
        + std::to_string(l.userProperties() ? l.userProperties()->size() : 0) + "\n  spot scale "
        + DumpNumber(l.spotScale) + " vector " + V(l.spotVector) + " edge " + DumpNumber(l.spotEdge)
        + " radius " + DumpNumber(l.spotRadius) + " spread " + DumpNumber(l.spread) + " point radius "
        + DumpNumber(l.pointRadius) + " volumetrics " + std::to_string(l.volumetrics) + " volume "
        + DumpNumber(l.volumeRadius) + " " + DumpNumber(l.volumeSamples) + " " + DumpNumber(l.volumeHeight)
        + "\n";
    if (auto* d = dynamic_cast<const moDirectionLight_c*>(&l))
        out += "  direction " + V(d->direction) + "\n";
    if (auto* s = dynamic_cast<const moSpotLight_c*>(&l))
        out += "  position " + V(s->position) + " target " + V(s->target) + " cone "
            + DumpNumber(s->coneHalfAngle) + " spotValue2 " + DumpNumber(s->spotValue2) + "\n";
    if (auto* p = dynamic_cast<const moPointLight_c*>(&l))
        out += "  position " + V(p->position) + "\n";
    if (auto* e = dynamic_cast<const moEyeLight_c*>(&l))
        out += "  position " + V(e->position) + " target " + V(e->target) + " eye values "
            + DumpNumber(e->eyeValue1) + " " + DumpNumber(e->eyeValue2) + " " + DumpNumber(e->eyeValue3)
            + "\n";
    return out;
}

Bytes LightFixture(const docwriter::LightForm& form, unsigned version)
{
    return WithSentinel([&](ArchiveWriter& w) { docwriter::WriteLight(w, form, version); });
}

Bytes LightFixture(const std::string& className, unsigned version)
{
    return LightFixture(docwriter::SampleLight(className), version);
}

void ReadLight(CArchive& ar)
{
    moLight_c* light;
    ar >> light;
}

// Reads the class's sample at each version into a dump.
std::string ReadAll(const std::string& className, std::initializer_list<unsigned> versions)
{
    std::string text;
    for (unsigned v : versions) {
        VersionedStream s(LightFixture(className, v), v);
        moLight_c* light = nullptr;
        s.ar >> light;
        EXPECT_NE(light, nullptr);
        s.expectSentinelAndEnd();
        if (light)
            text += "version " + std::to_string(v) + ":\n" + Dump(*light);
    }
    return text;
}

} // namespace

TEST(Lights, BaseFieldsOfEveryVersion)
{
    ExpectGolden("moLight_c",
                 ReadAll("moLight_c", {380,  381,  1030, 1031, 1063, 1064, 1105, 1106, 1107, 1108,
                                       3264, 3265, 3329, 3330, 4501, 4502, 4515, 4516, 4597, 4598}));
}

TEST(Lights, KindsOfEveryVersion)
{
    for (const char* kind : kKinds)
        ExpectGolden(kind, ReadAll(kind, {1063, 1064, 1086, 1087, 4515, 4516, 5000}));
}

TEST(Lights, OlderFormKindsAndNames)
{
    // An older spot light: position s.P, target s.Q + position.
    docwriter::LightForm form = docwriter::SampleLight("moSpotLight_c");
    VersionedStream s(LightFixture(form, 1063), 1063);
    moLight_c* light = nullptr;
    s.ar >> light;
    auto* spot = dynamic_cast<moSpotLight_c*>(light);
    ASSERT_NE(spot, nullptr);
    ExpectNear(spot->position, gcVec3_c(2, 0, 0));
    ExpectNear(spot->target, gcVec3_c(2, 0, -2));
    EXPECT_EQ(spot->spotScale, 2);
    EXPECT_EQ(spot->coneHalfAngle, 30);

    // Kind codes by class.
    const std::pair<const char*, int> kinds[] = {{"moLight_c", 5},          {"moAmbientLight_c", 1},
                                                 {"moDirectionLight_c", 4}, {"moSpotLight_c", 2},
                                                 {"moPointLight_c", 3},     {"moEyeLight_c", 0}};
    for (const auto& [className, code] : kinds) {
        VersionedStream k(LightFixture(className, 5000), 5000);
        moLight_c* l = nullptr;
        k.ar >> l;
        ASSERT_NE(l, nullptr) << className;
        EXPECT_EQ(l->kindOf(), code) << className;
        EXPECT_EQ(std::string(l->GetRuntimeClass()->m_lpszClassName), className);
    }

    // From 4598 the stored number names the light whatever string came first.
    form = docwriter::SampleLight("moLight_c");
    form.lightNumber = -12;
    VersionedStream n(LightFixture(form, 5000), 5000);
    n.ar >> light;
    EXPECT_EQ(light->getName(), u"Light_-12");
    light->setEnabled(3);
    light->setNumber4(9);
    EXPECT_EQ(light->enabled, 3);
    EXPECT_EQ(light->number4, 9);

    moLight_c fresh;
    EXPECT_EQ(fresh.getName(), u"UnNamed");
    EXPECT_EQ(fresh.getSecondName(), u"UnNamed");
}

TEST(Lights, StoringAndDamage)
{
    // Storing: the base and the kinds without fields write nothing; the
    // kinds with fields of their own refuse.
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    suArchiveVersionMap registration(&ar);
    moLight_c base;
    moAmbientLight_c ambient;
    moEyeLight_c eye;
    base.Serialize(ar);
    ambient.Serialize(ar);
    eye.Serialize(ar);
    moDirectionLight_c direction;
    moSpotLight_c spot;
    moPointLight_c point;
    for (moLight_c* l : std::initializer_list<moLight_c*>{&direction, &spot, &point}) {
        try {
            l->Serialize(ar);
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
        }
    }
    ar.Close();
    EXPECT_EQ(file.GetLength(), 0u);

    for (const char* kind : {"moLight_c", "moSpotLight_c", "moPointLight_c", "moDirectionLight_c"}) {
        for (unsigned v : {1063u, 5000u}) {
            ExpectEveryCutEndsAtEndOfFile(LightFixture(kind, v), v, ReadLight);
            EXPECT_EQ(ReadCause(WithUnknownFirstClass(LightFixture(kind, v)), v, ReadLight),
                      CArchiveException::badClass);
        }
    }
    // Another class where a light belongs.
    ArchiveWriter other;
    docwriter::WriteNodeName(other, u"n");
    EXPECT_EQ(ReadCause(other.bytes(), 5000, ReadLight), CArchiveException::badClass);
}
