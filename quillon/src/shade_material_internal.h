// shade_material_internal.h -- the steps of the shader tree's start that
// define the material and default shader layer types.
#pragma once

// The "advancedMaterial" and "defaultShader" packages with their channels
// and layer types; defined once per run of the scene database. Raise
// failures.
void ShadeDefineMaterial(void);
void ShadeDefineDefaultShader(void);
