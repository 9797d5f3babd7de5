// saver.h -- the base of scene savers: a saver writes a scene (or the part of
// it that it understands) by walking it with scan operations, once to count
// the steps and once to write when the host gives a progress monitor.
//
//   class ToySaver : public CZtSceneSaver {
//       ToyFile m_file;                          // a CZtFileFormat
//       CZtFileFormat* file() override { return &m_file; }
//       ZTresult scanScene() override {
//           setType("camera");
//           while (next())
//               if (isWritePass())
//                   m_file.line(uniqueName(), channelFloat("focalLen"));
//           return result();
//       }
//   };
//
// Guarantees:
// - verify and save each make one scan state for the source scene and free it
//   before they return; the scan operations act on it and answer their
//   failure value (false, 0, 0.0, null, -1) outside those calls.
// - Scan operations never throw. An engine failure is recorded as the scan's
//   result (a later failure overwrites it) and save returns it when the pass
//   itself answered a success.
// - With a monitor, save runs scanScene twice (isWritePass false, then true)
//   and initializes the monitor with the steps of the first pass; the derived
//   class must walk the scene the same way in both and write only in the
//   second. Without a monitor only the writing pass runs.
// - Texts returned by the reads are the engine's, valid while the scene is.
// - relativePath tries the folder of the file being written, then the folder
//   above it; file names are the CZtFileFormat's name, which the derived
//   class sets (without one, nothing is made relative).
// A saver runs on the thread that saves; nothing is locked.
#pragma once

#include <string>
#include <vector>

#include <ztwrap/clients.h>
#include <ztwrap/impl.h>
#include <ztwrap/mesh.h>
#include <ztwrap/wrappers.h>

// The file a saver writes; the derived saver implements and owns it.
class CZtFileFormat
{
public:
    virtual ~CZtFileFormat() = default;
    // Opens the file for writing; false when it cannot be opened.
    virtual bool open(const char* fileName) = 0;
    // Before each pass: false before the counting pass, true before the
    // writing pass.
    virtual void set(bool writing) = 0;
    // True when the file has failed.
    virtual bool test() = 0;
    virtual void close() = 0;

    // The name of the file being written, set by the derived class; the path
    // operations work against it.
    std::string name;
};

// The state of one verify or save.
struct CZtSceneScanner
{
    enum TypeIndex {
        kMesh,
        kMeshInst,
        kTriSurf,
        kPolyRender,
        kMask,
        kTextureLayer,
        kVideoStill,
        kTxtrLocator,
        kTypes
    };
    enum Mode { kNone = 0, kItems = 1, kOfType = 2, kLayers = 3 };

    CZtUser_SceneService sceneService;
    CZtUser_Scene scene;
    CZtUser_ChannelRead editChannels;
    CZtUser_ChannelRead evalChannels;
    CZtUser_Message message;
    CZtUser_Monitor monitor;
    CZtUser_ItemGraph shadingLinks;
    int32_t types[kTypes] = {};
    bool writing = false;
    int steps = 0;
    ZTresult result = ZTe_OK;
    uint32_t index = 0;
    int32_t count = 0;
    int32_t iterType = -1;
    int mode = kNone;
    CZtUser_Item item;
    std::vector<void*> layers;
    int positionVector = -1;
    CZtUser_TriangleGroup triangleGroup;
    CZtUser_TriangleSurface triangleSurface;
    int surfacePoint = 0;
    CZtUser_StringTag itemTags;
    CZtUser_Mesh mesh;
    CZtUser_Point points;
    CZtUser_Edge edges;
    CZtUser_Polygon polygons;
    CZtUser_StringTag polygonTags;
    CZtUser_MeshMap maps;
};

class CZtSceneSaver : public CZtImpl_Saver
{
public:
    CZtSceneSaver() = default;
    ~CZtSceneSaver() override;
    CZtSceneSaver(const CZtSceneSaver&) = delete;
    CZtSceneSaver& operator=(const CZtSceneSaver&) = delete;

    // ZTe_INVALIDARG without a message object; otherwise verifyScene runs and
    // the answer is ZTe_OK.
    ZTresult verify(void* source, void* message) override;
    ZTresult save(void* source, const char* fileName, void* monitor) override;

    virtual CZtFileFormat* file() = 0;
    virtual void verifyScene() {}
    virtual ZTresult scanScene() = 0;
    virtual void visitPoint() {}
    virtual void visitEdge() {}
    virtual void visitPolygon() {}

    // --- Pass and failure state ---
    bool isWritePass() const;
    // One unit of progress: counted in the counting pass, reported to the
    // monitor in the writing pass (a monitor asking to stop records ZTe_ABORT).
    void step();
    // Adds n steps in the counting pass (true); false in the writing pass.
    bool addSteps(int n);
    // Records a failure code (true); false for a success.
    bool fail(ZTresult code);
    ZTresult result() const;

    // --- Messages (for verifyScene) ---
    void setMessage(const char* table, uint32_t number);
    void setMessageArgInt(int32_t argument, int32_t value);
    void setMessageArgFloat(int32_t argument, double value);
    void setMessageArgString(int32_t argument, const char* text);

    // --- The scene ---
    IZtScene* scenePointer() const;
    bool hasFilename();
    const char* filename();
    const char* friendlyFilename(int32_t flags);

