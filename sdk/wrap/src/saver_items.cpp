// saver_items.cpp -- scan operations of the scene saver on items: iteration
// (by type, meshes, the selection), reads of the current item, its tags and
// channels, and paths against the file being written.
#include <stdio.h>

#include <ztwrap/path.h>
#include <ztwrap/saver.h>

// --- Iteration ------------------------------------------------------------------------

void CZtSceneSaver::setType(const char* typeName)
{
    if (!m_scan)
        return;
    m_scan->iterType = typeName ? lookupType(typeName) : -1;
    m_scan->mode = CZtSceneScanner::kNone;
}

bool CZtSceneSaver::iterate(int mode, int32_t type)
{
    step();
    CZtSceneScanner& s = *m_scan;
    if (s.mode == mode) {
        ++s.index;
    } else {
        s.mode = mode;
        s.index = 0;
        s.count = s.scene.isBound() ? s.scene.ItemCount(type) : -1;
    }
    // An unknown type (0) or no type (-1) has no items.
    if (type <= 0 || s.count < 0 || s.index >= static_cast<uint32_t>(s.count))
        return false;
    void* object = nullptr;
    IZtScene* scene = s.scene.ifc();
    const ZTresult code = scene->table->ItemByIndex(scene, type, static_cast<int32_t>(s.index), &object);
    if (ZT_FAILED(code)) {
        fail(code);
        return false;
    }
    const bool made = setItem(object);
    static_cast<IZtUnknown*>(object)->table->Release(object);
    return made;
}

bool CZtSceneSaver::next()
{
    return m_scan && iterate(CZtSceneScanner::kOfType, m_scan->iterType);
}

bool CZtSceneSaver::nextMesh()
{
    return m_scan && iterate(CZtSceneScanner::kItems, m_scan->types[CZtSceneScanner::kMesh]);
}

bool CZtSceneSaver::nextSelected()
{
    if (!m_scan)
        return false;
    step();
    CZtSceneScanner& s = *m_scan;
    CZtUser_SelectionService selection;
    if (!selection.isBound())
        return false;
    const uint32_t itemType = selection.LookupType("item");
    if (s.mode == CZtSceneScanner::kItems) {
        ++s.index;
    } else {
        s.mode = CZtSceneScanner::kItems;
        s.index = 0;
        s.count = selection.Count(itemType);
    }
    if (s.count < 0 || s.index >= static_cast<uint32_t>(s.count))
        return false;
    void* packet = selection.ByIndex(itemType, static_cast<int32_t>(s.index));
    if (!packet)
        return false;
    CZtUser_ItemPacketTranslation translation;
    CZtUser_Item item;
    if (!translation.autoInit() || !translation.Item(packet, item) || !setItem(item.pointer())) {
        fail(ZTe_FAILED);
        return false;
    }
    return s.item.TestType(s.types[CZtSceneScanner::kMesh]);
}

bool CZtSceneSaver::setItem(void* item)
{
    if (!m_scan)
        return false;
    CZtSceneScanner& s = *m_scan;
    if (!s.item.bind(item))
        return false;
    s.itemTags.bind(item);
    if (s.item.TestType(s.types[CZtSceneScanner::kTriSurf])) {
        const int channel = lookupChannel("surf");
        return channel >= 0 && s.editChannels.Object(item, channel, s.triangleGroup);
    }
    if (s.item.TestType(s.types[CZtSceneScanner::kMeshInst])) {
        CZtUser_Item source;
        void* object = nullptr;
        if (!s.sceneService.isBound() || ZT_FAILED(s.sceneService.MeshInstanceSource(item, &object))
            || !source.adopt(object))
            return false;
        const int channel = source.ChannelIndex("mesh");
        if (channel < 0 || !s.editChannels.Object(source.pointer(), channel, s.mesh))
            return false;
        return bindAccessors();
    }
    if (s.item.TestType(s.types[CZtSceneScanner::kMesh])) {
        const int channel = lookupChannel("mesh");
        if (channel < 0 || !s.editChannels.Object(item, channel, s.mesh))
            return false;
        return bindAccessors();
    }
    return true;
}

bool CZtSceneSaver::bindAccessors()
{
    CZtSceneScanner& s = *m_scan;
    return s.mesh.GetPoints(s.points) && s.mesh.GetEdges(s.edges) && s.mesh.GetPolygons(s.polygons)
        && s.mesh.GetMaps(s.maps) && s.polygonTags.bind(s.polygons.pointer());
}

bool CZtSceneSaver::getItem(CZtUser_Item& target)
{
    return m_scan && target.bindFrom(m_scan->item);
}

