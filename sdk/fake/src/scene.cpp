// scene.cpp -- the recording scene of the fake engine.
//
// Sections: item types; items (IZtItem, IZtStringTag, IZtLocator); item
// graphs (IZtItemGraph, IZtSceneGraph); channel objects; triangle groups and
// surfaces; the scene (IZtScene, IZtStringTag); the dump.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include <ztfake/mesh.h>
#include <ztfake/scene.h>

namespace ztfake {

namespace {

const ZtGUID kItem = Guid(ZT_GUID_ITEM);
const ZtGUID kScene = Guid(ZT_GUID_SCENE);
const ZtGUID kStringTag = Guid(ZT_GUID_STRINGTAG);
const ZtGUID kLocator = Guid(ZT_GUID_LOCATOR);
const ZtGUID kItemGraph = Guid(ZT_GUID_ITEMGRAPH);
const ZtGUID kSceneGraph = Guid(ZT_GUID_SCENEGRAPH);
const ZtGUID kChannelRead = Guid(ZT_GUID_CHANNELREAD);
const ZtGUID kChannelWrite = Guid(ZT_GUID_CHANNELWRITE);
const ZtGUID kTriangleGroup = Guid(ZT_GUID_TRIANGLEGROUP);
const ZtGUID kTriangleSurface = Guid(ZT_GUID_TRIANGLESURFACE);
const ZtGUID kTextureLayer = Guid(ZT_GUID_TEXTURELAYER);
const ZtGUID kScene1 = Guid(ZT_GUID_SCENE1);

// The IZtStringTag slots over a tag map reached through the object.
template <class Owner, std::map<uint32_t, std::string>& (*Tags)(Owner*)>
IZtStringTagTable TagTable()
{
    IZtStringTagTable t{};
    ZTFAKE_COMMON(t);
    t.Get = [](void* self, uint32_t tag, const char** text) noexcept {
        ZTFAKE_ENTER(self, 3);
        auto& tags = Tags(Object::as<Owner>(self));
        auto it = tags.find(tag);
        if (it == tags.end())
            return ZTe_NOTFOUND;
        *text = it->second.c_str();
        return ZTe_OK;
    };
    t.Set = [](void* self, uint32_t tag, const char* text) noexcept {
        ZTFAKE_ENTER(self, 4);
        auto& tags = Tags(Object::as<Owner>(self));
        if (text)
            tags[tag] = text;
        else
            tags.erase(tag);
        return ZTe_OK;
    };
    t.Count = [](void* self, int32_t* count) noexcept {
        ZTFAKE_ENTER(self, 5);
        *count = static_cast<int32_t>(Tags(Object::as<Owner>(self)).size());
        return ZTe_OK;
    };
    t.ByIndex = [](void* self, int32_t index, uint32_t* tag, const char** text) noexcept {
        ZTFAKE_ENTER(self, 6);
        auto& tags = Tags(Object::as<Owner>(self));
        if (index < 0 || static_cast<size_t>(index) >= tags.size())
            return ZTe_OUTOFBOUNDS;
        auto it = std::next(tags.begin(), index);
        *tag = it->first;
        *text = it->second.c_str();
        return ZTe_OK;
    };
    return t;
}

template <class T>
std::map<uint32_t, std::string>& TagsOf(T* owner)
{
    return owner->tags();
}

std::string Number(double v)
{
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

} // namespace

// ---------------------------------------------------------------------------
// Item types

TypeTable::TypeTable()
{
    const auto I = ChannelKind::Integer, F = ChannelKind::Float, S = ChannelKind::String;
    add("locator", "", {{"visible", I}});
    add("mesh", "locator", {{"mesh", ChannelKind::Mesh}});
    add("triSurf", "locator", {{"surf", ChannelKind::TriangleGroup}});
    add("camera", "locator", {{"focalLen", F}, {"resX", I}, {"resY", I}});
    add("light", "locator", {{"radiance", F}});
    add("groupLocator", "locator", {});
    add("textureLoc", "locator", {{"projType", S}});
    add("meshInst", "locator", {});
    add("scale", "", {{"type", I}, {"order", I}, {"scl.X", F}, {"scl.Y", F}, {"scl.Z", F}});
    add("rotation", "", {{"type", I}, {"order", I}, {"rot.X", F}, {"rot.Y", F}, {"rot.Z", F}});
    add("translation", "", {{"type", I}, {"order", I}, {"pos.X", F}, {"pos.Y", F}, {"pos.Z", F}});
    add("group", "", {{"enable", I}});
    add("mask", "", {{"enable", I}, {"ptag", S}});
    add("imageMap", "", {{"enable", I}, {"effect", S}});
    add("videoStill", "", {{"filename", S}});
    add("scene", "", {{"fps", F}});
    add("polyRender", "", {{"enable", I}});
    add("advancedMaterial", "",
        {{"enable", I}, {"diffCol.R", F}, {"diffCol.G", F}, {"diffCol.B", F}, {"diffAmt", F}, {"rough", F}});
    add("txtrLocator", "", {{"uvMap", S}, {"projType", I}});
}

void TypeTable::setHints(const std::string& type, const std::string& channel, const void* hints)
{
    for (TypeDef& d : m_types)
        if (d.name == type)
            d.hints[channel] = hints;
}

const TypeDef& TypeTable::add(const std::string& name, const std::string& super,
                              std::vector<ChannelDef> channels)
{
    TypeDef d;
    d.code = static_cast<int32_t>(m_types.size() + 1);
    d.name = name;
    d.super = 0;
    if (const TypeDef* s = byName(super)) {
        d.super = s->code;
        d.channels = s->channels;
    }
    d.channels.insert(d.channels.end(), channels.begin(), channels.end());
    m_types.push_back(std::move(d));
    return m_types.back();
}

const TypeDef* TypeTable::byName(const std::string& name) const
{
    for (const TypeDef& d : m_types)
        if (d.name == name)
            return &d;
    return nullptr;
}

const TypeDef* TypeTable::byCode(int32_t code) const
{
    return code >= 1 && static_cast<size_t>(code) <= m_types.size() ? &m_types[static_cast<size_t>(code - 1)]
                                                                    : nullptr;
}

int32_t TypeTable::code(const std::string& name) const
{
    const TypeDef* d = byName(name);
    return d ? d->code : 0;
}

bool TypeTable::isA(int32_t type, int32_t super) const
{
    for (const TypeDef* d = byCode(type); d; d = byCode(d->super))
        if (d->code == super)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Items

namespace {

Item* ItemOf(void* ifc)
{
    return Object::as<Item>(ifc);
}

// Hands out a reference to an item's IZtItem, or null and the failure.
ZTresult GiveItem(Item* item, void** out, ZTresult missing)
{
    *out = item ? item->ref(kItem) : nullptr;
    return item ? ZTe_OK : missing;
}

const char* StorageType(ChannelKind k)
{
    switch (k) {
    case ChannelKind::Integer:
        return "integer";
    case ChannelKind::Float:
        return "float";
    case ChannelKind::String:
        return "string";
    default:
        return "objref";
    }
}

const IZtItemTable& ItemTable()
{
    static const IZtItemTable table = [] {
        IZtItemTable t{};
        ZTFAKE_COMMON(t);
        t.Type = [](void* self) noexcept -> int32_t {
            ZTFAKE_COUNT(self, 3);
            return ItemOf(self)->type().code;
        };
        t.TestType = [](void* self, int32_t type) noexcept {
            ZTFAKE_ENTER(self, 4);
            Item* i = ItemOf(self);
            return i->scene() && i->scene()->types().isA(i->type().code, type) ? ZTe_OK : ZTe_FALSE;
        };
        t.TestTypes = [](void* self, const int32_t* types) noexcept {
            ZTFAKE_ENTER(self, 5);
            Item* i = ItemOf(self);
            for (; i->scene() && types && *types; ++types)
                if (i->scene()->types().isA(i->type().code, *types))
                    return ZTe_OK;
            return ZTe_FALSE;
        };
        t.Ident = [](void* self, const char** out) noexcept {
            ZTFAKE_ENTER(self, 6);
            *out = ItemOf(self)->ident().c_str();
            return ZTe_OK;
        };
        t.SetIdent = [](void* self, const char* ident) noexcept {
            ZTFAKE_ENTER(self, 7);
            ItemOf(self)->setIdent(ident);
            return ZTe_OK;
        };
        t.Name = [](void* self, const char** out) noexcept {
            ZTFAKE_ENTER(self, 8);
            Item* i = ItemOf(self);
            *out = i->name().empty() ? nullptr : i->name().c_str();
            return ZTe_OK;
        };
        t.SetName = [](void* self, const char* name) noexcept {
            ZTFAKE_ENTER(self, 9);
            ItemOf(self)->setName(name);
            return ZTe_OK;
        };
        t.UniqueName = [](void* self, const char** out) noexcept {
            ZTFAKE_ENTER(self, 10);
            Item* i = ItemOf(self);
            *out = i->name().empty() ? i->ident().c_str() : i->name().c_str();
            return ZTe_OK;
        };
        t.UniqueIndex = [](void* self, int32_t* out) noexcept {
            ZTFAKE_ENTER(self, 11);
            *out = ItemOf(self)->serial();
            return ZTe_OK;
        };
        ZTFAKE_STUB(t, SetUniqueIndex);
        t.Parent = [](void* self, void** out) noexcept {
            ZTFAKE_ENTER(self, 13);
            return GiveItem(ItemOf(self)->parent(), out, ZTe_FALSE);
        };
        t.SetParent = [](void* self, void* parent) noexcept {
            ZTFAKE_ENTER(self, 14);
            Item* p = parent ? ItemOf(parent) : nullptr;
            if (parent && !p)
                return ZTe_INVALIDARG;
            ItemOf(self)->setParent(p);
            return ZTe_OK;
        };
        t.SubCount = [](void* self, int32_t* out) noexcept {
            ZTFAKE_ENTER(self, 15);
            *out = static_cast<int32_t>(ItemOf(self)->children().size());
            return ZTe_OK;
        };
        t.SubByIndex = [](void* self, int32_t index, void** out) noexcept {
            ZTFAKE_ENTER(self, 16);
            const auto& c = ItemOf(self)->children();
            Item* child =
                index >= 0 && static_cast<size_t>(index) < c.size() ? c[static_cast<size_t>(index)] : nullptr;
            return GiveItem(child, out, ZTe_OUTOFBOUNDS);
        };
        ZTFAKE_STUB(t, Root);
        t.Context = [](void* self, void** out) noexcept {
            ZTFAKE_ENTER(self, 18);
            Scene* s = ItemOf(self)->scene();
            *out = s ? s->ref(kScene) : nullptr;
            return s ? ZTe_OK : ZTe_FAILED;
        };
        t.Reference = [](void* self, void** out) noexcept {
            ZTFAKE_ENTER(self, 19);
            *out = nullptr;
            return ZTe_NOTFOUND;
        };
        t.IsReferenced = [](void* self) noexcept {
            ZTFAKE_ENTER(self, 20);
            return ZTe_FALSE;
        };
        t.Source = [](void* self, void** out) noexcept {
            ZTFAKE_ENTER(self, 21);
            return GiveItem(ItemOf(self)->source(), out, ZTe_NOTFOUND);
        };
        t.SetSource = [](void* self, void* source) noexcept {
            ZTFAKE_ENTER(self, 22);
            ItemOf(self)->setSource(source ? ItemOf(source) : nullptr);
            return ZTe_OK;
        };
        t.ChannelCount = [](void* self, int32_t* out) noexcept {
            ZTFAKE_ENTER(self, 23);
            *out = static_cast<int32_t>(ItemOf(self)->type().channels.size());
            return ZTe_OK;
        };
        t.ChannelLookup = [](void* self, const char* name, int32_t* out) noexcept {
            ZTFAKE_ENTER(self, 24);
            *out = name ? ItemOf(self)->channel(name) : -1;
            return *out < 0 ? ZTe_NOTFOUND : ZTe_OK;
        };
        t.ChannelName = [](void* self, int32_t channel, const char** out) noexcept {
            ZTFAKE_ENTER(self, 25);
            const auto& c = ItemOf(self)->type().channels;
            if (channel < 0 || static_cast<size_t>(channel) >= c.size())
                return ZTe_NOTFOUND;
            *out = c[static_cast<size_t>(channel)].name.c_str();
            return ZTe_OK;
        };
        t.ChannelType = [](void* self, int32_t channel, int32_t* out) noexcept {
            ZTFAKE_ENTER(self, 26);
            const auto& c = ItemOf(self)->type().channels;
            if (channel < 0 || static_cast<size_t>(channel) >= c.size())
                return ZTe_OUTOFBOUNDS;
            *out = static_cast<int32_t>(c[static_cast<size_t>(channel)].kind);
            return ZTe_OK;
        };
        ZTFAKE_STUB(t, ChannelVectorMode);
        t.ChannelStorageType = [](void* self, int32_t channel, const char** out) noexcept {
            ZTFAKE_ENTER(self, 28);
            const auto& c = ItemOf(self)->type().channels;
            if (channel < 0 || static_cast<size_t>(channel) >= c.size())
                return ZTe_OUTOFBOUNDS;
            *out = StorageType(c[static_cast<size_t>(channel)].kind);
            return ZTe_OK;
        };
        t.ChannelEvalType = t.ChannelStorageType;
        t.ChannelGradient = [](void* self, int32_t, const char**, const char**) noexcept {
            ZTFAKE_ENTER(self, 30);
            return ZTe_FALSE;
        };
        t.ChannelIntHint = [](void* self, int32_t channel, const void** out) noexcept {
            ZTFAKE_ENTER(self, 31);
            const TypeDef& d = ItemOf(self)->type();
            if (channel < 0 || static_cast<size_t>(channel) >= d.channels.size())
                return ZTe_NOTAVAILABLE;
            auto it = d.hints.find(d.channels[static_cast<size_t>(channel)].name);
            if (it == d.hints.end())
                return ZTe_NOTAVAILABLE;
            *out = it->second;
            return ZTe_OK;
        };
        t.ChannelPackage = [](void* self, int32_t, const char**) noexcept {
            ZTFAKE_ENTER(self, 32);
            return ZTe_NOTFOUND;
        };
        t.PackageAdd = [](void* self, const char* name) noexcept {
            ZTFAKE_ENTER(self, 33);
            if (!name)
                return ZTe_INVALIDARG;
            auto& p = ItemOf(self)->packages();
            if (std::find(p.begin(), p.end(), name) == p.end())
                p.push_back(name);
            return ZTe_OK;
        };
        t.PackageTest = [](void* self, const char* name) noexcept {
            ZTFAKE_ENTER(self, 34);
            if (!name)
                return ZTe_INVALIDARG;
            auto& p = ItemOf(self)->packages();
            return std::find(p.begin(), p.end(), name) == p.end() ? ZTe_FALSE : ZTe_OK;
        };
        ZTFAKE_STUB(t, PackageStartIndex);
        t.PackageRemove = [](void* self, const char* name) noexcept {
            ZTFAKE_ENTER(self, 36);
            auto& p = ItemOf(self)->packages();
            if (name)
                p.erase(std::remove(p.begin(), p.end(), name), p.end());
            return ZTe_OK;
        };
        t.Reserved = [](void* self) noexcept {
            ZTFAKE_ENTER(self, 37);
            return ZTe_NOTIMPL;
        };
        return t;
    }();
    return table;
}

// The action a channel write object names: "setup" for null.
std::string ActionOf(void* channels)
{
    auto* c = Object::as<Channels>(channels);
    return c ? c->action() : "setup";
}

const char* kTransformType[] = {"scale", "rotation", "translation", "translation"};

Item* NewTransform(Item* locator, int type)
{
    return locator->scene() ? locator->scene()->add(kTransformType[type]) : nullptr;
}

void WriteVector(Item* xfrm, const std::string& action, const double* v)
{
    for (int k = 0; k < 3 && v; ++k)
        if (Value* value = xfrm->writable(action, 2 + k)) {
            value->d = v[k];
            value->set = true;
        }
}

// The locator's own transform item of the type, made when missing.
Item* OwnTransform(Item* locator, int type)
{
    auto& own = locator->ownTransforms();
    auto it = own.find(type);
    if (it != own.end())
        return it->second;
    Item* x = NewTransform(locator, type);
    if (x) {
        own[type] = x;
        locator->transforms().push_back(x);
    }
    return x;
}

// Slots 8, 9, 11 and 12: a new transform item placed by `where`.
template <int Where>
ZTresult AddTransform(void* self, void* channels, int32_t type, const double* vector, void** item,
                      int32_t* channel) noexcept
{
    static constexpr int kSlot[] = {8, 9, 11, 12};
    ZTFAKE_ENTER(self, kSlot[Where]);
    if (type < 0 || type > 3)
        return ZTe_INVALIDARG;
    Item* locator = ItemOf(self);
    auto& list = locator->transforms();
    Item* own = Where < 2 ? OwnTransform(locator, type) : nullptr;
    Item* x = NewTransform(locator, type);
    if (!x)
        return ZTe_FAILED;
    auto at = list.end();
    if (Where == 0)
        at = std::find(list.begin(), list.end(), own);
    else if (Where == 1)
        at = std::next(std::find(list.begin(), list.end(), own));
    else if (Where == 2)
        at = list.begin();
    list.insert(at, x);
    WriteVector(x, ActionOf(channels), vector);
    if (item)
        *item = x->ref(kItem);
    if (channel)
        *channel = 2;
    return ZTe_OK;
}

const IZtLocatorTable& LocatorTable()
{
    static const IZtLocatorTable table = [] {
        IZtLocatorTable t{};
        ZTFAKE_COMMON(t);
        ZTFAKE_STUB(t, EvalTest);
        ZTFAKE_STUB(t, WorldTransform);
        t.GetTransformItem = [](void* self, int32_t type, void** out) noexcept {
            ZTFAKE_ENTER(self, 5);
            if (type < 0 || type > 3)
                return ZTe_INVALIDARG;
            auto& own = ItemOf(self)->ownTransforms();
            auto it = own.find(type);
            return GiveItem(it == own.end() ? nullptr : it->second, out, ZTe_NOTFOUND);
        };
        t.AddTransformItem = [](void* self, int32_t type, void** out, int32_t* channel) noexcept {
            ZTFAKE_ENTER(self, 6);
            if (type < 0 || type > 3)
                return ZTe_INVALIDARG;
            Item* x = OwnTransform(ItemOf(self), type);
            if (channel)
                *channel = 2;
            return GiveItem(x, out, ZTe_FAILED);
        };
        t.SetTransformVector = [](void* self, void* channels, int32_t type, const double* vector) noexcept {
            ZTFAKE_ENTER(self, 7);
            if (type < 0 || type > 3)
                return ZTe_INVALIDARG;
            Item* x = OwnTransform(ItemOf(self), type);
            if (!x)
                return ZTe_FAILED;
            WriteVector(x, ActionOf(channels), vector);
            return ZTe_OK;
        };
        t.AddPreTransformItem = &AddTransform<0>;
        t.AddPostTransformItem = &AddTransform<1>;
        t.Reserved = [](void* self) noexcept {
            ZTFAKE_ENTER(self, 10);
            return ZTe_OK;
        };
        t.PrependTransformItem = &AddTransform<2>;
        t.AppendTransformItem = &AddTransform<3>;
        return t;
    }();
    return table;
}

// The texture-layer interface of "imageMap" items: links in "shadeLoc" to a
// texture locator and a clip, and the "effect" channel.
Item* FirstLinked(Item* layer, const char* type)
{
    Scene* s = layer->scene();
    ItemGraph* g = s ? s->graph("shadeLoc") : nullptr;
    if (!g)
        return nullptr;
    const int32_t code = s->types().code(type);
    for (Item* to : g->forward(layer))
        if (s->types().isA(to->type().code, code))
            return to;
    return nullptr;
}

void Unlink(Item* layer, Item* to)
{
    if (ItemGraph* g = layer->scene() ? layer->scene()->graph("shadeLoc") : nullptr) {
        auto& l = g->links();
        auto it = std::find(l.begin(), l.end(), std::make_pair(layer, to));
        if (it != l.end())
            l.erase(it);
    }
}

void Link(Item* layer, Item* to)
{
    if (ItemGraph* g = layer->scene() ? layer->scene()->graph("shadeLoc") : nullptr)
        g->links().emplace_back(layer, to);
}

const IZtTextureLayerTable& TextureLayerTable()
{
    static const IZtTextureLayerTable table = [] {
        IZtTextureLayerTable t{};
        ZTFAKE_COMMON(t);
        ZTFAKE_STUB(t, Slot3);
        t.SetLocator = [](void* self, void* locator) noexcept {
            ZTFAKE_ENTER(self, 4);
            Item* layer = ItemOf(self);
            if (locator)
                Link(layer, ItemOf(locator));
            else if (Item* old = FirstLinked(layer, "txtrLocator"))
                Unlink(layer, old);
            return ZTe_OK;
        };
        ZTFAKE_STUB(t, Slot5);
        t.SetClip = [](void* self, void* clip) noexcept {
            ZTFAKE_ENTER(self, 6);
            Item* layer = ItemOf(self);
            Item* now = clip ? ItemOf(clip) : nullptr;
            Item* old = FirstLinked(layer, "videoStill");
            if (old == now)
                return ZTe_OK;
            if (old)
                Unlink(layer, old);
            if (now)
                Link(layer, now);
            return ZTe_OK;
        };
        ZTFAKE_STUB(t, Slot7);
        ZTFAKE_STUB(t, Slot8);
        ZTFAKE_STUB(t, Slot9);
        ZTFAKE_STUB(t, Slot10);
        ZTFAKE_STUB(t, Slot11);
        t.SetEffect = [](void* self, const char* effect) noexcept {
            ZTFAKE_ENTER(self, 12);
            Item* layer = ItemOf(self);
            if (Value* v = layer->writable("setup", layer->channel("effect"))) {
                v->s = effect ? effect : "";
                v->set = true;
            }
            return ZTe_OK;
        };
        return t;
    }();
    return table;
}

} // namespace

Item::Item(Scene* scene, const TypeDef& type, int serial)
    : Object("item")
    , m_scene(scene)
    , m_type(&type)
    , m_ident(type.name + "#" + std::to_string(serial))
    , m_serial(serial)
{
    static const IZtStringTagTable tags = TagTable<Item, &TagsOf<Item>>();
    add(kItem, &ItemTable());
    add(kStringTag, &tags);
    if (scene && scene->types().isA(type.code, scene->types().code("locator")))
        add(kLocator, &LocatorTable());
    if (scene && scene->types().isA(type.code, scene->types().code("imageMap")))
        add(kTextureLayer, &TextureLayerTable());
    for (size_t c = 0; c < type.channels.size(); ++c) {
        if (type.channels[c].kind == ChannelKind::Mesh)
            m_objects[static_cast<int>(c)] = new Mesh(std::make_shared<MeshData>(), true);
        else if (type.channels[c].kind == ChannelKind::TriangleGroup)
            m_objects[static_cast<int>(c)] = new TriangleGroup;
    }
}

Item::~Item()
{
    for (auto& o : m_objects)
        o.second->release();
}

std::string Item::label() const
{
    return m_name.empty() ? m_ident : m_name;
}

void Item::setParent(Item* parent)
{
    if (m_parent) {
        auto& c = m_parent->m_children;
        c.erase(std::remove(c.begin(), c.end(), this), c.end());
    }
    m_parent = parent;
    if (parent)
        parent->m_children.push_back(this);
}

int Item::channel(const std::string& name) const
{
    for (size_t c = 0; c < m_type->channels.size(); ++c)
        if (m_type->channels[c].name == name)
            return static_cast<int>(c);
    return -1;
}

const Value& Item::value(const std::string& action, int channel) const
{
    static const Value none;
    auto it = m_values.find(action);
    if (it == m_values.end() || channel < 0 || static_cast<size_t>(channel) >= it->second.size())
        return none;
    return it->second[static_cast<size_t>(channel)];
}

const Value& Item::read(const std::string& action, int channel) const
{
    const Value& own = value(action, channel);
    return own.set || action != "edit" ? own : value("setup", channel);
}

Value* Item::writable(const std::string& action, int channel)
{
    if (channel < 0 || static_cast<size_t>(channel) >= m_type->channels.size())
        return nullptr;
    auto& values = m_values[action];
    values.resize(m_type->channels.size());
    Value* v = &values[static_cast<size_t>(channel)];
    v->set = true;
    return v;
}

Object* Item::channelObject(int channel)
{
    auto it = m_objects.find(channel);
    return it == m_objects.end() ? nullptr : it->second;
}

MeshData* Item::mesh()
{
    for (auto& o : m_objects)
        if (auto* m = dynamic_cast<Mesh*>(o.second))
            return &m->data();
    return nullptr;
}

// ---------------------------------------------------------------------------
// Item graphs

struct GraphSlots
{
    static ItemGraph* G(void* self) { return Object::as<ItemGraph>(self); }
    static std::vector<Item*> Roots(ItemGraph* g)
    {
        std::vector<Item*> roots;
        if (!g->m_scene)
            return roots;
        for (Item* i : g->m_scene->items())
            if (g->reverse(i).empty() && !g->forward(i).empty())
                roots.push_back(i);
        return roots;
    }
};

ItemGraph::ItemGraph(Scene* scene, std::string name)
    : Object("scene.itemgraph")
    , m_scene(scene)
    , m_name(std::move(name))
{
    static const IZtItemGraphTable links = [] {
        IZtItemGraphTable t{};
        ZTFAKE_COMMON(t);
        t.AddLink = [](void* self, void* from, void* to) noexcept {
            ZTFAKE_ENTER(self, 3);
            Item* a = ItemOf(from);
            Item* b = ItemOf(to);
            if (!a || !b)
                return ZTe_INVALIDARG;
            GraphSlots::G(self)->m_links.emplace_back(a, b);
            return ZTe_OK;
        };
        ZTFAKE_STUB(t, SetLink);
        t.DeleteLink = [](void* self, void* from, void* to) noexcept {
            ZTFAKE_ENTER(self, 5);
            auto& l = GraphSlots::G(self)->m_links;
            auto it = std::find(l.begin(), l.end(), std::make_pair(ItemOf(from), ItemOf(to)));
            if (it == l.end())
                return ZTe_NOTFOUND;
            l.erase(it);
            return ZTe_OK;
        };
        t.FwdCount = [](void* self, void* item, int32_t* count) noexcept {
            ZTFAKE_ENTER(self, 6);
            *count = static_cast<int32_t>(GraphSlots::G(self)->forward(ItemOf(item)).size());
            return ZTe_OK;
        };
        t.FwdByIndex = [](void* self, void* item, int32_t index, void** out) noexcept {
            ZTFAKE_ENTER(self, 7);
            const auto f = GraphSlots::G(self)->forward(ItemOf(item));
            Item* to =
                index >= 0 && static_cast<size_t>(index) < f.size() ? f[static_cast<size_t>(index)] : nullptr;
            return GiveItem(to, out, ZTe_NOTFOUND);
        };
        t.RevCount = [](void* self, void* item, int32_t* count) noexcept {
            ZTFAKE_ENTER(self, 8);
            *count = static_cast<int32_t>(GraphSlots::G(self)->reverse(ItemOf(item)).size());
            return ZTe_OK;
        };
        t.RevByIndex = [](void* self, void* item, int32_t index, void** out) noexcept {
            ZTFAKE_ENTER(self, 9);
            const auto r = GraphSlots::G(self)->reverse(ItemOf(item));
            Item* from =
                index >= 0 && static_cast<size_t>(index) < r.size() ? r[static_cast<size_t>(index)] : nullptr;
            return GiveItem(from, out, ZTe_NOTFOUND);
        };
        return t;
    }();
    static const IZtSceneGraphTable graph = [] {
        IZtSceneGraphTable t{};
        ZTFAKE_COMMON(t);
        t.Name = [](void* self, const char** out) noexcept {
            ZTFAKE_ENTER(self, 3);
            *out = GraphSlots::G(self)->m_name.c_str();
            return ZTe_OK;
        };
        t.Context = [](void* self, void** out) noexcept {
            ZTFAKE_ENTER(self, 4);
            Scene* s = GraphSlots::G(self)->m_scene;
            *out = s ? s->ref(kScene) : nullptr;
            return s ? ZTe_OK : ZTe_FAILED;
        };
        t.RootCount = [](void* self, int32_t* count) noexcept {
            ZTFAKE_ENTER(self, 5);
            *count = static_cast<int32_t>(GraphSlots::Roots(GraphSlots::G(self)).size());
            return ZTe_OK;
        };
        t.RootByIndex = [](void* self, int32_t index, void** out) noexcept {
            ZTFAKE_ENTER(self, 6);
            const auto r = GraphSlots::Roots(GraphSlots::G(self));
            Item* i =
                index >= 0 && static_cast<size_t>(index) < r.size() ? r[static_cast<size_t>(index)] : nullptr;
            return GiveItem(i, out, ZTe_OUTOFBOUNDS);
        };
        t.RootFirst = [](void* self, void** out) noexcept {
            ZTFAKE_ENTER(self, 7);
            ItemGraph* g = GraphSlots::G(self);
            const auto r = GraphSlots::Roots(g);
            g->m_rootCursor = 1;
            return GiveItem(r.empty() ? nullptr : r[0], out, ZTe_NOTFOUND);
        };
        t.RootNext = [](void* self, void** out) noexcept {
            ZTFAKE_ENTER(self, 8);
            ItemGraph* g = GraphSlots::G(self);
            const auto r = GraphSlots::Roots(g);
            Item* i = g->m_rootCursor < r.size() ? r[g->m_rootCursor++] : nullptr;
            return GiveItem(i, out, ZTe_NOTFOUND);
        };
        ZTFAKE_STUB(t, RootSetPos);
        ZTFAKE_STUB(t, RootRemove);
        return t;
    }();
    add(kItemGraph, &links);
    add(kSceneGraph, &graph);
}

std::vector<Item*> ItemGraph::forward(Item* from) const
{
    std::vector<Item*> out;
    for (const auto& l : m_links)
        if (l.first == from)
            out.push_back(l.second);
    return out;
}

std::vector<Item*> ItemGraph::reverse(Item* to) const
{
    std::vector<Item*> out;
    for (const auto& l : m_links)
        if (l.second == to)
            out.push_back(l.first);
    return out;
}

// ---------------------------------------------------------------------------
// Channel objects

struct ChannelSlots
{
    static Channels* C(void* self) { return Object::as<Channels>(self); }
    // The item and its channel definition, when the channel's kind is one
    // of those wanted (a second kind: either); a failure code when they do
    // not fit.
    static ZTresult Check(void* self, void* item, int32_t channel, ChannelKind want, Item** out,
                          ChannelKind orWant)
    {
        Item* i = ItemOf(item);
        if (!i || !C(self)->m_scene)
            return ZTe_INVALIDARG;
        const auto& defs = i->type().channels;
        if (channel < 0 || static_cast<size_t>(channel) >= defs.size())
            return ZTe_OUTOFBOUNDS;
        const ChannelKind kind = defs[static_cast<size_t>(channel)].kind;
        if (kind != want && kind != orWant)
            return ZTe_NOACCESS;
        *out = i;
        return ZTe_OK;
    }
    static ZTresult Check(void* self, void* item, int32_t channel, ChannelKind want, Item** out)
    {
        return Check(self, item, channel, want, out, want);
    }
    // The action values are read from: an evaluation reads "setup".
    static std::string ReadAction(void* self)
    {
        Channels* c = C(self);
        return c->m_action.empty() ? "setup" : c->m_action;
    }
    static ZTresult ValueObj(void* self, void* item, int32_t channel, void** out) noexcept
    {
        ZTFAKE_ENTER(self, 3);
        Item* i = ItemOf(item);
        if (!i)
            return ZTe_INVALIDARG;
        if (channel < 0 || static_cast<size_t>(channel) >= i->type().channels.size())
            return ZTe_OUTOFBOUNDS;
        Object* o = i->channelObject(channel);
        if (!o)
            return ZTe_NOTIMPL;
        o->addRef();
        *out = o->first();
        return ZTe_OK;
    }
    // Numeric channels have envelopes; strings and objects have none.
    static ZTresult Envelope(void* self, void* item, int32_t channel, void** out) noexcept
    {
        ZTFAKE_ENTER(self, 7);
        Item* i = nullptr;
        const ZTresult code = Check(self, item, channel, ChannelKind::Integer, &i, ChannelKind::Float);
        if (ZT_SUCCEEDED(code))
            *out = (new ztfake::Envelope(i, ReadAction(self), channel))->first();
        return code;
    }
};

struct EnvelopeSlots
{
    static ztfake::Envelope* E(void* self) { return Object::as<ztfake::Envelope>(self); }
    static bool IsInt(void* self)
    {
        const ztfake::Envelope* e = E(self);
        return e->m_item->type().channels[static_cast<size_t>(e->m_channel)].kind == ChannelKind::Integer;
    }
    static const Value& Read(void* self)
    {
        return E(self)->m_item->read(E(self)->m_action, E(self)->m_channel);
    }
};

Envelope::Envelope(Item* item, std::string action, int channel)
    : Object("env.access")
    , m_item(item)
    , m_action(std::move(action))
    , m_channel(channel)
{
    static const IZtEnvelopeAccessTable table = [] {
        IZtEnvelopeAccessTable t{};
        ZTFAKE_COMMON(t);
        t.IsInt = [](void* self) noexcept -> int32_t {
            ZTFAKE_COUNT(self, 3);
            return EnvelopeSlots::IsInt(self) ? 1 : 0;
        };
        ZTFAKE_STUB(t, Keys);
        t.Value = [](void* self, double, double* value) noexcept {
            ZTFAKE_ENTER(self, 5);
            if (EnvelopeSlots::IsInt(self))
                return ZTe_NOTAVAILABLE;
            *value = EnvelopeSlots::Read(self).d;
            return ZTe_OK;
        };
        t.IntValue = [](void* self, double, int32_t* value) noexcept {
            ZTFAKE_ENTER(self, 6);
            if (!EnvelopeSlots::IsInt(self))
                return ZTe_NOTAVAILABLE;
            *value = EnvelopeSlots::Read(self).i;
            return ZTe_OK;
        };
        t.Behavior = [](void* self, int32_t) noexcept -> int32_t {
            ZTFAKE_COUNT(self, 7);
            return 0;
        };
        ZTFAKE_STUB(t, SetBehavior);
        ZTFAKE_STUB(t, Clear);
        return t;
    }();
    add(Guid(ZT_GUID_ENVELOPEACCESS), &table);
    m_item->addRef();
}

Envelope::~Envelope()
{
    m_item->release();
}

Channels::Channels(Scene* scene, std::string action, double time, bool evaluated)
    : Object(evaluated ? "cineeval" : "action.t")
    , m_scene(scene)
    , m_action(std::move(action))
    , m_time(time)
{
    static const IZtChannelReadTable read = [] {
        IZtChannelReadTable t{};
        ZTFAKE_COMMON(t);
        t.ValueObj = &ChannelSlots::ValueObj;
        t.Integer = [](void* self, void* item, int32_t channel, int32_t* out) noexcept {
            ZTFAKE_ENTER(self, 4);
            Item* i = nullptr;
            const ZTresult code = ChannelSlots::Check(self, item, channel, ChannelKind::Integer, &i);
            if (ZT_SUCCEEDED(code))
                *out = i->read(ChannelSlots::ReadAction(self), channel).i;
            return code;
        };
        t.Double = [](void* self, void* item, int32_t channel, double* out) noexcept {
            ZTFAKE_ENTER(self, 5);
            Item* i = nullptr;
            const ZTresult code = ChannelSlots::Check(self, item, channel, ChannelKind::Float, &i);
            if (ZT_SUCCEEDED(code))
                *out = i->read(ChannelSlots::ReadAction(self), channel).d;
            return code;
        };
        t.String = [](void* self, void* item, int32_t channel, const char** out) noexcept {
            ZTFAKE_ENTER(self, 6);
            Item* i = nullptr;
            const ZTresult code = ChannelSlots::Check(self, item, channel, ChannelKind::String, &i);
            if (ZT_SUCCEEDED(code))
                *out = i->read(ChannelSlots::ReadAction(self), channel).s.c_str();
            return code;
        };
        t.Envelope = &ChannelSlots::Envelope;
        t.Time = [](void* self) noexcept -> double {
            ZTFAKE_COUNT(self, 8);
            return ChannelSlots::C(self)->m_time;
        };
        return t;
    }();
    static const IZtChannelWriteTable write = [] {
        IZtChannelWriteTable t{};
        ZTFAKE_COMMON(t);
        t.ValueObj = &ChannelSlots::ValueObj;
        t.Integer = [](void* self, void* item, int32_t channel, int32_t value) noexcept {
            ZTFAKE_ENTER(self, 4);
            Item* i = nullptr;
            const ZTresult code = ChannelSlots::Check(self, item, channel, ChannelKind::Integer, &i);
            if (ZT_SUCCEEDED(code)) {
                Value* v = i->writable(ChannelSlots::C(self)->m_action, channel);
                v->i = value;
                v->set = true;
            }
            return code;
        };
        t.Double = [](void* self, void* item, int32_t channel, double value) noexcept {
            ZTFAKE_ENTER(self, 5);
            Item* i = nullptr;
            const ZTresult code = ChannelSlots::Check(self, item, channel, ChannelKind::Float, &i);
            if (ZT_SUCCEEDED(code)) {
                Value* v = i->writable(ChannelSlots::C(self)->m_action, channel);
                v->d = value;
                v->set = true;
            }
            return code;
        };
        t.String = [](void* self, void* item, int32_t channel, const char* value) noexcept {
            ZTFAKE_ENTER(self, 6);
            Item* i = nullptr;
            const ZTresult code = ChannelSlots::Check(self, item, channel, ChannelKind::String, &i);
            if (ZT_SUCCEEDED(code)) {
                Value* v = i->writable(ChannelSlots::C(self)->m_action, channel);
                v->s = value ? value : "";
                v->set = true;
            }
            return code;
        };
        t.Envelope = &ChannelSlots::Envelope;
        return t;
    }();
    add(kChannelRead, &read);
    if (!evaluated)
        add(kChannelWrite, &write);
    if (m_scene)
        m_scene->addRef();
}

Channels::~Channels()
{
    if (m_scene)
        m_scene->release();
}

// ---------------------------------------------------------------------------
// Triangle groups and surfaces

struct SurfaceSlots
{
    static TriangleSurface* S(void* self) { return Object::as<TriangleSurface>(self); }
};

TriangleSurface::TriangleSurface()
    : Object("trisurf")
{
    static const IZtTriangleSurfaceTable table = [] {
        IZtTriangleSurfaceTable t{};
        ZTFAKE_COMMON(t);
        t.SetSize = [](void* self, int32_t points, int32_t triangles) noexcept {
            ZTFAKE_ENTER(self, 3);
            if (points < 0 || triangles < 0)
                return ZTe_INVALIDARG;
            TriangleSurface* s = SurfaceSlots::S(self);
            if (static_cast<size_t>(triangles) * 3 != s->m_triangles.size())
                s->m_triangles.assign(static_cast<size_t>(triangles) * 3, 0);
            if (points != s->m_points)
                for (auto& v : s->m_vectors)
                    v.data.assign(static_cast<size_t>(points) * static_cast<size_t>(v.dimension), 0.0f);
            s->m_points = points;
            return ZTe_OK;
        };
        t.AddVector = [](void* self, uint32_t type, const char* name, int32_t* index) noexcept {
            ZTFAKE_ENTER(self, 4);
            TriangleSurface* s = SurfaceSlots::S(self);
            const int dim = std::max(1, MeshData::Dimension(type));
            s->m_vectors.push_back({type, name ? name : "", dim,
                                    std::vector<float>(static_cast<size_t>(s->m_points * dim), 0.0f)});
            if (index)
                *index = static_cast<int32_t>(s->m_vectors.size() - 1);
            return ZTe_OK;
        };
        t.VectorAccess = [](void* self, int32_t vector, int32_t point) noexcept -> float* {
            ZTFAKE_COUNT(self, 5);
            TriangleSurface* s = SurfaceSlots::S(self);
            if (vector < 0 || static_cast<size_t>(vector) >= s->m_vectors.size() || point < 0
                || point >= s->m_points)
                return nullptr;
            auto& v = s->m_vectors[static_cast<size_t>(vector)];
            return v.data.data() + static_cast<size_t>(point * v.dimension);
        };
        t.TriangleAccess = [](void* self, int32_t triangle) noexcept -> int32_t* {
            ZTFAKE_COUNT(self, 6);
            TriangleSurface* s = SurfaceSlots::S(self);
            if (triangle < 0 || static_cast<size_t>(triangle) * 3 >= s->m_triangles.size())
                return nullptr;
            return s->m_triangles.data() + static_cast<size_t>(triangle) * 3;
        };
        ZTFAKE_STUB(t, ComputeNormals);
        t.GetSize = [](void* self, int32_t* points, int32_t* triangles) noexcept {
            ZTFAKE_ENTER(self, 8);
            TriangleSurface* s = SurfaceSlots::S(self);
            if (points)
                *points = s->m_points;
            if (triangles)
                *triangles = static_cast<int32_t>(s->m_triangles.size() / 3);
            return ZTe_OK;
        };
        t.TriangleData = [](void* self) noexcept -> const int32_t* {
            ZTFAKE_COUNT(self, 9);
            TriangleSurface* s = SurfaceSlots::S(self);
            return s->m_triangles.empty() ? nullptr : s->m_triangles.data();
        };
        t.VectorInfo = [](void* self, int32_t vector, uint32_t* type, const char** name,
                          int32_t* dim) noexcept {
            ZTFAKE_ENTER(self, 10);
            TriangleSurface* s = SurfaceSlots::S(self);
            if (vector < 0 || static_cast<size_t>(vector) >= s->m_vectors.size())
                return ZTe_OUTOFBOUNDS;
            const auto& v = s->m_vectors[static_cast<size_t>(vector)];
            if (type)
                *type = v.type;
            if (name)
                *name = v.name.c_str();
            if (dim)
                *dim = v.dimension;
            return ZTe_OK;
        };
        t.VectorData = [](void* self, int32_t vector) noexcept -> const float* {
            ZTFAKE_COUNT(self, 11);
            TriangleSurface* s = SurfaceSlots::S(self);
            if (vector < 0 || static_cast<size_t>(vector) >= s->m_vectors.size())
                return nullptr;
            return s->m_vectors[static_cast<size_t>(vector)].data.data();
        };
        return t;
    }();
    static const IZtStringTagTable tags = TagTable<TriangleSurface, &TagsOf<TriangleSurface>>();
    add(kTriangleSurface, &table);
    add(kStringTag, &tags);
}

TriangleGroup::TriangleGroup()
    : Object("trigroup")
{
    static const IZtTriangleGroupTable table = [] {
        IZtTriangleGroupTable t{};
        ZTFAKE_COMMON(t);
        t.AddSurface = [](void* self, void** out) noexcept {
            ZTFAKE_ENTER(self, 3);
            auto* s = new TriangleSurface;
            Object::as<TriangleGroup>(self)->m_surfaces.push_back(s);
            *out = s->ref(kTriangleSurface);
            return ZTe_OK;
        };
        t.SurfaceByIndex = [](void* self, uint32_t index, void** out) noexcept {
            ZTFAKE_ENTER(self, 4);
            const auto& list = Object::as<TriangleGroup>(self)->m_surfaces;
            if (static_cast<size_t>(index) >= list.size()) {
                *out = nullptr;
                return ZTe_OUTOFBOUNDS;
            }
            *out = list[static_cast<size_t>(index)]->ref(kTriangleSurface);
            return ZTe_OK;
        };
        return t;
    }();
    add(kTriangleGroup, &table);
}

TriangleGroup::~TriangleGroup()
{
    for (TriangleSurface* s : m_surfaces)
        s->release();
}

// ---------------------------------------------------------------------------
// The scene

struct SceneSlots
{
    static Scene* S(void* self) { return Object::as<Scene>(self); }
    static bool Matches(Scene* s, Item* i, int32_t type)
    {
        return type == 0 || s->m_types.isA(i->type().code, type);
    }
    static bool MatchesAny(Scene* s, Item* i, const int32_t* types)
    {
        for (; types && *types; ++types)
            if (s->m_types.isA(i->type().code, *types))
                return true;
        return false;
    }
    static ZTresult False(void* self, const char** out, int slot)
    {
        ZTFAKE_ENTER(self, slot);
        *out = nullptr;
        return ZTe_FALSE;
    }
};

Scene::Scene(TypeTable& types)
    : Object("scene")
    , m_types(types)
{
    static const IZtSceneTable table = [] {
        IZtSceneTable t{};
        ZTFAKE_COMMON(t);
        t.ItemRootType = [](void* self) noexcept -> int32_t {
            ZTFAKE_COUNT(self, 3);
            return SceneSlots::S(self)->m_types.code("locator");
        };
        t.Filename = [](void* self, const char** out) noexcept {
            Scene* s = SceneSlots::S(self);
            if (s->m_filename.empty())
                return SceneSlots::False(self, out, 4);
            ZTFAKE_ENTER(self, 4);
            *out = s->m_filename.c_str();
            return ZTe_OK;
        };
        // The file's name without its folders (flag 2: without its extension).
        t.FriendlyFilename = [](void* self, int32_t flags, const char** out) noexcept {
            Scene* s = SceneSlots::S(self);
            if (s->m_filename.empty())
                return SceneSlots::False(self, out, 5);
            ZTFAKE_ENTER(self, 5);
            std::string name = s->m_filename.substr(s->m_filename.rfind('/') + 1);
            const size_t dot = name.rfind('.');
            if ((flags & 2) && dot != std::string::npos && dot > 0)
                name.resize(dot);
            s->m_friendly = name;
            *out = s->m_friendly.c_str();
            return ZTe_OK;
        };
        t.FileFormat = [](void* self, const char** out) noexcept { return SceneSlots::False(self, out, 6); };
        t.Changed = [](void* self, int32_t) noexcept {
            ZTFAKE_ENTER(self, 7);
            return ZTe_OK;
        };
        t.HasChanged = [](void* self, int32_t* changed) noexcept {
            ZTFAKE_ENTER(self, 8);
            if (changed)
                *changed = 0;
            return ZTe_FALSE;
        };
        ZTFAKE_STUB(t, SubSceneParent);
        ZTFAKE_STUB(t, SubSceneCount);
        ZTFAKE_STUB(t, SubSceneByIndex);
        t.LoadFlags = [](void* self) noexcept -> int32_t {
            ZTFAKE_COUNT(self, 12);
            return 0;
        };
        t.GetChannels = [](void* self, const char* action, double time, void** out) noexcept {
            ZTFAKE_ENTER(self, 13);
            Channels* c = nullptr;
            if (!action)
                c = new Channels(SceneSlots::S(self), "", time, true);
            else if (!strcmp(action, "setup") || !strcmp(action, "edit") || !strcmp(action, "anim"))
                c = new Channels(SceneSlots::S(self), action, time, false);
            if (!c) {
                *out = nullptr;
                return ZTe_NOTFOUND;
            }
            *out = c->first();
            return ZTe_OK;
        };
        t.ItemCount = [](void* self, int32_t type, int32_t* count) noexcept {
            ZTFAKE_ENTER(self, 14);
            Scene* s = SceneSlots::S(self);
            *count = static_cast<int32_t>(std::count_if(s->m_items.begin(), s->m_items.end(), [&](Item* i) {
                return SceneSlots::Matches(s, i, type);
            }));
            return ZTe_OK;
        };
        t.ItemByIndex = [](void* self, int32_t type, int32_t index, void** out) noexcept {
            ZTFAKE_ENTER(self, 15);
            Scene* s = SceneSlots::S(self);
            for (Item* i : s->m_items)
                if (SceneSlots::Matches(s, i, type) && index-- == 0)
                    return GiveItem(i, out, ZTe_OUTOFBOUNDS);
            return GiveItem(nullptr, out, ZTe_OUTOFBOUNDS);
        };
        t.ItemLookup = [](void* self, const char* text, void** out) noexcept {
            ZTFAKE_ENTER(self, 16);
            return GiveItem(text ? SceneSlots::S(self)->find(text) : nullptr, out, ZTe_NOTFOUND);
        };
        t.ItemCountByTypes = [](void* self, const int32_t* types, int32_t* count) noexcept {
            ZTFAKE_ENTER(self, 17);
            Scene* s = SceneSlots::S(self);
            *count = static_cast<int32_t>(std::count_if(s->m_items.begin(), s->m_items.end(), [&](Item* i) {
                return SceneSlots::MatchesAny(s, i, types);
            }));
            return ZTe_OK;
        };
        t.ItemByIndexByTypes = [](void* self, const int32_t* types, int32_t index, void** out) noexcept {
            ZTFAKE_ENTER(self, 18);
            Scene* s = SceneSlots::S(self);
            for (Item* i : s->m_items)
                if (SceneSlots::MatchesAny(s, i, types) && index-- == 0)
                    return GiveItem(i, out, ZTe_NOTFOUND);
            return GiveItem(nullptr, out, ZTe_NOTFOUND);
        };
        t.AnyItem = [](void* self, int32_t type, void** out) noexcept {
            ZTFAKE_ENTER(self, 19);
            Scene* s = SceneSlots::S(self);
            for (Item* i : s->m_items)
                if (SceneSlots::Matches(s, i, type))
                    return GiveItem(i, out, ZTe_NOTFOUND);
            return GiveItem(nullptr, out, ZTe_NOTFOUND);
        };
        t.ItemLocalize = [](void* self, void* item, void** out) noexcept {
            ZTFAKE_ENTER(self, 20);
            Item* i = ItemOf(item);
            return GiveItem(i && i->scene() == SceneSlots::S(self) ? i : nullptr, out, ZTe_NOTFOUND);
        };
        t.ItemAdd = [](void* self, int32_t type, void** out) noexcept {
            ZTFAKE_ENTER(self, 21);
            return GiveItem(SceneSlots::S(self)->add(type), out, ZTe_FAILED);
        };
        ZTFAKE_STUB(t, ItemDuplicate);
        ZTFAKE_STUB(t, ItemAddReference);
        t.GraphLookup = [](void* self, const char* name, void** out) noexcept {
            ZTFAKE_ENTER(self, 24);
            ItemGraph* g = name ? SceneSlots::S(self)->graph(name) : nullptr;
            *out = g ? g->ref(kItemGraph) : nullptr;
            return g ? ZTe_OK : ZTe_OUTOFBOUNDS;
        };
        t.GraphCount = [](void* self, int32_t* count) noexcept {
            ZTFAKE_ENTER(self, 25);
            *count = static_cast<int32_t>(SceneSlots::S(self)->m_graphs.size());
            return ZTe_OK;
        };
        t.GraphByIndex = [](void* self, int32_t index, void** out) noexcept {
            ZTFAKE_ENTER(self, 26);
            const auto& g = SceneSlots::S(self)->m_graphs;
            if (index < 0 || static_cast<size_t>(index) >= g.size()) {
                *out = nullptr;
                return ZTe_OUTOFBOUNDS;
            }
            *out = g[static_cast<size_t>(index)]->ref(kItemGraph);
            return ZTe_OK;
        };
        t.ItemRemove = [](void* self, void* item) noexcept {
            ZTFAKE_ENTER(self, 27);
            Item* i = ItemOf(item);
            if (!i || i->scene() != SceneSlots::S(self))
                return ZTe_INVALIDARG;
            SceneSlots::S(self)->remove(i);
            return ZTe_OK;
        };
        t.Import = [](void* self, const char*, uint32_t) noexcept {
            ZTFAKE_ENTER(self, 28);
            return ZTe_FAILED;
        };
        t.EvalModInvalidate = [](void* self, const char*) noexcept {
            ZTFAKE_ENTER(self, 29);
            return ZTe_OK;
        };
        t.EvalModReset = [](void* self, const char*) noexcept {
            ZTFAKE_ENTER(self, 30);
            return ZTe_OK;
        };
        return t;
    }();
    static const IZtScene1Table older = [] {
        IZtScene1Table t{};
        ZTFAKE_COMMON(t);
        ZTFAKE_STUB(t, ItemLookup);
        ZTFAKE_STUB(t, ItemCount);
        ZTFAKE_STUB(t, ItemByIndex);
        ZTFAKE_STUB(t, ItemLookup2);
        ZTFAKE_STUB(t, ItemCreate);
        ZTFAKE_STUB(t, ClientObject);
        ZTFAKE_STUB(t, SetClientObject);
        ZTFAKE_STUB(t, GetTag);
        ZTFAKE_STUB(t, SetTag);
        ZTFAKE_STUB(t, SetupAction);
        ZTFAKE_STUB(t, EditAction);
        ZTFAKE_STUB(t, SceneAction);
        ZTFAKE_STUB(t, AttachSetupListener);
        // An existing file becomes a new "videoStill" clip item naming it.
        t.LoadImage = [](void* self, const char* path, int32_t* flags, void*, void** clip) noexcept {
            ZTFAKE_ENTER(self, 16);
            *clip = nullptr;
            FILE* f = path ? fopen(path, "rb") : nullptr;
            if (!f)
                return ZTe_NOTFOUND;
            fclose(f);
            Item* still = SceneSlots::S(self)->add("videoStill");
            if (Value* v = still->writable("setup", still->channel("filename"))) {
                v->s = path;
                v->set = true;
            }
            if (flags)
                *flags = 0;
            return GiveItem(still, clip, ZTe_FAILED);
        };
        return t;
    }();
    static const IZtStringTagTable tags = TagTable<Scene, &TagsOf<Scene>>();
    add(kScene, &table);
    add(kStringTag, &tags);
    add(kScene1, &older);
    addGraph("shadeLoc");
    addGraph("xfrmCore");
}

Scene::~Scene()
{
    for (ItemGraph* g : m_graphs) {
        g->detach();
        g->release();
    }
    for (Item* i : m_items) {
        i->detach();
        i->release();
    }
}

Item* Scene::add(const std::string& type)
{
    const TypeDef* d = m_types.byName(type);
    return d ? add(d->code) : nullptr;
}

Item* Scene::add(int32_t type)
{
    const TypeDef* d = m_types.byCode(type);
    if (!d)
        return nullptr;
    auto* item = new Item(this, *d, ++m_serial);
    m_items.push_back(item);
    return item;
}

void Scene::remove(Item* item)
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it == m_items.end())
        return;
    m_items.erase(it);
    for (Item* child : std::vector<Item*>(item->children()))
        child->setParent(nullptr);
    item->setParent(nullptr);
    for (ItemGraph* g : m_graphs) {
        auto& l = g->links();
        l.erase(
            std::remove_if(l.begin(), l.end(), [&](auto& p) { return p.first == item || p.second == item; }),
            l.end());
    }
    item->detach();
    item->release();
}

Item* Scene::find(const std::string& label) const
{
    for (Item* i : m_items)
        if (i->label() == label || i->ident() == label)
            return i;
    return nullptr;
}

ItemGraph* Scene::graph(const std::string& name) const
{
    for (ItemGraph* g : m_graphs)
        if (g->name() == name)
            return g;
    return nullptr;
}

ItemGraph& Scene::addGraph(const std::string& name)
{
    if (ItemGraph* g = graph(name))
        return *g;
    m_graphs.push_back(new ItemGraph(this, name));
    return *m_graphs.back();
}

// ---------------------------------------------------------------------------
// The dump

std::string Scene::dump() const
{
    std::vector<std::string> lines;
    for (const auto& t : m_tags)
        lines.push_back("scene tag " + CodeText(t.first) + "=" + t.second);
    for (Item* i : m_items) {
        const std::string at = "item " + i->label() + " ";
        lines.push_back(at + "type=" + i->type().name
                        + " parent=" + (i->parent() ? i->parent()->label() : "-"));
        for (const char* action : {"setup", "edit", "anim"})
            for (size_t c = 0; c < i->type().channels.size(); ++c) {
                const Value& v = i->value(action, static_cast<int>(c));
                if (!v.set)
                    continue;
                const ChannelDef& d = i->type().channels[c];
                std::string text = d.kind == ChannelKind::Integer ? std::to_string(v.i)
                    : d.kind == ChannelKind::Float                ? Number(v.d)
                                                                  : "\"" + v.s + "\"";
                lines.push_back(at + action + " " + d.name + "=" + text);
            }
        for (const auto& t : const_cast<Item*>(i)->tags())
            lines.push_back(at + "tag " + CodeText(t.first) + "=" + t.second);
        for (const auto& p : const_cast<Item*>(i)->packages())
            lines.push_back(at + "package " + p);
        if (i->source())
            lines.push_back(at + "source=" + i->source()->label());
        const auto& x = const_cast<Item*>(i)->transforms();
        for (size_t k = 0; k < x.size(); ++k)
            lines.push_back(at + "xfrm " + std::to_string(k) + "=" + x[k]->label());
        if (MeshData* m = const_cast<Item*>(i)->mesh())
            m->dump("mesh " + i->label() + " ", lines);
        for (size_t c = 0; c < i->type().channels.size(); ++c) {
            auto* g = dynamic_cast<TriangleGroup*>(const_cast<Item*>(i)->channelObject(static_cast<int>(c)));
            for (size_t k = 0; g && k < g->surfaces().size(); ++k) {
                TriangleSurface* s = g->surfaces()[k];
                const std::string sp = "trisurf " + i->label() + "/" + std::to_string(k) + " ";
                lines.push_back(sp + "size " + std::to_string(s->points()) + " "
                                + std::to_string(s->triangles().size() / 3));
                for (size_t t = 0; t + 2 < s->triangles().size(); t += 3)
                    lines.push_back(sp + "tri " + std::to_string(t / 3) + " "
                                    + std::to_string(s->triangles()[t]) + " "
                                    + std::to_string(s->triangles()[t + 1]) + " "
                                    + std::to_string(s->triangles()[t + 2]));
                for (const auto& v : s->vectors()) {
                    std::string line = sp + "vector " + CodeText(v.type) + " \"" + v.name + "\"";
                    for (float f : v.data)
                        line += " " + Number(f);
                    lines.push_back(line);
                }
                for (const auto& t : s->tags())
                    lines.push_back(sp + "tag " + CodeText(t.first) + "=" + t.second);
            }
        }
    }
    for (ItemGraph* g : m_graphs)
        for (const auto& l : g->links())
            lines.push_back("link " + g->name() + " " + l.first->label() + " -> " + l.second->label());
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

} // namespace ztfake
