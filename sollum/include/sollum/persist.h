// persist.h -- persistent entries: plug-ins and modules describe a small tree
// of entries (<ztconfig.h>) that the persistence service turns into
// configuration parms stored with the user's configuration.
//
// The service is an interface of the object "global"; entry objects are of
// the type "persist.entry". Main thread only.
#pragma once

#include <sollum/export.h>

SOLLUM_EXTERN_C_BEGIN

// Counted start and stop (1 on success, also for later starts).
SOLLUM_API int PersistStartup(void);
SOLLUM_API void PersistShutdown(void);

SOLLUM_EXTERN_C_END
