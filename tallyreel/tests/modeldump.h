// modeldump.h -- a text dump of a display-list model for golden files:
// parts, bodies and faces with their counts, strips and boxes, every
// material, decal and light field, the view and the scene settings.
#pragma once

#include <string>

class dlMaterial;
class dlModel;

std::string DumpModel(const dlModel& model);
// What an assembly adds: the environment flag, each instance's
// configuration text, transform and own material, the parts' names and
// instance counts, and the hierarchy with the instances each node holds.
std::string DumpAssembly(const dlModel& model);
// One material (or decal) as dumped inside the model, indented by the prefix.
std::string DumpMaterial(const dlMaterial& material, const std::string& indent = "");
