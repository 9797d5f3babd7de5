// scene.h -- building a scene from a foreign file: the scene helper, which
// makes items, meshes, transforms and shader-tree layers in a destination
// scene, and the scene loader base, which runs a format reader and the helper
// as a loader server.
//
//   CZtSceneHelper scene;
//   scene.begin(sceneObject);               // throws the failure, if any
//   int cube = scene.addMesh();             // item indexes count from 0
//   int a = scene.addPoint(0.0, 0.0, 0.0);  // point indexes per mesh
//   ...
//   scene.setParent(group);
//   ZTresult done = scene.end();            // the first failure, or ZTe_OK
//
// The helper fails fast: the first failing call records its code, releases
// the scene, item, channel and mesh wrappers and throws the code (a
// CZtFailure). From then on every building call does nothing and returns 0
// (or false); end() reports the recorded code. A loader's parse step lets the
// throw pass; the loader base (and every interface entry) turns it back into
// a result. Channel values go to the scene's "setup" action at time 0.
//
// Everything the helper made is addressed by index: items in the order they
// were made or found, points, polygons and vertex maps per mesh (addMesh
// starts the mesh's lists anew). Index lookups are array reads. Without a
// state (before begin, after end or reset) the calls that answer an index
// answer -1 or 0, scenePointer null, and nothing crashes.
//
// One thread at a time uses a helper or a loader (the thread of the load).
#pragma once

#include <stddef.h>

#include <string>
#include <string_view>

#include <ztwrap/impl.h>
#include <ztwrap/mesh.h>
#include <ztwrap/wrappers.h>

struct CZtSceneState;

// Stops a vertex-map walk at its first map, leaving the accessor on it.
class CFirstMapVisitor : public CZtImpl_AbstractVisitor
{
public:
    ZTresult evaluate() override { return ZTe_FAILED; }
};

class CZtSceneHelper
{
public:
    CZtSceneHelper() = default;
    ~CZtSceneHelper();
    CZtSceneHelper(const CZtSceneHelper&) = delete;
    CZtSceneHelper& operator=(const CZtSceneHelper&) = delete;

    // --- The state ---------------------------------------------------------------
    // Starts building into the scene object (a state held even when binding
    // fails: then ZTe_INVALIDARG is recorded and thrown). A state held from
    // before is dropped first.
    void begin(void* scene);
    // Frees the state: ZTe_OK, or the recorded failure; ZTe_NOACCESS
    // without a state.
    ZTresult end();
    void reset();
    bool ok() const;
    // The recorded result; ZTe_NOACCESS without a state.
    ZTresult result() const;
    bool hasState() const { return m_state != nullptr; }
    // The destination scene's IZtScene (no reference added); null without a
    // state or after a failure.
    void* scenePointer() const;

    // --- Items -----------------------------------------------------------------
    int addItem(const char* typeName);
    // The scene's item of type "scene", found or made once; -1 without a
    // state, or after a failure before it was known.
    int sceneItem();
    int currentIndex() const; // -1 without a state
    void setItem(int index);
    // Binds the wrapper to the current item (unbinds it when there is none).
    void getItem(CZtUser_Item& item) const;
    void setName(const char* name);
    void setTag(uint32_t tag, const char* text);
    void setParent(int index);
    void addLink(const char* graphName, int index);
    void addPackage(const char* package);

    // --- Channels of the current item ("setup" action, time 0) -------------------
    void setChannelFlag(const char* name, bool value);
    void setChannelFlagAt(int channel, bool value);
    void setChannelInt(const char* name, int value);
    void setChannelIntAt(int channel, int value);
    void setChannelFloat(const char* name, double value);
    void setChannelFloatAt(int channel, double value);
    void setChannelString(const char* name, const char* value);
    void setChannelStringAt(int channel, const char* value);
    // The integer the channel's text hints give the text.
    void setChannelHint(const char* name, const char* hint);
    void setChannelHintAt(int channel, const char* hint);
    // name.R, name.G and name.B; nothing is written unless all three exist.
    void setChannelColor(const char* name, const double rgb[3]);
    // The channel's envelope in the "edit" action, into the target wrapper.
    void getChannelEnvelope(const char* name, CZtLocalizedObject& target);
    void getChannelEnvelopeAt(int channel, CZtLocalizedObject& target);

    // --- Meshes of "mesh" items ---------------------------------------------------------
    bool hasMesh() const;
    // A new "mesh" item, current, whose mesh the calls below build.
    int addMesh();
    int addPoint(const double position[3]);
    int addPoint(const float position[3]);
    int addPoint(double x, double y, double z);
    // Starts a polygon of the type ('FACE' until the first call).
    void beginPolygon(uint32_t type);
    void addVertex(int point);
    // A polygon of the corners added since beginPolygon (which it keeps).
    int addPolygon(bool reverse = false);
    void setPolygonTag(int polygon, uint32_t tag, const char* text);
    int addVertexMap(uint32_t type, const char* name);
    // Stands the vertex-map accessor on the named map, or (null name) on the
    // first map of the type.
    bool selectMap(uint32_t type, const char* name);
    void setPointMapValue(int map, const float* values, int point);
    void setPolygonMapValue(int map, const float* values, int point, int polygon);
    // The point's value when it has none or the same; otherwise the value
    // of the polygon's corner at the point.
    void setMapValue(int map, const float* values, int point, int polygon);
    // The selected map's value on the edge between two points; nothing (and
    // no failure) when there is no such edge or the map is no edge map.
    void setEdgeMapValue(const float* values, int pointA, int pointB);

