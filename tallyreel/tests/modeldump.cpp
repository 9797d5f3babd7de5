// modeldump.cpp -- the model's text dump (see modeldump.h).
#include "modeldump.h"

#include <sstream>
#include <vector>

#include <tallyreel/model.h>

#include "testobj.h"

namespace {

std::string F(float v)
{
    return DumpFloat(v);
}

std::string D(double v)
{
    return DumpNumber(v);
}

std::string Fs(const float* v, int n)
{
    std::string s = "(";
    for (int i = 0; i < n; i++)
        s += (i ? " " : "") + F(v[i]);
    return s + ")";
}

std::string Hex(uint32_t v)
{
    std::ostringstream o;
    o << "0x" << std::hex << v;
    return o.str();
}

std::string Q(const std::string& s)
{
    return "\"" + s + "\"";
}

std::string Box(const dlBBox& b)
{
    return b.isSet() ? Fs(b.Minimum, 3) + "-" + Fs(b.Maximum, 3) : "unset";
}

void Material(std::ostringstream& o, const dlMaterial& m, const std::string& in)
{
    const dlTexture& t = m.Texture;
    o << in << "colour " << F(m.Red) << " " << F(m.Green) << " " << F(m.Blue) << " ambient " << F(m.Ambient)
      << " diffuse " << F(m.Diffuse) << " specular " << F(m.Specular) << " roughness " << F(m.Roughness)
      << " transparency " << F(m.Transparency) << " emission " << F(m.Emission) << "\n";
    o << in << "texture type " << t.MappingType << " u " << Fs(t.AxisU, 3) << " v " << Fs(t.AxisV, 3)
      << " rotation " << F(t.Rotation) << " origin " << Fs(t.Origin, 3) << " extent " << F(t.ExtentU) << " "
      << F(t.ExtentV) << " offset " << F(t.OffsetU) << " " << F(t.OffsetV) << " scale " << F(t.MappingScale)
      << " centre " << Fs(t.Centre, 3) << " file " << Q(suWideToAnsi(t.FileName)) << "\n";
    o << in << "render colour " << Hex(m.Colour) << " index " << m.Index << " reflection " << F(m.Reflection)
      << " auxmode " << m.AuxMode << " specular " << Hex(m.SpecularColour) << " flags " << int(m.Flag5)
      << int(m.Flag6) << int(m.Flag12) << int(m.Flag14) << " luminous " << F(m.Luminous) << " gated "
      << F(m.GatedValue1) << " " << F(m.GatedValue2) << " refraction " << F(m.RefractionIndex)
      << " troughness " << F(m.TransparencyRoughness) << " finish " << m.FinishIndex << "\n";
    o << in << "names " << Q(m.Name) << " " << Q(m.MaterialName) << " " << Q(m.ImageName) << " "
      << Q(m.AppearanceName) << " " << Q(m.SourceName) << " bump " << Q(m.BumpFile) << "\n";
    if (const auto* d = dynamic_cast<const dlDecal*>(&m)) {
        o << in << "decal face " << d->FaceId << " id " << d->UODecalId << " underlying "
          << d->UseUnderlyingAppearance << " trans " << F(d->TextureTransU) << " " << F(d->TextureTransV)
          << " angle " << F(d->TextureAngleUV) << " mask " << Q(suWideToAnsi(d->MaskFilename)) << " invert "
          << d->MaskInvert << " colours";
        for (uint32_t c : d->ColorMask)
            o << " " << Hex(c);
        o << "\n";
    }
}

void Decals(std::ostringstream& o, const dlDecalList& decals, const std::string& in)
{
    for (const auto& d : decals) {
        o << in << "decal\n";
        Material(o, *d, in + "  ");
    }
}

void Face(std::ostringstream& o, const dlFace& f, const std::string& in)
{
    o << in << "face id " << f.FaceId << " secondary " << f.SecondaryFaceId << " level " << f.MaterialLevel
      << " vertices " << f.VertexCount << " triangles " << f.TriangleCount << " box " << Box(f.BoundingBox)
      << "\n";
    o << in << "  strips";
    for (int32_t s = 0; s < f.StripCount; s++)
        o << " " << f.StripStarts[s] << "+" << f.StripLengths[s];
    o << "\n";
    for (int32_t v = 0; v < f.VertexCount; v++) {
        o << in << "  " << Fs(&f.Vertices[6 * size_t(v)], 3) << " " << Fs(&f.Vertices[6 * size_t(v) + 3], 3);
        if (f.TexCoords)
            o << " " << Fs(&f.TexCoords[2 * size_t(v)], 2);
        o << "\n";
    }
    if (f.Material) {
        o << in << "  material\n";
        Material(o, *f.Material, in + "    ");
    }
    Decals(o, f.Decals, in + "  ");
}

void Light(std::ostringstream& o, const dlLight& l)
{
    o << "light kind " << l.Kind << " " << Q(suWideToAnsi(l.Name)) << " values " << F(l.Value1) << " "
      << F(l.Intensity) << " " << F(l.Value2) << " " << F(l.Value4) << " colour " << F(l.Red) << " "
      << F(l.Green) << " " << F(l.Blue) << "\n";
    o << "  position " << Fs(l.Position, 3) << " vector " << Fs(l.Vector, 3) << " cone " << F(l.ConeAngle)
      << " angles " << Fs(l.Angles, 3) << " radius " << F(l.Radius) << " target " << F(l.TargetDistance)
      << "\n";
    o << "  flag " << int(l.Flag) << " enabled " << int(l.Enabled) << " radiance " << F(l.Radiance)
      << " edge " << F(l.SpotEdge) << " shadows " << int(l.Shadows) << " " << l.ShadowSamples << " spread "
      << F(l.Spread) << " volume " << int(l.Volumetrics) << " " << F(l.VolumeRadius) << " " << l.VolumeSamples
      << " " << F(l.VolumeHeight) << "\n";
}

} // namespace

