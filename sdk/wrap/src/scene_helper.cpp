// scene_helper.cpp -- the scene helper's state and failure capture, its item
// operations and its channel setters.
//
// Sections: the state; items; channels.
#include <string>

#include "scene_internal.h"

// ---------------------------------------------------------------------------
// The state

CZtSceneHelper::~CZtSceneHelper()
{
    reset();
}

void CZtSceneHelper::begin(void* scene)
{
    reset();
    try {
        m_state = new CZtSceneState;
    } catch (const std::bad_alloc&) {
        ZtThrow(ZTe_OUTOFMEMORY);
    } catch (...) {
        ZtThrow(ZTe_FAILED);
    }
    CZtSceneState& s = *m_state;
    const bool bound = s.scene.bind(scene) && s.scene.GetChannels(s.setup, "setup", 0.0)
        && s.scene.GetChannels(s.edit, "edit", 0.0);
    capture(bound ? ZTe_OK : ZTe_INVALIDARG);
}

ZTresult CZtSceneHelper::end()
{
    if (!m_state)
        return ZTe_NOACCESS;
    const ZTresult code = m_state->result;
    reset();
    return ZT_FAILED(code) ? code : ZTe_OK;
}

void CZtSceneHelper::reset()
{
    delete m_state;
    m_state = nullptr;
}

bool CZtSceneHelper::ok() const
{
    return usable();
}

ZTresult CZtSceneHelper::result() const
{
    return m_state ? m_state->result : ZTe_NOACCESS;
}

void* CZtSceneHelper::scenePointer() const
{
    return m_state ? m_state->scene.pointer() : nullptr;
}

bool CZtSceneHelper::usable() const
{
    return m_state && !ZT_FAILED(m_state->result);
}

void CZtSceneHelper::capture(ZTresult code) const
{
    if (!ZT_FAILED(code))
        return;
    CZtSceneState& s = *m_state;
    s.result = code;
    s.scene.unbind();
    s.item.unbind();
    s.setup.unbind();
    s.edit.unbind();
    s.mesh.unbind();
    ZtThrow(code);
}

void CZtSceneHelper::needItem() const
{
    if (!m_state->item.isBound())
        capture(ZTe_NOTFOUND);
}

void* CZtSceneHelper::itemAt(int index) const
{
    void* item = nullptr;
    capture(ZtSceneAt(m_state->items, index, &item));
    return item;
}

// ---------------------------------------------------------------------------
// Items

// Lists the current item; its index becomes the current index.
int CZtSceneHelper::appendItem()
{
    CZtSceneState& s = *m_state;
    capture(ZtSceneAppend(s.items, s.item.pointer()));
    s.current = static_cast<int>(s.items.size()) - 1;
    return s.current;
}

int CZtSceneHelper::addItem(const char* typeName)
{
    if (!usable())
        return 0;
    CZtSceneState& s = *m_state;
    if (!s.service.isBound())
        capture(ZTe_FAILED);
    int32_t type = 0;
    capture(s.service.ItemTypeLookup(typeName, &type));
    if (!s.scene.NewItem(type, s.item))
        capture(ZTe_FAILED);
    const int index = appendItem();
    if (!s.itemTags.bind(s.item.pointer()))
        capture(ZTe_FAILED);
    return index;
}

int CZtSceneHelper::sceneItem()
{
    if (!m_state)
        return -1;
    CZtSceneState& s = *m_state;
    if (s.sceneKnown)
        return s.sceneIndex;
    if (!usable())
        return -1;
    const int32_t type = s.service.isBound() ? s.service.ItemType("scene") : 0;
    if (s.scene.ItemCount(type) == 0) {
        s.sceneIndex = addItem("scene");
    } else {
        if (!s.scene.ItemByIndex(type, 0, s.item))
            capture(ZTe_FAILED);
        s.sceneIndex = appendItem();
    }
    s.sceneKnown = true;
    return s.sceneIndex;
}

int CZtSceneHelper::currentIndex() const
{
    return m_state ? m_state->current : -1;
}

void CZtSceneHelper::setItem(int index)
{
    if (!usable())
        return;
    CZtSceneState& s = *m_state;
    void* item = itemAt(index);
    if (!s.item.bind(item) || !s.itemTags.bind(item))
        capture(ZTe_FAILED);
    s.current = index;
}

void CZtSceneHelper::getItem(CZtUser_Item& item) const
{
    if (!m_state)
        item.unbind();
    else
        item.bindFrom(m_state->item);
}

void CZtSceneHelper::setName(const char* name)
{
    if (!usable())
        return;
    needItem();
    capture(m_state->item.SetName(name));
}