// --- The current item -----------------------------------------------------------------------

const char* CZtSceneSaver::uniqueName()
{
    if (!m_scan || !m_scan->item.isBound())
        return nullptr;
    const char* name = nullptr;
    return fail(m_scan->item.UniqueName(&name)) ? nullptr : name;
}

const char* CZtSceneSaver::typeName()
{
    if (!m_scan || !m_scan->item.isBound() || !m_scan->sceneService.isBound())
        return nullptr;
    const char* name = nullptr;
    return fail(m_scan->sceneService.ItemTypeName(m_scan->item.Type(), &name)) ? nullptr : name;
}

int32_t CZtSceneSaver::itemType()
{
    return m_scan && m_scan->item.isBound() ? m_scan->item.Type() : 0;
}

int32_t CZtSceneSaver::lookupType(const char* typeName)
{
    int32_t type = 0;
    if (!m_scan || !m_scan->sceneService.isBound() || !typeName
        || ZT_FAILED(m_scan->sceneService.ItemTypeLookup(typeName, &type)))
        return 0;
    return type;
}

bool CZtSceneSaver::isType(const char* typeName)
{
    const int32_t type = lookupType(typeName);
    return type != 0 && m_scan->item.isBound() && m_scan->item.TestType(type);
}

const char* CZtSceneSaver::getTag(uint32_t tag)
{
    if (!m_scan || !m_scan->itemTags.isBound())
        return nullptr;
    const char* text = nullptr;
    return ZT_FAILED(m_scan->itemTags.Get(tag, &text)) ? nullptr : text;
}

int CZtSceneSaver::tagCount()
{
    int32_t count = 0;
    if (!m_scan || !m_scan->itemTags.isBound() || ZT_FAILED(m_scan->itemTags.Count(&count)))
        return 0;
    return count;
}

const char* CZtSceneSaver::tagByIndex(int index, uint32_t* tag)
{
    if (!m_scan || !m_scan->itemTags.isBound())
        return nullptr;
    uint32_t code = 0;
    const char* text = nullptr;
    if (ZT_FAILED(m_scan->itemTags.ByIndex(index, &code, &text)))
        return nullptr;
    if (tag)
        *tag = code;
    return text;
}

// --- Channels ------------------------------------------------------------------------------

int CZtSceneSaver::lookupChannel(const char* name)
{
    if (!m_scan || !m_scan->item.isBound())
        return -1;
    int32_t channel = -1;
    const ZTresult code = m_scan->item.ChannelLookup(name, &channel);
    if (fail(code))
        return -1;
    return channel;
}

int CZtSceneSaver::channelIndex(const char* name)
{
    if (!m_scan || !m_scan->item.isBound())
        return -1;
    return m_scan->item.ChannelIndex(name);
}

bool CZtSceneSaver::channelFlag(const char* name)
{
    const int channel = lookupChannel(name);
    return channel >= 0 && channelFlagAt(channel);
}

bool CZtSceneSaver::channelFlagAt(int channel)
{
    return channelIntAt(channel) != 0;
}

int CZtSceneSaver::channelInt(const char* name)
{
    const int channel = lookupChannel(name);
    return channel >= 0 ? channelIntAt(channel) : 0;
}

int CZtSceneSaver::channelIntAt(int channel)
{
    if (!m_scan || !m_scan->item.isBound() || !m_scan->editChannels.isBound())
        return 0;
    int32_t value = 0;
    return fail(m_scan->editChannels.Integer(m_scan->item.pointer(), channel, &value)) ? 0 : value;
}

double CZtSceneSaver::channelFloat(const char* name)
{
    const int channel = lookupChannel(name);
    return channel >= 0 ? channelFloatAt(channel) : 0.0;
}

double CZtSceneSaver::channelFloatAt(int channel)
{
    if (!m_scan || !m_scan->item.isBound() || !m_scan->editChannels.isBound())
        return 0.0;
    double value = 0.0;
    return fail(m_scan->editChannels.Double(m_scan->item.pointer(), channel, &value)) ? 0.0 : value;
}

const char* CZtSceneSaver::channelString(const char* name)
{
    const int channel = lookupChannel(name);
    return channel >= 0 ? channelStringAt(channel) : nullptr;
}

const char* CZtSceneSaver::channelStringAt(int channel)
{
    if (!m_scan || !m_scan->item.isBound() || !m_scan->editChannels.isBound())
        return nullptr;
    const char* value = nullptr;
    return fail(m_scan->editChannels.String(m_scan->item.pointer(), channel, &value)) ? nullptr : value;
}

