// dlists.h -- the display lists of a part or an assembly document: what
// the "DisplayLists" stream holds (bounds, view transforms, line fonts,
// per-configuration objects, display item lists, lights, the appearance,
// the tessellation, sketch pictures and the scene).
//
// Stream form (v the stream's document version):
//   int32 present (0: nothing more); int32 record count n; bounds box;
//   v >= 4043 a double (skipped); v < 773 a display item list; a
//   uiUserModelEnv_c object (read and dropped); v >= 767 a uiLineFontMgr_c
//   object; v >= 3229 the model transform; n records of: int32 (skipped),
//   two view transforms, v >= 2999 a string (skipped), int32 (skipped),
//   int32 configuration value, v >= 2375 int32 configuration flag (older:
//   false), an object of any registered class, v >= 773 a display item
//   list; int32 more (0: nothing more); the lights (an object array with
//   its presence flag); a moVisualProperties_c object; the tessellation
//   (a part's) or the shaded data of the components (an assembly's);
//   v >= 1900 the sketch pictures (int32 count, then per picture a
//   moSketchBitmap_c object and a transform; a count that cannot be read
//   is no picture); v >= 4590 an int32 (skipped); v >= 3935 int32 scene
//   kind (1 cubical, 2 spherical, other values none) and the scene.
//
// The per-configuration object is read with ReadObject without a class: an
// object of any class registered with the library (TR_IMPLEMENT_SERIAL)
// is made by its class and reads itself with its Serialize; it belongs to
// the stream's load table, which the lists keep.
//
// A failure passes out as the archive's exception; what was read before it
// stays in the lists (and is freed with them).
#pragma once

#include <cstdint>
#include <memory>

#include <tallyreel/archive.h>
#include <tallyreel/box.h>
#include <tallyreel/component.h>
#include <tallyreel/dispitem.h>
#include <tallyreel/export.h>
#include <tallyreel/geom.h>
#include <tallyreel/linefontmgr.h>
#include <tallyreel/obarray.h>
#include <tallyreel/scene.h>
#include <tallyreel/tess.h>
#include <tallyreel/text.h>
#include <tallyreel/visprops.h>

class dlModel;

class TALLYREEL_API CDisplayListsBase
{
public:
    static constexpr int kItemListBlockSize = 50000;

    CDisplayListsBase();
    CDisplayListsBase(const CDisplayListsBase&) = delete;
    CDisplayListsBase& operator=(const CDisplayListsBase&) = delete;
    virtual ~CDisplayListsBase();
    // Fills the model; the base fills nothing and answers false.
    virtual bool convert(dlModel* model, const CString& path);
    // Whether the tessellation, the per-configuration objects and the item
    // lists hold no non-null element.
    virtual bool isEmpty() const = 0;
    virtual int isAssembly() const = 0;
    // Moves the tessellation's appearances (each once) and `appearance`
    // into the target; answers the index of `appearance` there. The target
    // must not outlive the load table (loadTable()).
    virtual int takeObjects(suObArray& target) = 0;

    // Reads the "DisplayLists" stream (see the header) into empty lists.
    // The model transform, the configuration value and flag go to the
    // caller's variables.
    void read(CArchive& ar, gcXform_c& modelXform, int32_t& configValue, bool& configFlag);
    // The sketch pictures section: read and dropped.
    static void readSketchBitmaps(CArchive& ar);
    const std::shared_ptr<suLoadTable>& loadTable() const { return m_table; }
    // The key of the lists' parts in the model (see model.h).
    uint64_t key() const { return m_key; }

private:
    // Declared first: freed after everything that points into it.
    std::shared_ptr<suLoadTable> m_table;
    uint64_t m_key;

public:
    moVisualProperties_c* appearance = nullptr;
    uiLineFontMgr_c* lineFonts = nullptr;
    suObArray displayObjects;   // one object per configuration record (or null)
    suObArray displayItemLists; // uoDisplayItemList objects
    std::unique_ptr<suObArray> lights;
    gcXform_c viewXform, viewXform2;
    gcBox_c bounds;
    std::unique_ptr<ilScene_c> scene;

protected:
    virtual void readTessellation(CArchive& ar) = 0;
    bool listsEmpty() const { return displayObjects.isEmpty() && displayItemLists.isEmpty(); }

private:
    void readItemList(CArchive& ar);
};

class TALLYREEL_API CPartDisplayLists : public CDisplayListsBase
{
public:
    ~CPartDisplayLists() override;
    bool isEmpty() const override { return tess.isEmpty() && listsEmpty(); }
    int isAssembly() const override { return 0; }
    int takeObjects(suObArray& target) override;
    // The part document's model: one part and its "root" instance, lights,
    // the view, bodies, decals and the scene settings (convert_part.cpp).
    // True when the part has a body.
    bool convert(dlModel* model, const CString& path) override;

    uoTempPartTessData_c tess;

protected:
    void readTessellation(CArchive& ar) override { tess.Serialize(ar); }
};

class TALLYREEL_API CAssmDisplayLists : public CDisplayListsBase
{
public:
    ~CAssmDisplayLists() override;
    bool isEmpty() const override { return components.isEmpty() && listsEmpty(); }
    int isAssembly() const override { return 1; }
    int takeObjects(suObArray& target) override;
    // The assembly's model: one part per tessellation and configuration,
    // one instance per component that shows one, lights and the view
    // (convert_assembly.cpp). The scene keeps its defaults. Always true.
    bool convert(dlModel* model, const CString& path) override;

    uoTempAssemblySHDDataArray_c components;

protected:
    void readTessellation(CArchive& ar) override { components.Serialize(ar); }
};
