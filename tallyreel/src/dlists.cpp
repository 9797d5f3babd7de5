// dlists.cpp -- the display lists: the "DisplayLists" stream and the
// lists' objects.
#include <tallyreel/dlists.h>
#include <tallyreel/runtime.h>
#include <tallyreel/sketch.h>
#include <tallyreel/view.h>

#include <vector>

// ---- the lists

CDisplayListsBase::CDisplayListsBase()
    : m_key(suNextSerial())
{}

CDisplayListsBase::~CDisplayListsBase()
{
    suDeleteObject(appearance);
    suDeleteObject(lineFonts);
    displayObjects.deleteAll();
    displayItemLists.deleteAll();
    if (lights)
        lights->deleteAll();
    lights.reset();
    scene.reset();
}

bool CDisplayListsBase::convert(dlModel*, const CString&)
{
    return false;
}

void CDisplayListsBase::readItemList(CArchive& ar)
{
    auto list = std::make_unique<uoDisplayItemList>(kItemListBlockSize);
    displayItemLists.append(list.get());
    list.release()->Serialize(ar);
}

void CDisplayListsBase::read(CArchive& ar, gcXform_c& modelXform, int32_t& configValue, bool& configFlag)
{
    uint32_t v = suLoadingVersion(ar);
    m_table = ar.loadTable();
    int32_t present, records;
    ar >> present;
    if (!present)
        return;
    ar >> records;
    bounds.serializeIn(ar);
    if (v >= 4043) {
        double skipped;
        ar >> skipped;
    }
    if (v < 773)
        readItemList(ar);
    uiUserModelEnv_c* environment;
    ar >> environment;
    suDeleteObject(environment);
    if (v >= 767)
        ar >> lineFonts;
    if (v >= 3229)
        modelXform.serializeIn(ar);
    for (int32_t i = 0; i < records; i++) {
        int32_t skipped, flag;
        ar >> skipped;
        viewXform.serializeIn(ar);
        viewXform2.serializeIn(ar);
        if (v >= 2999) {
            CString text;
            ar >> text;
        }
        ar >> skipped >> configValue;
        if (v >= 2375) {
            ar >> flag;
            configFlag = flag != 0;
        } else {
            configFlag = false;
        }
        displayObjects.append(ar.ReadObject(nullptr));
        if (v >= 773)
            readItemList(ar);
    }
    int32_t more;
    ar >> more;
    if (!more)
        return;
    suObArray::serializeIn(ar, lights);
    ar >> appearance;
    readTessellation(ar);
    if (v >= 1900)
        readSketchBitmaps(ar);
    if (v >= 4590) {
        int32_t skipped;
        ar >> skipped;
    }
    if (v >= 3935) {
        int32_t kind;
        ar >> kind;
        if (kind == 1)
            scene = std::make_unique<ilCubicalScene_c>();
        else if (kind == 2)
            scene = std::make_unique<ilSphericalScene_c>();
        if (scene)
            scene->Serialize(ar);
    }
}

void CDisplayListsBase::readSketchBitmaps(CArchive& ar)
{
    int32_t count;
    try {
        ar >> count;
    } catch (const CException&) {
        return; // no count: no pictures
    }
    // Every picture is let go when the section ends, however it ends.
    struct Pictures
    {
        std::vector<moSketchBitmap_c*> bitmaps;
        std::vector<std::unique_ptr<gcXform_c>> transforms;
        ~Pictures()
        {
            for (moSketchBitmap_c* b : bitmaps) {
                b->placement = nullptr;
                suDeleteObject(b);
            }
        }
    } pictures;
    for (int32_t i = 0; i < count; i++) {
        moSketchBitmap_c* bitmap;
        ar >> bitmap;
        if (bitmap)
            pictures.bitmaps.push_back(bitmap);
        auto transform = std::make_unique<gcXform_c>();
        transform->serializeIn(ar);
        if (bitmap) {
            pictures.transforms.push_back(std::move(transform));
            bitmap->setXform(pictures.transforms.back().get());
            bitmap->setIndex(1);
        }
    }
}

CPartDisplayLists::~CPartDisplayLists()
{
    tess.releaseVisualProperties();
}

int CPartDisplayLists::takeObjects(suObArray& target)
{
    tess.collectVisualProperties(target);
    int index = target.addUnique(appearance);
    appearance = nullptr;
    return index;
}

CAssmDisplayLists::~CAssmDisplayLists() = default;

int CAssmDisplayLists::takeObjects(suObArray& target)
{
    components.collectVisualProperties(target);
    int index = target.addUnique(appearance);
    appearance = nullptr;
    return index;
}