bool CZtSceneSaver::channelEnvelope(const char* name, CZtLocalizedObject& target)
{
    const int channel = lookupChannel(name);
    return channel >= 0 && channelEnvelopeAt(channel, target);
}

bool CZtSceneSaver::channelEnvelopeAt(int channel, CZtLocalizedObject& target)
{
    return m_scan && m_scan->item.isBound() && m_scan->editChannels.isBound()
        && m_scan->editChannels.Envelope(m_scan->item.pointer(), channel, target);
}

bool CZtSceneSaver::channelValue(const char* name, CZtLocalizedObject& target)
{
    const int channel = lookupChannel(name);
    return channel >= 0 && channelValueAt(channel, target);
}

bool CZtSceneSaver::channelValueAt(int channel, CZtLocalizedObject& target)
{
    return m_scan && m_scan->item.isBound() && m_scan->editChannels.isBound()
        && m_scan->editChannels.Object(m_scan->item.pointer(), channel, target);
}

void CZtSceneSaver::channelHint(const char* name, char* buffer, size_t size)
{
    if (buffer && size > 0)
        buffer[0] = '\0';
    const int channel = lookupChannel(name);
    if (channel >= 0)
        channelHintAt(channel, buffer, size);
}

void CZtSceneSaver::channelHintAt(int channel, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    buffer[0] = '\0';
    if (!m_scan || !m_scan->item.isBound() || !m_scan->editChannels.isBound())
        return;
    int32_t value = 0;
    if (fail(m_scan->editChannels.Integer(m_scan->item.pointer(), channel, &value)))
        return;
    const void* hints = nullptr;
    if (fail(m_scan->item.ChannelIntHint(channel, &hints)))
        return;
    CZtUser_ValueService values;
    if (!values.isBound()) {
        fail(ZTe_NOTAVAILABLE);
        return;
    }
    // The service writes at most 256 bytes; the caller's buffer may be smaller.
    char text[256] = {};
    if (fail(values.HintEncode(value, hints, text)))
        return;
    text[sizeof text - 1] = '\0';
    snprintf(buffer, size, "%s", text);
}

void CZtSceneSaver::channelTriple(const char* name, const char* const suffixes[3], double out[3])
{
    int channels[3] = {-1, -1, -1};
    ZTresult first = ZTe_OK;
    for (int i = 0; i < 3; ++i) {
        const std::string full = std::string(name ? name : "") + suffixes[i];
        int32_t channel = -1;
        const ZTresult code = m_scan && m_scan->item.isBound()
            ? m_scan->item.ChannelLookup(full.c_str(), &channel)
            : ZTe_NOTFOUND;
        if (ZT_FAILED(code) && !ZT_FAILED(first))
            first = code;
        channels[i] = channel;
    }
    if (ZT_FAILED(first)) {
        fail(first);
        out[0] = out[1] = out[2] = 0.0;
        return;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = channelFloatAt(channels[i]);
}

void CZtSceneSaver::channelColor(const char* name, double out[3])
{
    static const char* const kSuffixes[3] = {".R", ".G", ".B"};
    channelTriple(name, kSuffixes, out);
}

void CZtSceneSaver::channelVector(const char* name, double out[3])
{
    static const char* const kSuffixes[3] = {".X", ".Y", ".Z"};
    channelTriple(name, kSuffixes, out);
}

// --- Paths ------------------------------------------------------------------------------------

bool CZtSceneSaver::relativePath(const char* path, std::string& out)
{
    const std::string input = path ? path : "";
    out = input;
    bool made = !ZtPathIsAbsolute(input);
    CZtFileFormat* written = file();
    if (!made && written && !written->name.empty()) {
        std::string relative;
        made = ZtPathMakeRelative(input, relative, written->name);
        std::string folder;
        if (!made && ZtPathParent(written->name, &folder))
            made = ZtPathMakeRelative(input, relative, folder);
        if (made)
            out = relative;
    }
    return made;
}

bool CZtSceneSaver::relativePath(std::string& path)
{
    const std::string input = path;
    return relativePath(input.c_str(), path);
}

bool CZtSceneSaver::absolutePath(const char* path, std::string& out)
{
    const std::string input = path ? path : "";
    CZtFileFormat* written = file();
    bool made;
    if (written && !written->name.empty()) {
        made = ZtPathMakeAbsolute(written->name, input, out);
    } else {
        out = input;
        made = ZtPathIsAbsolute(input);
    }
    return made;
}

bool CZtSceneSaver::absolutePath(std::string& path)
{
    const std::string input = path;
    return absolutePath(input.c_str(), path);
}
