// wrappers.cpp -- the convenience methods of the object and service wrappers.
#include <ztwrap/wrappers.h>

// ---------------------------------------------------------------------------
// Items, scenes and graphs

bool CZtUser_Item::TestType(int32_t type) const
{
    return m_ifc->table->TestType(m_ifc, type) == ZTe_OK;
}

bool CZtUser_Item::SubByIndex(int32_t index, CZtLocalizedObject& target) const
{
    return ZtAdoptFrom(target, [&](void** out) { return m_ifc->table->SubByIndex(m_ifc, index, out); });
}

int CZtUser_Item::ChannelIndex(const char* name) const
{
    int32_t channel = -1;
    return ZT_FAILED(m_ifc->table->ChannelLookup(m_ifc, name, &channel)) ? -1 : channel;
}

bool CZtUser_Scene::GetChannels(CZtLocalizedObject& target, const char* action, double time) const
{
    return ZtAdoptFrom(target,
                       [&](void** out) { return m_ifc->table->GetChannels(m_ifc, action, time, out); });
}

bool CZtUser_Scene::GetGraph(const char* name, CZtLocalizedObject& target) const
{
    return ZtAdoptFrom(target, [&](void** out) { return m_ifc->table->GraphLookup(m_ifc, name, out); });
}

int CZtUser_Scene::ItemCount(int32_t type) const
{
    int32_t count = 0;
    return ZT_FAILED(m_ifc->table->ItemCount(m_ifc, type, &count)) ? -1 : count;
}

bool CZtUser_Scene::ItemByIndex(int32_t type, int32_t index, CZtLocalizedObject& target) const
{
    return ZtAdoptFrom(target,
                       [&](void** out) { return m_ifc->table->ItemByIndex(m_ifc, type, index, out); });
}

bool CZtUser_Scene::AnyItem(int32_t type, CZtLocalizedObject& target) const
{
    return ZtAdoptFrom(target, [&](void** out) { return m_ifc->table->AnyItem(m_ifc, type, out); });
}

bool CZtUser_Scene::NewItem(int32_t type, CZtLocalizedObject& target) const
{
    return ZtAdoptFrom(target, [&](void** out) { return m_ifc->table->ItemAdd(m_ifc, type, out); });
}

int CZtUser_ItemGraph::FwdCount(const CZtLocalizedObject& item) const
{
    int32_t count = 0;
    return ZT_FAILED(m_ifc->table->FwdCount(m_ifc, item.pointer(), &count)) ? 0 : count;
}

bool CZtUser_ItemGraph::FwdByIndex(const CZtLocalizedObject& item, int32_t index,
                                   CZtLocalizedObject& target) const
{
    return ZtAdoptFrom(
        target, [&](void** out) { return m_ifc->table->FwdByIndex(m_ifc, item.pointer(), index, out); });
}

// ---------------------------------------------------------------------------
// Channels

bool CZtUser_ChannelRead::Object(void* item, int32_t channel, CZtLocalizedObject& target) const
{
    return ZtAdoptFrom(target, [&](void** out) { return m_ifc->table->ValueObj(m_ifc, item, channel, out); });
}

bool CZtUser_ChannelRead::Envelope(void* item, int32_t channel, CZtLocalizedObject& target) const
{
    return ZtAdoptFrom(target, [&](void** out) { return m_ifc->table->Envelope(m_ifc, item, channel, out); });
}

bool CZtUser_ChannelWrite::SetInteger(void* item, int32_t channel, int32_t value) const
{
    return ZT_SUCCEEDED(m_ifc->table->Integer(m_ifc, item, channel, value));
}

bool CZtUser_ChannelWrite::SetDouble(void* item, int32_t channel, double value) const
{
    return ZT_SUCCEEDED(m_ifc->table->Double(m_ifc, item, channel, value));
}

bool CZtUser_ChannelWrite::SetString(void* item, int32_t channel, const char* value) const
{
    return ZT_SUCCEEDED(m_ifc->table->String(m_ifc, item, channel, value));
}

bool CZtUser_ChannelWrite::Envelope(void* item, int32_t channel, CZtLocalizedObject& target) const
{
    return ZtAdoptFrom(target, [&](void** out) { return m_ifc->table->Envelope(m_ifc, item, channel, out); });
}

// ---------------------------------------------------------------------------
// Model items, messages, monitors and selection packets

bool CZtUser_TriangleGroup::GetSurface(int32_t index, CZtLocalizedObject& target) const
{
    target.unbind();
    return ZtAdoptFrom(target, [&](void** out) { return m_ifc->table->SurfaceByIndex(m_ifc, static_cast<uint32_t>(index), out); });
}

bool CZtUser_Message::SetArgInt(int32_t argument, int32_t value) const
{
    return ZT_SUCCEEDED(m_ifc->table->SetArgumentInt(m_ifc, argument, value));
}

bool CZtUser_Message::SetArgFloat(int32_t argument, double value) const
{
    return ZT_SUCCEEDED(m_ifc->table->SetArgumentFloat(m_ifc, argument, value));
}

bool CZtUser_Message::SetArgText(int32_t argument, const char* text) const
{
    return ZT_SUCCEEDED(m_ifc->table->SetArgumentString(m_ifc, argument, text));
}

bool CZtUser_Monitor::Initialize(uint32_t total) const
{
    return !isBound() || ZT_SUCCEEDED(m_ifc->table->Initialize(m_ifc, total));
}

bool CZtUser_Monitor::Step() const
{
    return isBound() && ZT_FAILED(m_ifc->table->Increment(m_ifc, 1));
}

namespace {

// Binds the target to the packet translation of a selection type.
bool AllocateTranslation(const char* typeName, CZtLocalizedObject& target)
{
    CZtUser_SelectionService service;
    if (!service.isBound())
        return false;
    return ZtAdoptFrom(target, [&](void** out) { return service.Allocate(typeName, out); });
}

} // namespace

bool CZtUser_ItemPacketTranslation::autoInit()
{
    return AllocateTranslation("item", *this);
}

bool CZtUser_ItemPacketTranslation::Item(void* packet, CZtLocalizedObject& target) const
{
    return ZtAdoptFrom(target, [&](void** out) { return m_ifc->table->Item(m_ifc, packet, out); });
}

bool CZtUser_VMapPacketTranslation::autoInit()
{
    return AllocateTranslation("vmap", *this);
}

// ---------------------------------------------------------------------------
// Services

int32_t CZtUser_SceneService::ItemType(const char* name) const
{
    int32_t type = 0;
    return ZT_FAILED(m_ifc->table->ItemTypeLookup(m_ifc, name, &type)) ? 0 : type;
}
