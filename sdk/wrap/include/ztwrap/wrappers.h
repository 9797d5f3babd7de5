// wrappers.h -- typed wrappers of the engine's scene-side interfaces and the
// global services they reach.
//
// Two kinds (see localize.h for the binding rules):
// - Object wrappers, one pair per interface IZt<I>: CZtLoc_<I> forwards every
//   operation in slot order; CZtUser_<I> adds convenience methods that turn
//   result codes into plain values and hand objects returned by the engine to
//   other wrappers (a target wrapper's adopt; its old interface is released
//   only when the operation succeeded, unless the method says otherwise).
// - Service wrappers CZtUser_<S>Service: a service of the host's global
//   object, borrowed from the module's cache (null when the host lacks it).
//
// Convenience methods never throw and allocate nothing. A "success" in their
// descriptions is any result without bit 31 (ZTe_FALSE included), except for
// CZtUser_Item::TestType, which wants exactly ZTe_OK.
#pragma once

#include <ztwrap/localize.h>

// --- Items, scenes and graphs ------------------------------------------------------

class CZtLoc_Item : public CZtLocalize<IZtItem>
{
public:
    CZtLoc_Item()
        : CZtLocalize(ZtGuids::Item)
    {}
    ~CZtLoc_Item() override = default;
    ZT_FORWARD(Type)
    ZT_FORWARD(TestType)
    ZT_FORWARD(TestTypes)
    ZT_FORWARD(Ident)
    ZT_FORWARD(SetIdent)
    ZT_FORWARD(Name)
    ZT_FORWARD(SetName)
    ZT_FORWARD(UniqueName)
    ZT_FORWARD(UniqueIndex)
    ZT_FORWARD(SetUniqueIndex)
    ZT_FORWARD(Parent)
    ZT_FORWARD(SetParent)
    ZT_FORWARD(SubCount)
    ZT_FORWARD(SubByIndex)
    ZT_FORWARD(Root)
    ZT_FORWARD(Context)
    ZT_FORWARD(Reference)
    ZT_FORWARD(IsReferenced)
    ZT_FORWARD(Source)
    ZT_FORWARD(SetSource)
    ZT_FORWARD(ChannelCount)
    ZT_FORWARD(ChannelLookup)
    ZT_FORWARD(ChannelName)
    ZT_FORWARD(ChannelType)
    ZT_FORWARD(ChannelVectorMode)
    ZT_FORWARD(ChannelStorageType)
    ZT_FORWARD(ChannelEvalType)
    ZT_FORWARD(ChannelGradient)
    ZT_FORWARD(ChannelIntHint)
    ZT_FORWARD(ChannelPackage)
    ZT_FORWARD(PackageAdd)
    ZT_FORWARD(PackageTest)
    ZT_FORWARD(PackageStartIndex)
    ZT_FORWARD(PackageRemove)
    ZT_FORWARD(Reserved)
};

class CZtUser_Item : public CZtLoc_Item
{
public:
    ~CZtUser_Item() override = default;
    // True only when the item answers exactly ZTe_OK.
    bool TestType(int32_t type) const;
    // The child at the index into the target.
    bool SubByIndex(int32_t index, CZtLocalizedObject& target) const;
    // The channel's index, -1 when the item has no such channel.
    int ChannelIndex(const char* name) const;
};

class CZtLoc_Scene : public CZtLocalize<IZtScene>
{
public:
    CZtLoc_Scene()
        : CZtLocalize(ZtGuids::Scene)
    {}
    ~CZtLoc_Scene() override = default;
    ZT_FORWARD(ItemRootType)
    ZT_FORWARD(Filename)
    ZT_FORWARD(FriendlyFilename)
    ZT_FORWARD(FileFormat)
    ZT_FORWARD(Changed)
    ZT_FORWARD(HasChanged)
    ZT_FORWARD(SubSceneParent)
    ZT_FORWARD(SubSceneCount)
    ZT_FORWARD(SubSceneByIndex)
    ZT_FORWARD(LoadFlags)
    ZT_FORWARD(GetChannels)
    ZT_FORWARD(ItemCount)
    ZT_FORWARD(ItemByIndex)
    ZT_FORWARD(ItemLookup)
    ZT_FORWARD(ItemCountByTypes)
    ZT_FORWARD(ItemByIndexByTypes)
    ZT_FORWARD(AnyItem)
    ZT_FORWARD(ItemLocalize)
    ZT_FORWARD(ItemAdd)
    ZT_FORWARD(ItemDuplicate)
    ZT_FORWARD(ItemAddReference)
    ZT_FORWARD(GraphLookup)
    ZT_FORWARD(GraphCount)
    ZT_FORWARD(GraphByIndex)
    ZT_FORWARD(ItemRemove)
    ZT_FORWARD(Import)
    ZT_FORWARD(EvalModInvalidate)
    ZT_FORWARD(EvalModReset)
};

