// convert_assembly.cpp -- an assembly document's display lists into the
// model: a part per tessellation and configuration (first pass), an
// instance per component that shows one (second pass), then lights and the
// view. The scene is not taken over.
#include <tallyreel/convert.h>

#include <atomic>
#include <unordered_map>

#include <tallyreel/component.h>
#include <tallyreel/dlists.h>
#include <tallyreel/model.h>
#include <tallyreel/runtime.h>
#include <tallyreel/tess.h>

TALLYREEL_API extern std::atomic<bool> g_terminateLoad;

namespace {

#if GLISTEN_FAULT_INJECTION
void (*g_componentHook)(int) = nullptr;
#endif

void AfterComponent([[maybe_unused]] int counted)
{
#if GLISTEN_FAULT_INJECTION
    if (g_componentHook)
        g_componentHook(counted);
#endif
}

// Whether the component is converted: it has a tessellation, and when the
// tessellation keeps appearances per configuration, one for its own.
bool TakesPart(const uoTempAssemblySHDData_c& c)
{
    if (!c.partTess)
        return false;
    return c.partTess->visualProperties.empty() || c.partTess->visualPropertiesFor(c.configIndex) != nullptr;
}

// The model's part keys of the tessellations: a serial per tessellation in
// order of first use, so parts come out in component order on every run.
class PartKeys
{
public:
    dlPartKey of(const uoTempPartTessData_c* tess)
    {
        auto [it, added] = m_keys.try_emplace(tess, 0);
        if (added)
            it->second = suNextSerial();
        return it->second;
    }

private:
    std::unordered_map<const uoTempPartTessData_c*, dlPartKey> m_keys;
};

bool HasTexturedAppearance(const moVisualProperties_c* appearance)
{
    const uoMaterialProperties* m = appearance ? appearance->material.get() : nullptr;
    return m && m->texture && m->appearance;
}

// The component's name as the instance path takes it: a component named
// "Render" (any case) gets "##TOP##" after its own name.
std::string InstanceName(const moViewerComponentData_c& viewer)
{
    CString name = viewer.getName();
    if (suEqualNoCase(name, u"Render"))
        name += u"##TOP##";
    return suWideToAnsi(name);
}

} // namespace

#if GLISTEN_FAULT_INJECTION
void dlSetAssemblyComponentHook(void (*hook)(int counted))
{
    g_componentHook = hook;
}
#endif

bool CAssmDisplayLists::convert(dlModel* model, const CString& path)
{
    if (!model)
        return true;
    model->IsPartDocument = 0;

    // First pass: the parts, and the count of components that place one.
    PartKeys keys;
    int32_t n = 0;
    for (size_t i = 0; i < components.GetSize(); i++) {
        const uoTempAssemblySHDData_c* c = components.component(i);
        if (!c || !TakesPart(*c))
            continue;
        const dlPartKey key = keys.of(c->partTess);
        if (!model->getDLPart(key, c->configIndex)) {
            model->addDLPart(key, std::make_unique<dlPart>(), c->configIndex);
            dlPart* part = model->getDLPart(key, c->configIndex);
            dlConvertPartBodies(part, c->partTess, c->configIndex);
            c->partTess->applyDecals(part, path);
        }
        AfterComponent(n);
        if (g_terminateLoad.load())
            break;
        n++;
    }

    model->AssemblyEnvFlag = HasTexturedAppearance(appearance) ? 1 : 0;
    model->InstanceCount = n;
    model->Instances = std::make_unique<dlInstance[]>(size_t(n));
    if (g_terminateLoad.load())
        return true;

    // Second pass: the instances, in component order.
    int32_t j = 0;
    for (size_t i = 0; i < components.GetSize() && j < n; i++) {
        const uoTempAssemblySHDData_c* c = components.component(i);
        if (!c || !c->partTess)
            continue;
        dlPart* part = model->getDLPart(keys.of(c->partTess), c->configIndex);
        if (!part)
            continue;
        dlInstance& instance = model->Instances[size_t(j)];
        const moViewerComponentData_c& viewer = c->viewerData;
        const moVisualProperties_c* look = viewer.getVisualProperties();
        if (look && look->applied != 0) {
            instance.OverrideMaterial = std::make_unique<dlMaterial>();
            dlConvertMaterial(*instance.OverrideMaterial, *look);
        }
        instance.setVisible(viewer.getVisible());
        instance.Part = part;
        part->InstanceCount++;
        c->applyDecals(&instance, part, path);
        part->addAssociatedInstance(&instance);
        instance.PathName += InstanceName(viewer);
        instance.ConfigurationName += suWideToAnsi(viewer.getFileName());
        viewer.getXform()->toMatrix4f(&instance.Transform.Matrix[0][0]);
        j++;
    }

    dlConvertLights(*model, lights.get());
    dlConvertView(viewXform, viewXform2, *model);
    return true;
}
