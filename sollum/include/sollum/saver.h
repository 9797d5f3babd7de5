// saver.h -- saving through saver servers, and the formats of a class.
//
// A saver (class "saver") writes objects of the class named by its tag
// "saver.outClass" in the format of its "saver.dosType". The host port
// "plugin-database" hears HOSTEVENT_PRESAVE and HOSTEVENT_POSTSAVE around
// every save.
#pragma once

#include <ztresult.h>

#include <sollum/export.h>

SOLLUM_EXTERN_C_BEGIN

// 1 when the save succeeded; the saver's code through result (may be null).
SOLLUM_API int SaverSave(const char* path, const char* saverName, void* object, void* monitor,
                         ZTresult* result);
SOLLUM_API int SaverVerify(const char* saverName, void* object, void* message);
SOLLUM_API int SaverForceOverwrite(const char* saverName);
SOLLUM_API int SaverNumFormats(const char* className);
// For index below SaverNumFormats(className).
SOLLUM_API const char* SaverFormatName(const char* className, int index);
SOLLUM_API const char* SaverFormatUserName(const char* className, int index);
SOLLUM_API int SaverFormatIndex(const char* className, const char* saverName);

SOLLUM_EXTERN_C_END
