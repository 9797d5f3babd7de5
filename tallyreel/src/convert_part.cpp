// convert_part.cpp -- a part document's display lists into the model: the
// one part and its "root" instance, lights, the view, bodies and faces,
// decals, then the scene settings (floor, background, images).
#include <tallyreel/convert.h>

#include <sys/stat.h>

#include <tallyreel/dlists.h>
#include <tallyreel/model.h>
#include <tallyreel/scene.h>
#include <tallyreel/texfile.h>

namespace {

// The folder images of the scene are sought in: the scene path cut after
// its last separator when it names an existing file, else the path as it
// stands.
CString ImageFolder(const CString& path)
{
    struct stat info
    {};
    if (path.empty() || stat(suWideToAnsi(path).c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return path;
    const size_t cut = path.find_last_of(u"\\/");
    if (cut == CString::npos || cut == 0)
        return path;
    return path.substr(0, cut + 1);
}

std::string FindImage(const CString& name, const CString& documentPath, const CString& folder)
{
    return gnh_getTextureFilename(suLowerAscii(name), suWideToAnsi(documentPath).c_str(),
                                  TextureImageWithFolder, folder);
}

void ConvertScene(const ilScene_c& scene, const CString& documentPath, dlScene& out)
{
    const vxSceneData_c& data = *scene.sceneData();
    out.setFloorOrient(scene.floorOrientation);
    out.setFloorDir(scene.floorDirection == 1);
    out.setBackgroundType(data.backgroundType);
    out.setBackgroundColor1(data.backgroundColor1.red, data.backgroundColor1.green,
                            data.backgroundColor1.blue);
    out.setBackgroundColor2(data.backgroundColor2.red, data.backgroundColor2.green,
                            data.backgroundColor2.blue);
    out.setBackgroundBrightness(data.backgroundBrightness);
    out.setRenderingBrightness(data.renderingBrightness);
    out.setSceneReflectivity(data.sceneReflectivity);

    const vxWallInfo_c* floor = data.findEntry(0);
    if (floor && floor->reflective != 0) {
        out.setFloorType("reflect");
        out.setFloorVisibility(true);
    } else if (data.floorShadowMode != 0) {
        out.setFloorType("shadow");
        out.setFloorVisibility(true);
    }

    const CString folder = ImageFolder(data.scenePath);
    if (!data.environmentImageName().empty())
        out.setEnvironmentImage(FindImage(data.environmentImageName(), documentPath, folder).c_str());
    if (!data.backplateImageName().empty())
        out.setBackPlateImage(FindImage(data.backplateImageName(), documentPath, folder).c_str());

    switch (out.getBackgroundType()) {
    case 0:
    case 1:
        out.setBackgroundTypeStr("Env_Solid");
        break;
    case 2:
        out.setBackgroundTypeStr("Env_Gradient");
        break;
    case 3:
        out.setBackgroundTypeStr("Env_Backplate");
        out.setBkplVisibility(true);
        break;
    case 4:
        out.setBackgroundTypeStr("Environment");
        out.setEnvVisibility(true);
        break;
    default:
        out.setBackgroundTypeStr("");
        break;
    }
}

} // namespace

void dlConvertView(const gcXform_c& view, const gcXform_c& view2, dlModel& model)
{
    view.inverse().toMatrix4f(&model.ViewTransform.Matrix[0][0]);
    for (int i = 0; i < 3; i++) {
        model.ViewDirection[i] = float(view.rotation.rows[i][2]);
        model.ViewTranslation[i] = float(view2.translation()->component(i));
    }
    model.ViewScale = view2.scale;
}

bool CPartDisplayLists::convert(dlModel* model, const CString& path)
{
    if (!model)
        return false;
    model->IsPartDocument = 1;
    model->InstanceCount = 1;
    model->Instances = std::make_unique<dlInstance[]>(1);
    dlInstance& root = model->Instances[0];

    model->addDLPart(key(), std::make_unique<dlPart>(), -1);
    dlPart* part = model->getDLPart(key(), -1);
    root.Part = part;
    root.PathName = "root";
    part->addAssociatedInstance(&root);

    dlConvertLights(*model, lights.get());
    dlConvertView(viewXform, viewXform2, *model);
    const bool bodies = dlConvertPartBodies(part, &tess, tess.configIndex);
    tess.applyDecalsToRoot(&root, path);

    if (scene && scene->sceneData())
        ConvertScene(*scene, path, model->Scene);
    return bodies;
}