void CZtSceneHelper::setTag(uint32_t tag, const char* text)
{
    if (!usable())
        return;
    if (!m_state->itemTags.isBound())
        capture(ZTe_NOTFOUND);
    capture(m_state->itemTags.Set(tag, text));
}

void CZtSceneHelper::setParent(int index)
{
    if (!usable())
        return;
    needItem();
    void* parent = itemAt(index);
    capture(m_state->item.SetParent(parent));
}

void CZtSceneHelper::addLink(const char* graphName, int index)
{
    if (!usable())
        return;
    needItem();
    CZtSceneState& s = *m_state;
    CZtUser_SceneGraph graph;
    if (!s.scene.GetGraph(graphName, graph))
        capture(ZTe_FAILED);
    CZtUser_ItemGraph links;
    if (!links.bind(graph.pointer()))
        capture(ZTe_NOINTERFACE);
    void* target = itemAt(index);
    capture(links.AddLink(s.item.pointer(), target));
}

void CZtSceneHelper::addPackage(const char* package)
{
    if (!usable())
        return;
    needItem();
    capture(m_state->item.PackageAdd(package));
}

// ---------------------------------------------------------------------------
// Channels

int CZtSceneHelper::channelOf(const char* name) const
{
    needItem();
    int32_t channel = -1;
    capture(m_state->item.ChannelLookup(name, &channel));
    return channel;
}

void CZtSceneHelper::writeInt(int channel, int value) const
{
    needItem();
    if (!m_state->setup.SetInteger(m_state->item.pointer(), channel, value))
        capture(ZTe_FAILED);
}

void CZtSceneHelper::writeDouble(int channel, double value) const
{
    needItem();
    if (!m_state->setup.SetDouble(m_state->item.pointer(), channel, value))
        capture(ZTe_FAILED);
}

void CZtSceneHelper::writeString(int channel, const char* value) const
{
    needItem();
    if (!m_state->setup.SetString(m_state->item.pointer(), channel, value))
        capture(ZTe_FAILED);
}

void CZtSceneHelper::setChannelFlag(const char* name, bool value)
{
    if (usable())
        writeInt(channelOf(name), value ? 1 : 0);
}

void CZtSceneHelper::setChannelFlagAt(int channel, bool value)
{
    if (usable())
        writeInt(channel, value ? 1 : 0);
}

void CZtSceneHelper::setChannelInt(const char* name, int value)
{
    if (usable())
        writeInt(channelOf(name), value);
}

void CZtSceneHelper::setChannelIntAt(int channel, int value)
{
    if (usable())
        writeInt(channel, value);
}

void CZtSceneHelper::setChannelFloat(const char* name, double value)
{
    if (usable())
        writeDouble(channelOf(name), value);
}

void CZtSceneHelper::setChannelFloatAt(int channel, double value)
{
    if (usable())
        writeDouble(channel, value);
}

void CZtSceneHelper::setChannelString(const char* name, const char* value)
{
    if (usable())
        writeString(channelOf(name), value);
}

void CZtSceneHelper::setChannelStringAt(int channel, const char* value)
{
    if (usable())
        writeString(channel, value);
}

void CZtSceneHelper::setChannelHint(const char* name, const char* hint)
{
    if (usable())
        setChannelHintAt(channelOf(name), hint);
}

void CZtSceneHelper::setChannelHintAt(int channel, const char* hint)
{
    if (!usable())
        return;
    needItem();
    const void* hints = nullptr;
    if (ZT_FAILED(m_state->item.ChannelIntHint(channel, &hints)))
        hints = nullptr;
    CZtUser_ValueService values;
    if (!values.isBound())
        capture(ZTe_FAILED);
    int32_t value = 0;
    capture(values.HintDecode(hint, hints, &value));
    writeInt(channel, value);
}

void CZtSceneHelper::setChannelColor(const char* name, const double rgb[3])
{
    if (!usable())
        return;
    const std::string base = name ? name : "";
    int channels[3];
    const char* suffix[3] = {".R", ".G", ".B"};
    for (int k = 0; k < 3; ++k)
        channels[k] = channelOf((base + suffix[k]).c_str());
    for (int k = 0; k < 3; ++k)
        writeDouble(channels[k], rgb[k]);
}

void CZtSceneHelper::getChannelEnvelope(const char* name, CZtLocalizedObject& target)
{
    if (usable())
        getChannelEnvelopeAt(channelOf(name), target);
}

void CZtSceneHelper::getChannelEnvelopeAt(int channel, CZtLocalizedObject& target)
{
    if (!usable())
        return;
    needItem();
    if (!m_state->edit.Envelope(m_state->item.pointer(), channel, target))
        capture(ZTe_FAILED);
}
