// clients.h -- typed client wrappers of the image, value, channel, render
// snapshot, drawing and preset interfaces that plug-in servers call.
//
// As in wrappers.h: CZtLoc_<I> forwards every operation of IZt<I> in slot
// order with its arguments and result unchanged; CZtUser_<I> derives from it
// and adds convenience methods where plug-ins need them. Binding follows
// localize.h (a wrapper holds one reference and releases it).
#pragma once

#include <ztwrap/localize.h>

// --- Images and values -------------------------------------------------------

class CZtLoc_Image : public CZtLocalize<IZtImage>
{
public:
    CZtLoc_Image()
        : CZtLocalize(ZtGuids::Image)
    {}
    ~CZtLoc_Image() override = default;
    ZT_FORWARD(Size)
    ZT_FORWARD(Format)
    ZT_FORWARD(GetPixel)
    ZT_FORWARD(GetLine)
};

class CZtUser_Image : public CZtLoc_Image
{
public:
    ~CZtUser_Image() override = default;
    // The image's width and height; 0 and 0 when unbound.
    void Size(int* width, int* height) const;
};

class CZtLoc_ImageWrite : public CZtLocalize<IZtImageWrite>
{
public:
    CZtLoc_ImageWrite()
        : CZtLocalize(ZtGuids::ImageWrite)
    {}
    ~CZtLoc_ImageWrite() override = default;
    ZT_FORWARD(Size)
    ZT_FORWARD(Format)
    ZT_FORWARD(AddAttribute)
    ZT_FORWARD(SetPixel)
    ZT_FORWARD(SetLine)
};

class CZtUser_ImageWrite : public CZtLoc_ImageWrite
{
public:
    ~CZtUser_ImageWrite() override = default;
    using CZtLoc_ImageWrite::AddAttribute;
    // Adds an attribute of the value type; -1 when the image refuses it.
    int AddAttribute(const char* name, const char* typeName) const;
};

class CZtLoc_IndexImageWrite : public CZtLocalize<IZtIndexImageWrite>
{
public:
    CZtLoc_IndexImageWrite()
        : CZtLocalize(ZtGuids::IndexImageWrite)
    {}
    ~CZtLoc_IndexImageWrite() override = default;
    ZT_FORWARD(Size)
    ZT_FORWARD(Format)
    ZT_FORWARD(AddAttribute)
    ZT_FORWARD(SetIndex)
    ZT_FORWARD(SetMap)
};

class CZtUser_IndexImageWrite : public CZtLoc_IndexImageWrite
{
public:
    ~CZtUser_IndexImageWrite() override = default;
};

class CZtLoc_Attributes : public CZtLocalize<IZtAttributes>
{
public:
    CZtLoc_Attributes()
        : CZtLocalize(ZtGuids::Attributes)
    {}
    ~CZtLoc_Attributes() override = default;
    ZT_FORWARD(Count)
    ZT_FORWARD(Name)
    ZT_FORWARD(Lookup)
    ZT_FORWARD(Type)
    ZT_FORWARD(TypeName)
    ZT_FORWARD(Hints)
    ZT_FORWARD(Value)
    ZT_FORWARD(GetInt)
    ZT_FORWARD(SetInt)
    ZT_FORWARD(GetFlt)
    ZT_FORWARD(SetFlt)
    ZT_FORWARD(GetString)
    ZT_FORWARD(SetString)
};

class CZtUser_Attributes : public CZtLoc_Attributes
{
public:
    ~CZtUser_Attributes() override = default;
    using CZtLoc_Attributes::Lookup;
    // The attribute's index, -1 when there is none of that name.
    int Lookup(const char* name) const;
    // The value as a double, or fallback when it cannot be read.
    double FloatAt(uint32_t index, double fallback) const;
};

class CZtLoc_Value : public CZtLocalize<IZtValue>
{
public:
    CZtLoc_Value()
        : CZtLocalize(ZtGuids::Value)
    {}
    ~CZtLoc_Value() override = default;
    ZT_FORWARD(Clone)
    ZT_FORWARD(Copy)
    ZT_FORWARD(Compare)
    ZT_FORWARD(Type)
    ZT_FORWARD(GetInt)
    ZT_FORWARD(SetInt)
    ZT_FORWARD(GetFlt)
    ZT_FORWARD(SetFlt)
    ZT_FORWARD(GetString)
    ZT_FORWARD(SetString)
    ZT_FORWARD(RawValue)
};

class CZtUser_Value : public CZtLoc_Value
{
public:
    ~CZtUser_Value() override = default;
};

// --- Channels and evaluations ------------------------------------------------

class CZtLoc_AddChannel : public CZtLocalize<IZtAddChannel>
{
public:
    CZtLoc_AddChannel()
        : CZtLocalize(ZtGuids::AddChannel)
    {}
    ~CZtLoc_AddChannel() override = default;
    ZT_FORWARD(ChannelBegin)
    ZT_FORWARD(ChannelGradientInput)
    ZT_FORWARD(ChannelStorage)
    ZT_FORWARD(ChannelVector)
    ZT_FORWARD(ChannelDefault)
    ZT_FORWARD(ChannelDefaultVector)
    ZT_FORWARD(ChannelHints)
};

class CZtUser_AddChannel : public CZtLoc_AddChannel
{
public:
    ~CZtUser_AddChannel() override = default;
};

