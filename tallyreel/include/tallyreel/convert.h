// convert.h -- the conversion of a document's display lists into the
// display-list model: bodies and faces, materials, lights and decals.
//
// A part's tessellation (tess.h) becomes the model's bodies and faces
// (part.h): each face one interleaved vertex array (position, then normal,
// per vertex) with its strip table, and a box on every level. Appearances
// (visprops.h) become model materials (material.h), document lights
// (doclight.h) model lights (lights.h), decal records (decalrecord.h) model
// decals on the faces they name.
//
// Everything made here belongs to the model record that holds it; the
// display lists are only read. A face whose strip table does not fit its
// arrays converts as an empty face, logged; texture coordinates that do
// not fit are dropped, logged.
#pragma once

#include <cstdint>

#include <tallyreel/export.h>
#include <tallyreel/text.h>

class dlBody;
class dlDecal;
class dlFace;
class dlMaterial;
class dlModel;
class dlPart;
class gcMatrix3_c;
class gcXform_c;
class moVisualProperties_c;
class suObArray;
class uoAppearanceData;
class uoRenderAppearance;
class uoTempBodyTessData_c;
class uoTempFaceTessData_c;
class uoTempPartTessData_c;
struct uoDecalPlacement;

// ---- the view

// The model's view from the lists' two view transforms: ViewTransform the
// inverse of the first, ViewDirection its third column, ViewScale and
// ViewTranslation the second's.
TALLYREEL_API void dlConvertView(const gcXform_c& view, const gcXform_c& view2, dlModel& model);

// ---- bodies and faces

// Fills the part's bodies from the tessellation in configuration c; false
// when the tessellation has no bodies (or is null).
TALLYREEL_API bool dlConvertPartBodies(dlPart* part, const uoTempPartTessData_c* tess, int32_t c);
// Fills one body (a null body leaves the target empty).
TALLYREEL_API void dlConvertBodyFaces(const uoTempBodyTessData_c* body, dlBody& target, dlPart& part,
                                      int32_t c);
// Fills one face and extends the face's, the body's and the part's boxes.
TALLYREEL_API void dlConvertFaceStrips(const uoTempFaceTessData_c& face, dlFace& target, dlBody& body,
                                       dlPart& part, int32_t c);

// ---- materials

// Fills a fresh material from an appearance: factors, names, the render
// appearance's values, the texture mapping with its centre, the bump file.
TALLYREEL_API void dlConvertMaterial(dlMaterial& material, const moVisualProperties_c& appearance);
// The bump image of a surface finish; empty without a render appearance.
TALLYREEL_API CString dlSurfaceFinishBumpPath(int32_t type, const uoRenderAppearance* renderer);

// ---- lights

// Copies the document's lights (null: none) into the model's light records;
// at most dlModel::MaxLights, the rest logged.
TALLYREEL_API void dlConvertLights(dlModel& model, const suObArray* lights);
// Three angles (a, b, c) of a rotation; see convert_light.cpp.
TALLYREEL_API void dlEulerAngles(const gcMatrix3_c& m, double& a, double& b, double& c);

// ---- assemblies

#if GLISTEN_FAULT_INJECTION
// Tests: called in the assembly conversion's first pass after each
// component that places a part, with the count of such components before
// it (a hook may raise g_terminateLoad there); null removes the hook.
TALLYREEL_API void dlSetAssemblyComponentHook(void (*hook)(int counted));
#endif

// ---- decals

// The first face, bodies and faces in order, whose FaceId is faceId.
TALLYREEL_API dlFace* dlFindFaceById(dlPart* part, int32_t faceId);
// Fills a decal from its record and one of its placements; path is the
// document's (the mask images are sought beside it). Nothing when any of
// the first three is null.
TALLYREEL_API void dlFillDecal(dlDecal* decal, const uoAppearanceData* record, const uoDecalPlacement* entry,
                               const CString& path);
