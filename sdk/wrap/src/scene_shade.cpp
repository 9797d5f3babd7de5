// scene_shade.cpp -- the shader tree in the scene helper: the render item,
// material groups (a mask for a polygon tag with a material under it), image
// maps with their clips and texture locators, and roughness from a specular
// exponent.
#include <math.h>

#include "scene_internal.h"

namespace {

class Scene1Ref : public CZtLocalize<IZtScene1>
{
public:
    Scene1Ref()
        : CZtLocalize(ZtGuids::Scene1)
    {}
    ~Scene1Ref() override = default;
    // The image as a clip item of the scene (one reference), or null. Flags
    // 3: also search by the file's name and in the "image" location.
    void* loadImage(const char* path) const
    {
        int32_t flags = 3;
        void* clip = nullptr;
        const ZTresult code = m_ifc->table->LoadImage(m_ifc, path, &flags, nullptr, &clip);
        if (ZT_FAILED(code) && clip) {
            static_cast<IZtUnknown*>(clip)->table->Release(clip);
            clip = nullptr;
        }
        return clip;
    }
};

class TextureLayerRef : public CZtLocalize<IZtTextureLayer>
{
public:
    TextureLayerRef()
        : CZtLocalize(ZtGuids::TextureLayer)
    {}
    ~TextureLayerRef() override = default;
    ZT_FORWARD(SetLocator)
    ZT_FORWARD(SetClip)
    ZT_FORWARD(SetEffect)
};

// A reference released at the end of its scope.
struct Owned
{
    void* ifc;
    ~Owned()
    {
        if (ifc)
            static_cast<IZtUnknown*>(ifc)->table->Release(ifc);
    }
};

} // namespace

int CZtSceneHelper::renderItem()
{
    if (!usable())
        return 0;
    CZtSceneState& s = *m_state;
    if (!s.renderKnown) {
        s.renderIndex = addItem("polyRender");
        s.renderKnown = true;
    }
    return s.renderIndex;
}

ZTresult CZtSceneHelper::addMaterialGroup(const char* polygonTag)
{
    if (!usable())
        return result();
    const int render = renderItem();
    const int mask = addItem("mask");
    m_state->groupIndex = mask;
    setParent(render);
    setChannelString("ptag", polygonTag);
    addItem("advancedMaterial");
    setParent(mask);
    return ZTe_OK;
}

int CZtSceneHelper::addImageMap(const char* path, const char* effect, const char* uvMap)
{
    if (!usable() || m_state->groupIndex == 0)
        return 0;
    Scene1Ref scene;
    if (!scene.bind(m_state->scene.pointer()))
        capture(ZTe_FAILED);
    Owned clip{scene.loadImage(path)};
    if (!clip.ifc)
        return 0;
    const int map = addItem("imageMap");
    setParent(m_state->groupIndex);
    TextureLayerRef layer;
    if (!layer.bind(m_state->item.pointer()))
        capture(ZTe_FAILED);
    addItem("txtrLocator");
    layer.SetClip(clip.ifc);
    layer.SetEffect(effect);
    layer.SetLocator(m_state->item.pointer());
    if (uvMap) {
        setChannelString("uvMap", uvMap);
        setChannelInt("projType", 6);
    }
    setItem(map);
    return map;
}

void CZtSceneHelper::loadImage(const char* path)
{
    if (!usable())
        return;
    Scene1Ref scene;
    if (!scene.bind(m_state->scene.pointer()))
        capture(ZTe_FAILED);
    Owned clip{scene.loadImage(path)};
}

double CZtSceneHelper::RoughnessFromExponent(double exponent)
{
    if (!isfinite(exponent) || exponent <= 0.0)
        return 1.0;
    const double rough = 1.0 - (log2(exponent) - 2.0) / 10.0;
    return rough < 0.0 ? 0.0 : rough > 1.0 ? 1.0 : rough;
}

void CZtSceneHelper::setRoughnessFromExponent(double exponent)
{
    setChannelFloat("rough", RoughnessFromExponent(exponent));
}