class CZtUser_Scene : public CZtLoc_Scene
{
public:
    ~CZtUser_Scene() override = default;
    // The channels of an action ("setup", "edit", "anim") or, with null, an
    // evaluation, at the time.
    bool GetChannels(CZtLocalizedObject& target, const char* action, double time) const;
    // An unknown name answers false and leaves the target as it was.
    bool GetGraph(const char* name, CZtLocalizedObject& target) const;
    // The number of items of the type, -1 on a failure.
    int ItemCount(int32_t type) const;
    bool ItemByIndex(int32_t type, int32_t index, CZtLocalizedObject& target) const;
    bool AnyItem(int32_t type, CZtLocalizedObject& target) const;
    bool NewItem(int32_t type, CZtLocalizedObject& target) const;
};

class CZtLoc_SceneGraph : public CZtLocalize<IZtSceneGraph>
{
public:
    CZtLoc_SceneGraph()
        : CZtLocalize(ZtGuids::SceneGraph)
    {}
    ~CZtLoc_SceneGraph() override = default;
    ZT_FORWARD(Name)
    ZT_FORWARD(Context)
    ZT_FORWARD(RootCount)
    ZT_FORWARD(RootByIndex)
    ZT_FORWARD(RootFirst)
    ZT_FORWARD(RootNext)
    ZT_FORWARD(RootSetPos)
    ZT_FORWARD(RootRemove)
};

class CZtUser_SceneGraph : public CZtLoc_SceneGraph
{
public:
    ~CZtUser_SceneGraph() override = default;
};

class CZtLoc_ItemGraph : public CZtLocalize<IZtItemGraph>
{
public:
    CZtLoc_ItemGraph()
        : CZtLocalize(ZtGuids::ItemGraph)
    {}
    ~CZtLoc_ItemGraph() override = default;
    ZT_FORWARD(AddLink)
    ZT_FORWARD(SetLink)
    ZT_FORWARD(DeleteLink)
    ZT_FORWARD(FwdCount)
    ZT_FORWARD(FwdByIndex)
    ZT_FORWARD(RevCount)
    ZT_FORWARD(RevByIndex)
};

class CZtUser_ItemGraph : public CZtLoc_ItemGraph
{
public:
    ~CZtUser_ItemGraph() override = default;
    // The item's forward links, 0 on a failure.
    int FwdCount(const CZtLocalizedObject& item) const;
    bool FwdByIndex(const CZtLocalizedObject& item, int32_t index, CZtLocalizedObject& target) const;
};

class CZtLoc_StringTag : public CZtLocalize<IZtStringTag>
{
public:
    CZtLoc_StringTag()
        : CZtLocalize(ZtGuids::StringTag)
    {}
    ~CZtLoc_StringTag() override = default;
    ZT_FORWARD(Get)
    ZT_FORWARD(Set)
    ZT_FORWARD(Count)
    ZT_FORWARD(ByIndex)
};

class CZtUser_StringTag : public CZtLoc_StringTag
{
public:
    ~CZtUser_StringTag() override = default;
};

// --- Channels ----------------------------------------------------------------------
// The item argument is the item's raw interface (its wrapper's pointer()).

class CZtLoc_ChannelRead : public CZtLocalize<IZtChannelRead>
{
public:
    CZtLoc_ChannelRead()
        : CZtLocalize(ZtGuids::ChannelRead)
    {}
    ~CZtLoc_ChannelRead() override = default;
    ZT_FORWARD(ValueObj)
    ZT_FORWARD(Integer)
    ZT_FORWARD(Double)
    ZT_FORWARD(String)
    ZT_FORWARD(Envelope)
    ZT_FORWARD(Time)
};

class CZtUser_ChannelRead : public CZtLoc_ChannelRead
{
public:
    ~CZtUser_ChannelRead() override = default;
    bool Object(void* item, int32_t channel, CZtLocalizedObject& target) const;
    bool Envelope(void* item, int32_t channel, CZtLocalizedObject& target) const;
};

