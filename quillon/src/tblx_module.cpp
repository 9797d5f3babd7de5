// tblx_module.cpp -- the render snapshot module's start and stop: the
// modules it needs, the GUID aliases of the element kinds, shaders and
// instances, the object types, the 'TBLX' and 'TBLE' container kinds and the
// shared hide shader.
#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/imageutil.h>
#include <sollum/module.h>
#include <sollum/xcon.h>
#include <sollum/xcom.h>

#include <quillon/svec.h>

#include "tblx_internal.h"

namespace {

ZtModuleCount s_module;

const char* const kKindAliases[TABLEAU_KINDS][2] = {
    {"tableauSurface", "D0405F4F-56C8-57F7-AD8E-679DA6CC8B37"},
    {"tableauVolume", "24588A48-6848-53FD-A569-865464B797A2"},
    {"tableauLight", "20E535A7-B799-522B-AA64-E81C07B3F2BF"},
    {"tableauFilter", "18EFF112-38F9-5903-AC54-B56B4911F511"},
    {"tableauProxy", "43503F75-1DBD-5A95-AC53-5DBF1769CBCF"},
};

const ZtGUID* s_kinds[TABLEAU_KINDS];
const ZtGUID* s_shader;
const ZtGUID* s_instance;
const ZtGUID* s_vectorType;

} // namespace

const ZtGUID* TblxKindGuid(int kind)
{
    return s_kinds[kind];
}

const ZtGUID* TblxShaderGuid(void)
{
    return s_shader;
}

const ZtGUID* TblxInstanceGuid(void)
{
    return s_instance;
}

const ZtGUID* TblxVectorTypeGuid(void)
{
    return s_vectorType;
}

extern "C" {

int TableauStartup(void)
{
    return ZtModuleStart(s_module, [] {
        ZtModuleRequire(XConStartup, XConShutdown);
        ZtModuleRequire(IUtilStartup, IUtilShutdown);
        // The mesh bins (and with them the meshes) outlive the scene
        // database: its channel definitions may hold meshes.
        ZtModuleRequire(MBinStartup, MBinShutdown);
        ZtModuleRequire(CinemaStartup, [] { CinemaShutdown(); });
        ZtModuleRequire(SVecStartup, [] { SVecShutdown(); });
        for (int k = 0; k < TABLEAU_KINDS; ++k)
            s_kinds[k] = GUIDSetAlias(kKindAliases[k][0], kKindAliases[k][1]);
        TblxDefineRenderTypes();
        s_shader = GUIDSetAlias("tableauShader", ZT_GUID_TABLEAUSHADER);
        s_instance = GUIDSetAlias("tableauInstance", ZT_GUID_TABLEAUINSTANCE);
        s_vectorType = GUIDLookup(ZT_GUID_VECTORTYPE);
        TblxDefineTableauTypes();
        TblxDefineContextTypes();
        TblxDefineSourceTypes();
        TblxDefineVertexTypes();
        TblxDefineShaderTypes();
        TblxDefineContainerKinds();
        TblxDefineStackModifiers();
        TblxShaderStart();
    });
}

void TableauShutdown(void)
{
    ZtModuleStop(s_module, [] {
        TblxShaderStop();
        SVecShutdown();
        CinemaShutdown();
        MBinShutdown();
        IUtilShutdown();
        XConShutdown();
    });
}

} // extern "C"
