// model.h -- the display-list model: one CAD document (a part or an
// assembly) as the renderer needs it.
//
// `dlModel::ReadModel` is the one entry: the document reader fills a new
// model with parts, instances, lights, scene settings and the view, and
// ReadModel finishes it with the assembly hierarchy (which also gives the
// model's box and the part names), the singleton count and the model name.
// The CAD scene loader walks the result and deletes it.
//
// Instance paths are "/"-separated tokens, one per component level: the
// component's model name, "-", its instance number, "@", the name of the
// assembly that owns it (Gear-2@Drive). The last token names the instance;
// runs of "/" count as one. A part document's one instance has the path
// "root".
//
// Ownership: the model owns its instance array, its hierarchy and every
// part of `Parts`; lights and the scene are held by value. Nothing copies a
// model. The parts' map keys are the serial numbers (`suNextSerial`) the
// reader gives the parts' display lists (an assembly's: its part
// tessellations, on first use), so parts come out in the order the reader
// met them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tallyreel/export.h>
#include <tallyreel/lights.h>
#include <tallyreel/part.h>

using dlPartKey = uint64_t;

// One node of the assembly hierarchy: an assembly level and the instances
// placed directly in it.
class TALLYREEL_API dlAssemblyNode
{
public:
    explicit dlAssemblyNode(dlAssemblyNode* parent = nullptr);
    ~dlAssemblyNode();
    dlAssemblyNode(const dlAssemblyNode&) = delete;
    dlAssemblyNode& operator=(const dlAssemblyNode&) = delete;

    std::map<std::string, std::unique_ptr<dlAssemblyNode>, std::less<>> Children; // by path token
    int32_t DirectInstanceCount = 0;              // instances whose parent node this is
    int32_t StoredInstanceCount = 0;              // entries written to NodeInstances
    std::unique_ptr<dlInstance*[]> NodeInstances; // those instances, in array order
    int32_t SubtreeInstanceCount = 0;             // instances at or below this node
    int32_t Depth = 0;                            // levels below the root, where instances are held
    dlAssemblyNode* Parent = nullptr;             // null for the root
    std::string Name;                             // root: owner of the first token; else component name
    std::string Path;                             // tokens down to this node, joined by "/"; root: empty
};

class TALLYREEL_API dlModel
{
public:
    static constexpr int32_t MaxLights = 99;

    dlModel();
    ~dlModel();
    dlModel(const dlModel&) = delete;
    dlModel& operator=(const dlModel&) = delete;

    // Reads the document at path (narrow text); null when it was not read.
    // The caller owns the model.
    static dlModel* ReadModel(const std::string& path);
    // ReadModel's own steps on a model the reader made (null gives null):
    // hierarchy, singletons, the model name from the path, and for a part
    // document the part's name.
    static dlModel* finishModel(dlModel* model, const std::string& path);

    // Builds AssemblyRoot from the instances' paths, extends BoundingBox by
    // every placed part box, fills the nodes and names the parts. Once per
    // model.
    void createAssemblyHierarchy();
    // Adds one for every part with at most one instance (no reset).
    void updateSingletons();
    // Names the first part (in key and configuration order).
    void updateFirstModelName(std::string name);
    // Appends every part: keys ascending, configurations ascending.
    void getAllDLParts(std::vector<dlPart*>& parts) const;
    dlPart* getDLPart(dlPartKey key, int32_t configuration) const;
    // Registers the part (the model owns it), replacing any part of the
    // pair; null is ignored.
    void addDLPart(dlPartKey key, std::unique_ptr<dlPart> part, int32_t configuration);

    // Of a path token: the text before the first "@", cut at its last "-"
    // (Gear-2@Drive: Gear); empty without either.
    static std::string getComponentName(std::string_view token);
    // The text after the first "@" (Gear-2@Drive: Drive); empty without one.
    static std::string getOwnerName(std::string_view token);

    int32_t InstanceCount = 0;
    std::unique_ptr<dlInstance[]> Instances;
    int32_t LightCount = 0; // used entries of Lights
    dlLight Lights[MaxLights];
    std::unique_ptr<dlAssemblyNode> AssemblyRoot;
    dlBBox BoundingBox; // world space, every instance of every part
    int32_t SingletonCount = 0;
    uint8_t IsPartDocument = 0;
    std::string ModelName;         // the document's file name
    uint8_t IsRecentVersion = 0;   // document version above 3869
    uint8_t HasNoDisplayLists = 0; // such a model has no instances
    dlXform ViewTransform;
    float ViewTranslation[3] = {};
    float ViewDirection[3] = {}; // from the model towards the viewer
    double ViewScale = 1.0;
    int32_t DocumentVersion = -1;
    dlScene Scene;
    uint8_t AssemblyEnvFlag = 0;
    // display-list key -> configuration index (-1 in a part document) -> part
    std::map<dlPartKey, std::map<int32_t, std::unique_ptr<dlPart>>> Parts;
};