class CZtLoc_ChannelWrite : public CZtLocalize<IZtChannelWrite>
{
public:
    CZtLoc_ChannelWrite()
        : CZtLocalize(ZtGuids::ChannelWrite)
    {}
    ~CZtLoc_ChannelWrite() override = default;
    ZT_FORWARD(ValueObj)
    ZT_FORWARD(Integer)
    ZT_FORWARD(Double)
    ZT_FORWARD(String)
    ZT_FORWARD(Envelope)
};

class CZtUser_ChannelWrite : public CZtLoc_ChannelWrite
{
public:
    ~CZtUser_ChannelWrite() override = default;
    bool SetInteger(void* item, int32_t channel, int32_t value) const;
    bool SetDouble(void* item, int32_t channel, double value) const;
    bool SetString(void* item, int32_t channel, const char* value) const;
    bool Envelope(void* item, int32_t channel, CZtLocalizedObject& target) const;
};

// --- Model items -----------------------------------------------------------------

class CZtLoc_Locator : public CZtLocalize<IZtLocator>
{
public:
    CZtLoc_Locator()
        : CZtLocalize(ZtGuids::Locator)
    {}
    ~CZtLoc_Locator() override = default;
    ZT_FORWARD(EvalTest)
    ZT_FORWARD(WorldTransform)
    ZT_FORWARD(GetTransformItem)
    ZT_FORWARD(AddTransformItem)
    ZT_FORWARD(SetTransformVector)
    ZT_FORWARD(AddPreTransformItem)
    ZT_FORWARD(AddPostTransformItem)
    ZT_FORWARD(Reserved)
    ZT_FORWARD(PrependTransformItem)
    ZT_FORWARD(AppendTransformItem)
};

class CZtLoc_TriangleSurface : public CZtLocalize<IZtTriangleSurface>
{
public:
    CZtLoc_TriangleSurface()
        : CZtLocalize(ZtGuids::TriangleSurface)
    {}
    ~CZtLoc_TriangleSurface() override = default;
    ZT_FORWARD(SetSize)
    ZT_FORWARD(AddVector)
    ZT_FORWARD(VectorAccess)
    ZT_FORWARD(TriangleAccess)
    ZT_FORWARD(ComputeNormals)
    ZT_FORWARD(GetSize)
    ZT_FORWARD(TriangleData)
    ZT_FORWARD(VectorInfo)
    ZT_FORWARD(VectorData)
};

class CZtUser_TriangleSurface : public CZtLoc_TriangleSurface
{
public:
    ~CZtUser_TriangleSurface() override = default;
};

class CZtLoc_TriangleGroup : public CZtLocalize<IZtTriangleGroup>
{
public:
    CZtLoc_TriangleGroup()
        : CZtLocalize(ZtGuids::TriangleGroup)
    {}
    ~CZtLoc_TriangleGroup() override = default;
    ZT_FORWARD(AddSurface)
    ZT_FORWARD(SurfaceByIndex)
};

class CZtUser_TriangleGroup : public CZtLoc_TriangleGroup
{
public:
    ~CZtUser_TriangleGroup() override = default;
    // Unbinds the target first, so a failure leaves it unbound.
    bool GetSurface(int32_t index, CZtLocalizedObject& target) const;
};

// --- Messages, monitors and selection packets ------------------------------------------

class CZtLoc_Message : public CZtLocalize<IZtMessage>
{
public:
    CZtLoc_Message()
        : CZtLocalize(ZtGuids::Message)
    {}
    ~CZtLoc_Message() override = default;
    ZT_FORWARD(Code)
    ZT_FORWARD(SetCode)
    ZT_FORWARD(SetMessage)
    ZT_FORWARD(SetArgumentInt)
    ZT_FORWARD(SetArgumentFloat)
    ZT_FORWARD(SetArgumentString)
    ZT_FORWARD(SetArgumentObject)
    ZT_FORWARD(Reset)
    ZT_FORWARD(Table)
    ZT_FORWARD(Key)
};

class CZtUser_Message : public CZtLoc_Message
{
public:
    ~CZtUser_Message() override = default;
    bool SetArgInt(int32_t argument, int32_t value) const;
    bool SetArgFloat(int32_t argument, double value) const;
    bool SetArgText(int32_t argument, const char* text) const;
};

