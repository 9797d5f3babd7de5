// model.h -- the display-list model handed to the scene loader.
//
// Only the members the document reader sets exist so far; the model
// classes with their parts, instances, materials and lights replace this
// declaration.
#pragma once

#include <cstdint>

#include <tallyreel/export.h>

class TALLYREEL_API dlModel
{
public:
    dlModel();
    virtual ~dlModel();
    dlModel(const dlModel&) = delete;
    dlModel& operator=(const dlModel&) = delete;

    uint8_t NoDisplayLists = 0; // made without display lists
    uint8_t NewFormat = 0;      // document version 3870 or above
    int32_t DocumentVersion = -1;
};