    // --- Transforms of the current item, a locator ---------------------------------
    // Kinds: 0 scale, 1 rotation, 2 and 3 translation. An out channel gets
    // the transform item's first vector channel.
    void setTransform(int kind, const double vector[3]);
    void setTransform(int kind, double x, double y, double z);
    void setTransform(int kind, double s);
    // The locator's transform item of the kind (made when missing), current.
    int addTransformItem(int kind, int* channel = nullptr);
    // New transform items, current: just before or after the locator's own
    // item of the kind, or first or last of all its transforms.
    int addTransformBefore(int kind, const double vector[3], int* channel = nullptr);
    int addTransformBefore(int kind, double x, double y, double z, int* channel = nullptr);
    int addTransformBefore(int kind, double s, int* channel = nullptr);
    int addTransformAfter(int kind, const double vector[3], int* channel = nullptr);
    int addTransformAfter(int kind, double x, double y, double z, int* channel = nullptr);
    int addTransformAfter(int kind, double s, int* channel = nullptr);
    int addTransformFirst(int kind, const double vector[3], int* channel = nullptr);
    int addTransformFirst(int kind, double x, double y, double z, int* channel = nullptr);
    int addTransformFirst(int kind, double s, int* channel = nullptr);
    int addTransformLast(int kind, const double vector[3], int* channel = nullptr);
    int addTransformLast(int kind, double x, double y, double z, int* channel = nullptr);
    int addTransformLast(int kind, double s, int* channel = nullptr);

    // --- The shader tree ---------------------------------------------------------------
    // The "polyRender" item, made on first use (current only then).
    int renderItem();
    // A "mask" for the polygon tag under the render item and an
    // "advancedMaterial" under it, which is current afterwards.
    ZTresult addMaterialGroup(const char* polygonTag);
    // An "imageMap" under the latest mask with the image as its clip and a
    // new "txtrLocator" (with "uvMap" and "projType" 6 when a UV map is
    // named); the image map is current. 0, and nothing made, before any
    // material group or when the image does not load.
    int addImageMap(const char* path, const char* effect, const char* uvMap);
    void loadImage(const char* path);
    // "rough" from a specular exponent: 1 - (log2(x) - 2) / 10 within [0, 1],
    // 1 for an exponent <= 0 or not finite.
    void setRoughnessFromExponent(double exponent);
    static double RoughnessFromExponent(double exponent);

private:
    bool usable() const;
    bool meshReady() const;
    // Records a failure code and throws it; does nothing for other codes.
    void capture(ZTresult code) const;
    void needItem() const;
    void* itemAt(int index) const;
    int channelOf(const char* name) const;
    void writeInt(int channel, int value) const;
    void writeDouble(int channel, double value) const;
    void writeString(int channel, const char* value) const;
    int appendItem();
    int addTransform(int which, int kind, const double* vector, int* channel);

    CZtSceneState* m_state = nullptr;
};

// The format reader of a scene loader, implemented and owned by the loader.
// open sets fileName; hasError and errorCode tell of a read failure.
class CZtFileReader
{
public:
    virtual ~CZtFileReader() = default;
    virtual bool open(const char* fileName) = 0;
    virtual void setMonitor(void* /*monitor*/) {}
    virtual bool hasError() const { return false; }
    virtual ZTresult errorCode() const { return ZTe_OK; }
    virtual void close() = 0;

    std::string fileName;
};

// A loader of class "scene": recognize opens the file and asks recognizeFile;
// load builds into the destination scene through the helper, one parseStep
// at a time; the reader is closed after recognize (on every path) and at
// cleanup. Register it with ZtLoaderInterface<T>().
class CZtSceneLoader : public CZtImpl_Loader
{
public:
    ~CZtSceneLoader() override = default;
    ZTresult recognize(ZtLoadRequest* request) override;
    ZTresult load(ZtLoadRequest* request, void* scene) override;
    ZTresult cleanup(ZtLoadRequest* request) override;

    virtual CZtFileReader* file() = 0;
    virtual bool recognizeFile() = 0;
    virtual bool beginScene() { return true; }
    virtual bool endScene() { return true; }
    // Parses the next part of the file into the scene; true while there is
    // more. A failure set in status ends the load with it.
    virtual bool parseStep(ZTresult& status) = 0;

    // A path stored in the file, made absolute against the file's folder;
    // what ZtPathMakeAbsolute answers.
    bool absolutePath(std::string_view path, std::string& out);
    bool absolutePath(std::string& path);

protected:
    CZtSceneHelper m_helper;

private:
    int32_t m_types[2] = {0, 0}; // the "mesh" type code, then the end of the list
};