class CZtLoc_Monitor : public CZtLocalize<IZtMonitor>
{
public:
    CZtLoc_Monitor()
        : CZtLocalize(ZtGuids::Monitor)
    {}
    ~CZtLoc_Monitor() override = default;
    ZT_FORWARD(Initialize)
    ZT_FORWARD(Increment)
};

// Works unbound too, as a monitor that never stops.
class CZtUser_Monitor : public CZtLoc_Monitor
{
public:
    ~CZtUser_Monitor() override = default;
    bool Initialize(uint32_t total) const;
    // One step; true when the operation must stop.
    bool Step() const;
};

class CZtLoc_ItemPacketTranslation : public CZtLocalize<IZtItemPacketTranslation>
{
public:
    CZtLoc_ItemPacketTranslation()
        : CZtLocalize(ZtGuids::ItemPacketTranslation)
    {}
    ~CZtLoc_ItemPacketTranslation() override = default;
    ZT_FORWARD(Item)
    ZT_FORWARD(Packet)
};

class CZtUser_ItemPacketTranslation : public CZtLoc_ItemPacketTranslation
{
public:
    ~CZtUser_ItemPacketTranslation() override = default;
    // Binds to the translation of the "item" selection type.
    bool autoInit();
    bool Item(void* packet, CZtLocalizedObject& target) const;
};

class CZtLoc_VMapPacketTranslation : public CZtLocalize<IZtVMapPacketTranslation>
{
public:
    CZtLoc_VMapPacketTranslation()
        : CZtLocalize(ZtGuids::VMapPacketTranslation)
    {}
    ~CZtLoc_VMapPacketTranslation() override = default;
    ZT_FORWARD(Name)
    ZT_FORWARD(Type)
    ZT_FORWARD(Packet)
};

class CZtUser_VMapPacketTranslation : public CZtLoc_VMapPacketTranslation
{
public:
    ~CZtUser_VMapPacketTranslation() override = default;
    // Binds to the translation of the "vmap" selection type.
    bool autoInit();
};

// --- Global services -----------------------------------------------------------------

class CZtUser_SceneService : public CZtServiceUser<IZtSceneService>
{
public:
    CZtUser_SceneService()
        : CZtServiceUser(ZtGuids::SceneService)
    {}
    ZT_FORWARD(Reserved3)
    ZT_FORWARD(Root)
    ZT_FORWARD(ItemTypeCount)
    ZT_FORWARD(ItemTypeByIndex)
    ZT_FORWARD(ItemTypeLookup)
    ZT_FORWARD(ItemTypeName)
    ZT_FORWARD(ItemTypeTest)
    ZT_FORWARD(ItemTypeSuper)
    ZT_FORWARD(ItemCommonChannels)
    ZT_FORWARD(ItemSubTypeCount)
    ZT_FORWARD(ItemSubTypeByIndex)
    ZT_FORWARD(ChannelVectorSize)
    ZT_FORWARD(ChannelVectorTextHints)
    ZT_FORWARD(CreateScene)
    ZT_FORWARD(DestroyScene)
    ZT_FORWARD(SubSceneAdd)
    ZT_FORWARD(LoadScene)
    ZT_FORWARD(MeshInstanceSource)
    ZT_FORWARD(MeshInstanceCount)
    ZT_FORWARD(MeshInstanceByIndex)
    ZT_FORWARD(Reserved23)
    // The type code of an item type name, 0 when unknown.
    int32_t ItemType(const char* name) const;
};

class CZtUser_ValueService : public CZtServiceUser<IZtValueService>
{
public:
    CZtUser_ValueService()
        : CZtServiceUser(ZtGuids::ValueService)
    {}
    ZT_FORWARD(Unused3)
    ZT_FORWARD(HintEncode)
    ZT_FORWARD(HintDecode)
    ZT_FORWARD(CreateValue)
};

class CZtUser_SelectionService : public CZtServiceUser<IZtSelectionService>
{
public:
    CZtUser_SelectionService()
        : CZtServiceUser(ZtGuids::SelectionService)
    {}
    ZT_FORWARD(Reserved3)
    ZT_FORWARD(Count)
    ZT_FORWARD(ByIndex)
    ZT_FORWARD(Recent)
    ZT_FORWARD(LookupName)
    ZT_FORWARD(LookupType)
    ZT_FORWARD(Allocate)
};
