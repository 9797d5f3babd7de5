// geom_internal.h -- number text shared by the geometry records: the C
// locale whatever the process's locale is.
#pragma once

#include <string>

// The numbers in "%.16g" form, separated by single spaces.
std::string gcFormatNumbers(const double* values, int count);
// Reads count numbers separated by white space; false (and values partly
// written) when fewer convert.
bool gcParseNumbers(const char* text, double* values, int count);