class CZtLoc_Evaluation : public CZtLocalize<IZtEvaluation>
{
public:
    CZtLoc_Evaluation()
        : CZtLocalize(ZtGuids::Evaluation)
    {}
    ~CZtLoc_Evaluation() override = default;
    ZT_FORWARD(AddChannelName)
};

class CZtUser_Evaluation : public CZtLoc_Evaluation
{
public:
    ~CZtUser_Evaluation() override = default;
};

// --- The render snapshot and drawing -----------------------------------------

class CZtLoc_Tableau : public CZtLocalize<IZtTableau>
{
public:
    CZtLoc_Tableau()
        : CZtLocalize(ZtGuids::Tableau)
    {}
    ~CZtLoc_Tableau() override = default;
    ZT_FORWARD(TimeValues)
    ZT_FORWARD(AddElement)
    ZT_FORWARD(AddInstance)
    ZT_FORWARD(EvalChannels)
    ZT_FORWARD(ItemTest)
    ZT_FORWARD(ItemShader)
    ZT_FORWARD(InstancedItem)
};

class CZtUser_Tableau : public CZtLoc_Tableau
{
public:
    ~CZtUser_Tableau() override = default;
};

class CZtLoc_TableauShader : public CZtLocalize<IZtTableauShader>
{
public:
    CZtLoc_TableauShader()
        : CZtLocalize(ZtGuids::TableauShader)
    {}
    ~CZtLoc_TableauShader() override = default;
};

class CZtUser_TableauShader : public CZtLoc_TableauShader
{
public:
    ~CZtUser_TableauShader() override = default;
};

class CZtLoc_TableauVertex : public CZtLocalize<IZtTableauVertex>
{
public:
    CZtLoc_TableauVertex()
        : CZtLocalize(ZtGuids::TableauVertex)
    {}
    ~CZtLoc_TableauVertex() override = default;
    ZT_FORWARD(AddFeature)
    ZT_FORWARD(LookupFeature)
    ZT_FORWARD(Size)
    ZT_FORWARD(Count)
    ZT_FORWARD(ByIndex)
};

class CZtUser_TableauVertex : public CZtLoc_TableauVertex
{
public:
    ~CZtUser_TableauVertex() override = default;
};

class CZtLoc_TriangleSoup : public CZtLocalize<IZtTriangleSoup>
{
public:
    CZtLoc_TriangleSoup()
        : CZtLocalize(ZtGuids::TriangleSoup)
    {}
    ~CZtLoc_TriangleSoup() override = default;
    ZT_FORWARD(BoxVisible)
    ZT_FORWARD(BeginSegment)
    ZT_FORWARD(EmitVertex)
    ZT_FORWARD(EmitTriangle)
    ZT_FORWARD(Connect)
};

class CZtUser_TriangleSoup : public CZtLoc_TriangleSoup
{
public:
    ~CZtUser_TriangleSoup() override = default;
};

class CZtLoc_StrokeDraw : public CZtLocalize<IZtStrokeDraw>
{
public:
    CZtLoc_StrokeDraw()
        : CZtLocalize(ZtGuids::StrokeDraw)
    {}
    ~CZtLoc_StrokeDraw() override = default;
    ZT_FORWARD(Begin)
    ZT_FORWARD(BeginWithWidth)
    ZT_FORWARD(BeginWithDash)
    ZT_FORWARD(StrokePoint)
    ZT_FORWARD(StrokePointXYZ)
    ZT_FORWARD(Texture)
    ZT_FORWARD(Text)
    ZT_FORWARD(PushTransform)
    ZT_FORWARD(PopTransform)
    ZT_FORWARD(Part)
};

// --- Presets -----------------------------------------------------------------

class CZtLoc_PresetBrowserServer : public CZtLocalize<IZtPresetBrowserServer>
{
public:
    CZtLoc_PresetBrowserServer()
        : CZtLocalize(ZtGuids::PresetBrowserServer)
    {}
    ~CZtLoc_PresetBrowserServer() override = default;
    ZT_FORWARD(Recognize)
    ZT_FORWARD(DestinationTypes)
    ZT_FORWARD(Apply)
    ZT_FORWARD(Do)
    ZT_FORWARD(Slot7)
    ZT_FORWARD(Slot8)
    ZT_FORWARD(Slot9)
    ZT_FORWARD(Slot10)
    ZT_FORWARD(Metrics)
    ZT_FORWARD(Slot12)
    ZT_FORWARD(Slot13)
};

class CZtUser_PresetBrowserServer : public CZtLoc_PresetBrowserServer
{
public:
    ~CZtUser_PresetBrowserServer() override = default;
};

class CZtLoc_ShaderPreDest : public CZtLocalize<IZtShaderPreDest>
{
public:
    CZtLoc_ShaderPreDest()
        : CZtLocalize(ZtGuids::ShaderPreDest)
    {}
    ~CZtLoc_ShaderPreDest() override = default;
    ZT_FORWARD(Scene)
    ZT_FORWARD(Item)
    ZT_FORWARD(ContainerItem)
    ZT_FORWARD(HitItem)
    ZT_FORWARD(GetTag)
    ZT_FORWARD(Mode)
};

class CZtUser_ShaderPreDest : public CZtLoc_ShaderPreDest
{
public:
    ~CZtUser_ShaderPreDest() override = default;
};
