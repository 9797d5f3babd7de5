// tblx_lshader_internal.h -- the records of layered shaders and their slices,
// shared by the layered-shader sources.
#pragma once

#include <stdint.h>

#include <sollum/ord.h>

#include <quillon/svec.h>
#include <quillon/tblx.h>

typedef struct LShaderNode
{
    int32_t priority;
    int32_t always;   // selected by every slice
    int32_t selected; // while a slice is worked out
    void* input;      // vector type, one reference
    void* output;     // vector type, one reference
    const LayerNodeMethods* methods;
    char* name; // may be null
    void* data;
} LShaderNode;

typedef struct LShader
{
    OrdArray nodes; // LShaderNode, ascending priority, stable
    char* category;
    void* type; // union of the input types; master: the shader
    LShaderNode* last;
    int32_t typeValid; // 0: recompute type before use
    LShaderFreeFn freeFn;
    void* clientData;
    MeshBin* bin;
    void* object; // the "lShader" object (no reference)
} LShader;

// The record of a shader interface; raises ZTe_INVALIDARG for anything else.
LShader* LShaderRecordOf(void* shader);
// Inserts a node by priority and makes it the last added. On failure nothing
// is left behind and data stays the caller's.
LShaderNode* LShaderInsertNode(LShader* shader, int priority, const LayerNodeMethods* methods, const char* name,
                               int always, void* data);
// Arms, on the caller's frame, the unlinking of a node just inserted (its
// name and types freed, its data not) when the frame fails.
void LShaderArmUnlink(LShader* shader, LShaderNode* node);
