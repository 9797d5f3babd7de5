// scene.h -- the recording scene of the fake engine: item types with their
// channels, a scene of items (parents, tags, packages, channel values per
// action, transforms of locators), item graphs with links, channel objects
// and envelopes, triangle groups and surfaces; and a sorted text dump of all
// of it.
//
//   ztfake::Scene* scene = engine.newScene();
//   CZtUser_Scene s; s.bind(scene->first());    // IZtScene
//   ... plug-in code builds items ...
//   EXPECT_EQ(scene->dump(), "item Cube type=mesh parent=-\n...");
//   scene->release();
//
// Items and graphs belong to their scene (it holds one reference to each);
// channel objects, surfaces and meshes hold a reference to what they read.
// Everything is single-threaded, as a scene load is.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <ztfake/object.h>

namespace ztfake {

class Scene;
class MeshData;

// The kind of a channel's value; Mesh and TriangleGroup channels hold an
// object (ValueObj hands it out).
enum class ChannelKind { Integer, Float, String, Mesh, TriangleGroup };

struct ChannelDef
{
    std::string name;
    ChannelKind kind;
};

struct TypeDef
{
    int32_t code;
    std::string name;
    int32_t super; // 0 for none
    std::vector<ChannelDef> channels;
    std::map<std::string, const void*> hints; // integer channels' text hints, by name
};

// Item types: "locator" (with IZtLocator) and its kinds "mesh" (channel "mesh"
// an object: its mesh), "triSurf" ("surf": its triangle group), "camera",
// "light", "groupLocator", "textureLoc"; the transform items "scale",
// "rotation", "translation" (vector channels 2 to 4); "group", "meshInst"
// (a mesh instance: its source is the mesh), "mask", "imageMap" (with the
// texture-layer interface), "videoStill" (an image clip), "scene",
// "polyRender", "advancedMaterial" and "txtrLocator".
class TypeTable
{
public:
    TypeTable();
    // A new type whose channels follow its super type's.
    const TypeDef& add(const std::string& name, const std::string& super, std::vector<ChannelDef> channels);
    // Gives an integer channel of the type a text-hint table ({value, name}
    // pairs ended by a null name), which ChannelIntHint hands out.
    void setHints(const std::string& type, const std::string& channel, const void* hints);
    const TypeDef* byName(const std::string& name) const;
    const TypeDef* byCode(int32_t code) const;
    int32_t code(const std::string& name) const; // 0 when unknown
    bool isA(int32_t type, int32_t super) const;
    size_t size() const { return m_types.size(); }
    const TypeDef& at(size_t index) const { return m_types[index]; }

private:
    std::deque<TypeDef> m_types;
};

struct Value
{
    bool set = false;
    int32_t i = 0;
    double d = 0.0;
    std::string s;
};

class Item : public Object
{
public:
    Item(Scene* scene, const TypeDef& type, int serial);
    ~Item() override;
    Scene* scene() const { return m_scene; }
    const TypeDef& type() const { return *m_type; }
    const std::string& name() const { return m_name; }
    const std::string& ident() const { return m_ident; }
    // The name, or the ident when the item has none.
    std::string label() const;
    Item* parent() const { return m_parent; }
    const std::vector<Item*>& children() const { return m_children; }
    void setParent(Item* parent);
    int channel(const std::string& name) const;
    const Value& value(const std::string& action, int channel) const;
    // The value a channel object of the action reads: "edit" lies over
    // "setup", so an edit value not set reads the setup value.
    const Value& read(const std::string& action, int channel) const;
    // A value to write (it counts as set from now on); null for no channel.
    Value* writable(const std::string& action, int channel);
    // The object behind an object channel (a mesh or a triangle group).
    Object* channelObject(int channel);
    std::map<uint32_t, std::string>& tags() { return m_tags; }
    std::vector<std::string>& packages() { return m_packages; }
    Item* source() const { return m_source; }
    void setSource(Item* source) { m_source = source; }
    void setName(const char* name) { m_name = name ? name : ""; }
    void setIdent(const char* ident) { m_ident = ident ? ident : ""; }
    int serial() const { return m_serial; }
    // A locator's transform items, in order, and its own item of each
    // transform type (0 scale, 1 rotation, 2 translation, 3 pivot).
    std::vector<Item*>& transforms() { return m_transforms; }
    std::map<int, Item*>& ownTransforms() { return m_own; }
    MeshData* mesh();
    void detach() { m_scene = nullptr; }

private:
    Scene* m_scene;
    const TypeDef* m_type;
    std::string m_ident, m_name;
    Item* m_parent = nullptr;
    std::vector<Item*> m_children;
    Item* m_source = nullptr;
    std::map<uint32_t, std::string> m_tags;
    std::vector<std::string> m_packages;
    std::map<std::string, std::vector<Value>> m_values; // by action
    std::map<int, Object*> m_objects;                   // by channel, one reference each
    std::vector<Item*> m_transforms;
    std::map<int, Item*> m_own;
    int m_serial;
};

// An item graph: links in the order they were made.
class ItemGraph : public Object
{
public:
    ItemGraph(Scene* scene, std::string name);
    const std::string& name() const { return m_name; }
    std::vector<std::pair<Item*, Item*>>& links() { return m_links; }
    std::vector<Item*> forward(Item* from) const;
    std::vector<Item*> reverse(Item* to) const;
    void detach() { m_scene = nullptr; }

private:
    friend struct GraphSlots;
    Scene* m_scene;
    std::string m_name;
    std::vector<std::pair<Item*, Item*>> m_links;
    size_t m_rootCursor = 0;
};

// The channels of an action at a time ("setup", "edit", "anim": IZtChannelRead
// and IZtChannelWrite), or of an evaluation ("cineeval": reading only, the
// values of "setup").
class Channels : public Object
{
public:
    Channels(Scene* scene, std::string action, double time, bool evaluated);
    ~Channels() override;
    const std::string& action() const { return m_action; }

private:
    friend struct ChannelSlots;
    Scene* m_scene;
    std::string m_action;
    double m_time;
};

// "env.access": the envelope of a numeric channel of an item in an action.
// The fake keeps no keys: the envelope is the channel's value at any time
// (Value or IntValue, the other answers ZTe_NOTAVAILABLE).
class Envelope : public Object
{
public:
    Envelope(Item* item, std::string action, int channel);
    ~Envelope() override;

private:
    friend struct EnvelopeSlots;
    Item* m_item; // one reference
    std::string m_action;
    int m_channel;
};

class TriangleSurface : public Object
{
public:
    struct Vector
    {
        uint32_t type;
        std::string name;
        int dimension;
        std::vector<float> data;
    };
    TriangleSurface();
    int points() const { return m_points; }
    const std::vector<int32_t>& triangles() const { return m_triangles; }
    const std::vector<Vector>& vectors() const { return m_vectors; }
    std::map<uint32_t, std::string>& tags() { return m_tags; }

private:
    friend struct SurfaceSlots;
    int m_points = 0;
    std::vector<int32_t> m_triangles;
    std::vector<Vector> m_vectors;
    std::map<uint32_t, std::string> m_tags;
};

class TriangleGroup : public Object
{
public:
    TriangleGroup();
    ~TriangleGroup() override;
    const std::vector<TriangleSurface*>& surfaces() const { return m_surfaces; }

private:
    friend struct GroupSlots;
    std::vector<TriangleSurface*> m_surfaces; // one reference each
};

class Scene : public Object
{
public:
    explicit Scene(TypeTable& types);
    ~Scene() override;
    TypeTable& types() { return m_types; }
    using Object::add;
    // A new item of the type (null for an unknown type); the scene keeps it.
    Item* add(const std::string& type);
    Item* add(int32_t type);
    void remove(Item* item);
    const std::vector<Item*>& items() const { return m_items; }
    Item* find(const std::string& label) const;
    // The scene's graph of that name (null when none); "shadeLoc" and
    // "xfrmCore" exist from the start.
    ItemGraph* graph(const std::string& name) const;
    ItemGraph& addGraph(const std::string& name);
    const std::vector<ItemGraph*>& graphs() const { return m_graphs; }
    std::map<uint32_t, std::string>& tags() { return m_tags; }
    std::string& filename() { return m_filename; }
    // Sorted lines: items with their type, parent, channel values, tags,
    // packages and transforms; graph links; mesh points, polygons and map
    // values; triangle surfaces.
    std::string dump() const;

private:
    friend struct SceneSlots;
    TypeTable& m_types;
    std::vector<Item*> m_items;
    std::vector<ItemGraph*> m_graphs;
    std::map<uint32_t, std::string> m_tags;
    std::string m_filename, m_friendly;
    int m_serial = 0;
};

} // namespace ztfake