std::string DumpMaterial(const dlMaterial& material, const std::string& indent)
{
    std::ostringstream o;
    Material(o, material, indent);
    return o.str();
}

namespace {

void Node(std::ostringstream& o, const dlAssemblyNode& n, const std::string& in)
{
    o << in << "node " << Q(n.Name) << " path " << Q(n.Path) << " depth " << n.Depth << " direct "
      << n.DirectInstanceCount << " subtree " << n.SubtreeInstanceCount << "\n";
    for (int32_t i = 0; i < n.StoredInstanceCount; i++)
        o << in << "  holds " << Q(n.NodeInstances[i]->PathName) << "\n";
    for (const auto& [token, child] : n.Children)
        Node(o, *child, in + "  ");
}

} // namespace

std::string DumpAssembly(const dlModel& m)
{
    std::ostringstream o;
    o << "assembly environment " << int(m.AssemblyEnvFlag) << " singletons " << m.SingletonCount << "\n";
    for (int32_t i = 0; i < m.InstanceCount; i++) {
        const dlInstance& in = m.Instances[i];
        o << "instance " << Q(in.PathName) << " configuration " << Q(in.ConfigurationName) << "\n";
        o << "  transform " << Fs(&in.Transform.Matrix[0][0], 16) << "\n";
        if (in.OverrideMaterial) {
            o << "  material\n";
            Material(o, *in.OverrideMaterial, "    ");
        }
    }
    std::vector<dlPart*> parts;
    m.getAllDLParts(parts);
    for (const dlPart* p : parts)
        o << "part " << Q(p->Name) << " component " << Q(p->ComponentName) << " instances "
          << p->InstanceCount << " looks " << p->AppearanceGroups.size() << "\n";
    if (m.AssemblyRoot)
        Node(o, *m.AssemblyRoot, "");
    return o.str();
}

std::string DumpModel(const dlModel& m)
{
    std::ostringstream o;
    o << "model " << Q(m.ModelName) << " part document " << int(m.IsPartDocument) << " recent "
      << int(m.IsRecentVersion) << " no lists " << int(m.HasNoDisplayLists) << " version "
      << m.DocumentVersion << " box " << Box(m.BoundingBox) << "\n";
    o << "view " << Fs(&m.ViewTransform.Matrix[0][0], 16) << " direction " << Fs(m.ViewDirection, 3)
      << " translation " << Fs(m.ViewTranslation, 3) << " scale " << D(m.ViewScale) << "\n";
    for (int32_t i = 0; i < m.InstanceCount; i++) {
        const dlInstance& in = m.Instances[i];
        o << "instance " << Q(in.PathName) << " name " << Q(in.InstanceName) << " part "
          << Q(in.Part ? in.Part->Name : "(none)") << " visible " << in.Visible << "\n";
        Decals(o, in.Decals, "  ");
    }
    for (const auto& [key, byConfiguration] : m.Parts) {
        for (const auto& [configuration, part] : byConfiguration) {
            o << "part " << Q(part->Name) << " configuration " << configuration << " bodies "
              << part->BodyCount << " box " << Box(part->BoundingBox) << "\n";
            o << "  material\n";
            Material(o, part->Material, "    ");
            for (int32_t b = 0; b < part->BodyCount; b++) {
                const dlBody& body = part->Bodies[b];
                o << "  body faces " << body.FaceCount << " flag " << int(body.BodyFlag) << " value "
                  << body.BodyValue << " box " << Box(body.BoundingBox) << "\n";
                if (body.Material) {
                    o << "    material\n";
                    Material(o, *body.Material, "      ");
                }
                for (int32_t f = 0; f < body.FaceCount; f++)
                    Face(o, body.Faces[f], "    ");
            }
        }
    }
    for (int32_t i = 0; i < m.LightCount; i++)
        Light(o, m.Lights[i]);
    const dlScene& s = m.Scene;
    double r1, g1, b1, r2, g2, b2;
    s.getBackgroundColor1(r1, g1, b1);
    s.getBackgroundColor2(r2, g2, b2);
    o << "scene floor " << s.getFloorOrient() << " " << s.getFloorDir() << " " << s.getFloorVisibility()
      << " " << Q(s.getFloorType()) << " background " << s.getBackgroundType() << " "
      << Q(s.getBackgroundTypeStr()) << " colours " << D(r1) << " " << D(g1) << " " << D(b1) << " / " << D(r2)
      << " " << D(g2) << " " << D(b2) << "\n";
    o << "  backplate " << Q(s.getBackPlateImage()) << " " << s.getBkplVisibility() << " environment "
      << Q(s.getEnvironmentImage()) << " " << s.getEnvVisibility() << " brightness "
      << D(s.getBackgroundBrightness()) << " " << D(s.getRenderingBrightness()) << " "
      << D(s.getSceneReflectivity()) << "\n";
    return o.str();
}
