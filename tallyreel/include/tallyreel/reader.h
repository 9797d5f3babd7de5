// reader.h -- the document reader: one CAD document in, one display-list
// model out.
//
// readDocument decides everything that depends on the document as a whole
// (too old, too new, part or assembly, where the display lists are, what a
// document without display lists gives) and answers a result code:
//   1  display-list version below 629        no model
//   2  newer than 5000 outside the engine    no model (gnh_isOrvaneApp)
//   4  no compound file, or no root storage  no model
//   5  none of the document extensions       no model
//   7  an exception ended the reading        no model (its message is logged)
//   18 reading finished                      a model (an empty one, flagged
//      HasNoDisplayLists, when the document has no display lists), or none
//      when the load was stopped through g_terminateLoad
// After every result the document is gone from the storage cache. A read
// holds the library lock from start to end.
#pragma once

#include <atomic>
#include <memory>

#include <tallyreel/dlists.h>
#include <tallyreel/docparts.h>
#include <tallyreel/export.h>
#include <tallyreel/geom.h>
#include <tallyreel/linefont.h>
#include <tallyreel/model.h>
#include <tallyreel/oleitems.h>
#include <tallyreel/storage.h>
#include <tallyreel/text.h>

// Set by a host (from any thread) to ask a running load to stop.
TALLYREEL_API extern std::atomic<bool> g_terminateLoad;

enum dlReadResult {
    dlReadTooOld = 1,
    dlReadTooNew = 2,
    dlReadCannotOpen = 4,
    dlReadNotADocument = 5,
    dlReadFailed = 7,
    dlReadDone = 18,
};

// Document types: 0 part, 1 assembly, 2 drawing, 3 library feature part.
TALLYREEL_API bool suIsDocumentType(const CString& path, int type);
TALLYREEL_API bool suCStringEqualsAnsi(const CString& wide, const char* narrow);

class TALLYREEL_API dlDocReader
{
public:
    dlDocReader();
    ~dlDocReader();
    dlDocReader(const dlDocReader&) = delete;
    dlDocReader& operator=(const dlDocReader&) = delete;

    // The caller owns the model handed back in *model.
    int readDocument(const CString& path, dlModel** model);
    bool readVersionHistory(suDocStorage_c& storage);
    bool readConfigurationHeader(suDocStorage_c& storage);
    bool hasNoDisplayLists() const;
    void readPartDisplayLists(CArchive& ar);
    void readAssemblyDisplayLists(CArchive& ar);
    // The sketch pictures section of the display lists (read and dropped).
    void readSketchBitmaps(CArchive& ar);
    // The application data store. readThirdPartyStore: the storage
    // "Glisten" inside the document's "ThirdPtyStore", or null when the
    // document does not open, its model version is above 5000, its
    // display-list version (the model version when 0) is below 629, or a
    // storage is missing. The reader keeps "ThirdPtyStore" in dataStore (and
    // a hold on the root storage) until releaseThirdPartyStore; the document
    // stays in the storage cache, the caller removes it.
    std::shared_ptr<cfbStorage> readThirdPartyStore(const CString& path);
    // The named storage inside "ThirdPtyStore", which is opened from the
    // document storage (and taken over from it) when the reader holds none
    // yet; null when either is missing (a store opened by this call is then
    // let go again).
    std::shared_ptr<cfbStorage> openStoreStorage(const CString& name, suDocStorage_c& storage);
    // Commits and lets go of the data store and the root storage.
    void releaseThirdPartyStore();

    std::unique_ptr<ILDLOleDocumentContainer> oleContainer;
    std::shared_ptr<moVersionHistory_c> versionHistory; // holds the "History" stream's objects
    std::unique_ptr<CPartDisplayLists> partLists;
    std::unique_ptr<CAssmDisplayLists> assemblyLists;
    std::unique_ptr<moLineStyleList> lineStyles;
    gcXform_c modelXform;
    int32_t configValue = 3;
    bool configFlag = false;
    CString activeConfigName;
    CString documentPath;
    std::shared_ptr<cfbStorage> dataStore;   // "ThirdPtyStore" while open
    std::shared_ptr<cfbStorage> rootStorage; // held while dataStore is open
};

// Reads the document at path; the caller owns the model (null when none).
TALLYREEL_API dlModel* dlReadModelFile(const CString& path);
