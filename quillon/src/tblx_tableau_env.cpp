// tblx_tableau_env.cpp -- packets of a tableau's environments: the first
// environment shader that sets a "sample" packet is sliced for it and
// evaluated on a one-packet sample vector, and the packet is copied out.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/xcom.h>

#include <quillon/svec.h>

#include "tblx_internal.h"

namespace {

void Release(void* ifc)
{
    if (ifc)
        XObjectRelease(ifc);
}

void DestroyVector(void* vector)
{
    GVDestroy(static_cast<GenVector*>(vector));
}

// The flags the environment's vector type gives the packet index.
int PacketFlags(void* environment, int index)
{
    auto* type = static_cast<IZtVectorType*>(XObjectQuery(environment, TblxVectorTypeGuid()));
    if (!type)
        return 0;
    const int flags = type->table->Test(type, index);
    XObjectRelease(type);
    return flags;
}

} // namespace

extern "C" {

void TableauEnvironmentPacket(Tableau* tableau, const char* packetName, void* destination)
{
    CkptInnerVoid([&] {
        const int index = VPacketOffset("sample", packetName);
        void* type = VTypeAllocate("sample");
        CkptArm1(1, Release, type);
        VTypeAddPacket(type, packetName, VTYPE_SET);
        GenVector* vector = GVCreate("sample", type, 0);
        if (!vector)
            CkptRecover(ZTe_OUTOFMEMORY);
        CkptArm1(1, DestroyVector, vector);
        if (index < 0)
            return;
        for (uint32_t i = 0; i < tableau->environments.count; ++i) {
            auto* environment = static_cast<IZtTableauShader*>(tableau->environments.items[i]);
            if (!(PacketFlags(environment, index) & VTYPE_SET))
                continue;
            void* slice = nullptr;
            CkptMethod(environment->table->Slice(environment, type, nullptr, &slice));
            if (!slice)
                continue;
            CkptInnerVoid([&] {
                CkptArm1(1, Release, slice);
                auto* s = static_cast<LShaderSliceTable* const*>(slice);
                CkptMethod((*s)->Evaluate(slice, vector));
            });
            const void* data = GVPacket(vector, index, GV_READ);
            if (!data) {
                DBfail("quillon/tblx", __LINE__, "", "");
                CkptRecover(ZTe_NOTFOUND);
            }
            memcpy(destination, data, static_cast<size_t>(VPacketSize("sample", index)));
            return;
        }
    });
}

} // extern "C"
