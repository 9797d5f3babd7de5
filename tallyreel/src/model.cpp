// model.cpp -- the display-list model.
#include <tallyreel/model.h>

dlModel::dlModel() = default;
dlModel::~dlModel() = default;