    // --- Iteration ---
    // The type that next walks (null: none, an unknown name walks nothing);
    // restarts the iteration.
    void setType(const char* typeName);
    bool next();
    bool nextMesh();
    // The next selected item; false at the end and at the first selected
    // item that is not a mesh.
    bool nextSelected();
    // Makes the item current; binds its mesh or triangle group when it has one.
    bool setItem(void* item);
    bool getItem(CZtUser_Item& target);

    // --- The current item ---
    const char* uniqueName();
    const char* typeName();
    int32_t itemType();
    int32_t lookupType(const char* typeName);
    bool isType(const char* typeName);
    const char* getTag(uint32_t tag);
    int tagCount();
    const char* tagByIndex(int index, uint32_t* tag);

    // --- Channels of the current item, from the "edit" action ---
    int channelIndex(const char* name);
    bool channelFlag(const char* name);
    bool channelFlagAt(int channel);
    int channelInt(const char* name);
    int channelIntAt(int channel);
    double channelFloat(const char* name);
    double channelFloatAt(int channel);
    const char* channelString(const char* name);
    const char* channelStringAt(int channel);
    bool channelEnvelope(const char* name, CZtLocalizedObject& target);
    bool channelEnvelopeAt(int channel, CZtLocalizedObject& target);
    bool channelValue(const char* name, CZtLocalizedObject& target);
    bool channelValueAt(int channel, CZtLocalizedObject& target);
    // The integer written as its hint text into the buffer of size bytes
    // (cut to fit; empty when the channel, its value or its hint table
    // cannot be read, with the failure recorded).
    void channelHint(const char* name, char* buffer, size_t size);
    void channelHintAt(int channel, char* buffer, size_t size);
    // name + ".R", ".G", ".B" (".X", ".Y", ".Z"); zeros, with the first
    // failing lookup recorded, when any of the three is missing.
    void channelColor(const char* name, double out[3]);
    void channelVector(const char* name, double out[3]);

    // --- Geometry of the current item: a mesh, a mesh instance (its source's
    // mesh) or a triangle surface item; other items have no elements ---
    // Element counts; -1 when the engine's count fails.
    int pointCount();
    int edgeCount();
    int polygonCount();
    // In the counting pass these add the element count to the steps and
    // visit nothing; in the writing pass they call visitPoint, visitEdge or
    // visitPolygon once per element, with the element current and one step
    // each. A triangle surface's points are those of its surfaces that have
    // positions ('OPOS'), surface after surface.
    void scanPoints();
    void scanEdges();
    // Only polygons of the type (0: all) are visited, but every polygon is a
    // step. Sorted: grouped by material tag text, untagged polygons first,
    // then the materials in order of their first polygon, each group in walk
    // order; no type filter.
    void scanPolygons(uint32_t type, bool sortByMaterial);

    ZTresult selectPoint(ZtPointID point);
    ZtPointID pointId();
    // The current point's position; unchanged when it has none.
    void pointPosition(float out[3]);
    void pointPosition(double out[3]);
    // The normal in the polygon, or the averaged one with null.
    bool pointNormal(ZtPolygonID polygon, double out[3]);
    bool pointMapValue(float* out);

    ZtEdgeID edgeId();
    bool edgeEndpoints(ZtPointID* a, ZtPointID* b);
    bool edgeMapValue(float* out);

    ZTresult selectPolygon(ZtPolygonID polygon);
    ZtPolygonID polygonId();
    uint32_t polygonType();
    int polygonVertexCount();
    ZtPointID polygonVertex(int index);
    // The 'MATR' tag, null when the polygon has none.
    const char* polygonMaterial();
    // With a point, its normal in the current polygon; with null, the
    // polygon's own normal.
    bool polygonNormal(ZtPointID point, double out[3]);
    // False when no map is current.
    bool polygonMapValue(float* out, ZtPointID point);

    // Makes the map of the type and name (null: the first of the type) current.
    bool selectMap(uint32_t type, const char* name);
    // Makes current the selected vertex map of the type that stands last in
    // the selection; false when none of the type is selected.
    bool selectSelectedMap(uint32_t type);
    // The bounding box of the current mesh: minimum, maximum, extent and
    // centre, three doubles each.
    ZTresult meshBounds(double box[12]);

    // --- Paths against the file being written ---
    // The path relative to the file's folder, else to the folder above; a
    // relative path comes back unchanged with true, a path outside both
    // unchanged with false. The result is in native form.
    bool relativePath(const char* path, std::string& out);
    bool relativePath(std::string& path);
    // The path resolved against the file's folder, in native form.
    bool absolutePath(const char* path, std::string& out);
    bool absolutePath(std::string& path);

protected:
    // The scan state, null outside verify and save.
    CZtSceneScanner* scanner() const { return m_scan; }

private:
    void makeScanner(void* source);
    void freeScanner();
    bool iterate(int mode, int32_t type);
    bool bindAccessors();
    // The current item's channel of that name; -1, with the failure
    // recorded, when absent.
    int lookupChannel(const char* name);
    void channelTriple(const char* name, const char* const suffixes[3], double out[3]);
    // What the current item is, for the geometry reads.
    bool isMeshLike() const;
    bool isSurface() const;
    void scanSurfacePoints();
    // The current point's position; false when it has none.
    bool readPosition(float out[3]);

    CZtSceneScanner* m_scan = nullptr;
};
