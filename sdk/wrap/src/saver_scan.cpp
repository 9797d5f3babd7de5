// saver_scan.cpp -- the scene saver base: the scan state, verify and save
// with their passes, pass state, messages and the scene's file names.
#include <ztwrap/path.h>
#include <ztwrap/saver.h>

namespace {

const char* const kTypeNames[CZtSceneScanner::kTypes] = {"mesh", "meshInst",     "triSurf",    "polyRender",
                                                         "mask", "textureLayer", "videoStill", "txtrLocator"};

} // namespace

// --- The scan state --------------------------------------------------------------

void CZtSceneSaver::makeScanner(void* source)
{
    freeScanner();
    m_scan = new CZtSceneScanner;
    CZtSceneScanner& s = *m_scan;
    for (int i = 0; i < CZtSceneScanner::kTypes; ++i) {
        int32_t type = 0;
        if (s.sceneService.isBound() && ZT_FAILED(s.sceneService.ItemTypeLookup(kTypeNames[i], &type)))
            type = 0;
        s.types[i] = type;
    }
    const bool ready = s.scene.bind(source) && s.scene.GetChannels(s.editChannels, "edit", 0.0)
        && s.scene.GetChannels(s.evalChannels, nullptr, 0.0) && s.scene.GetGraph("shadeLoc", s.shadingLinks);
    s.result = ready ? ZTe_OK : ZTe_NOACCESS;
}

void CZtSceneSaver::freeScanner()
{
    delete m_scan;
    m_scan = nullptr;
}

CZtSceneSaver::~CZtSceneSaver()
{
    freeScanner();
}

// --- verify and save -----------------------------------------------------------------

ZTresult CZtSceneSaver::verify(void* source, void* message)
{
    makeScanner(source);
    if (!m_scan->message.bind(message)) {
        freeScanner();
        return ZTe_INVALIDARG;
    }
    verifyScene();
    freeScanner();
    return ZTe_OK;
}

ZTresult CZtSceneSaver::save(void* source, const char* fileName, void* monitor)
{
    CZtFileFormat* out = file();
    if (!out)
        return ZTe_FAILED;
    makeScanner(source);
    ZTresult code = ZTe_FAILED;
    if (out->open(fileName) && !out->test()) {
        m_scan->steps = 0;
        code = ZTe_OK;
        if (monitor) {
            out->set(false);
            m_scan->writing = false;
            code = scanScene();
            if (ZT_SUCCEEDED(code) && m_scan->monitor.bind(monitor))
                m_scan->monitor.Initialize(static_cast<uint32_t>(m_scan->steps));
        }
        if (ZT_SUCCEEDED(code)) {
            out->set(true);
            m_scan->writing = true;
            code = scanScene();
            if (ZT_SUCCEEDED(code)) {
                if (ZT_FAILED(m_scan->result))
                    code = m_scan->result;
                else if (out->test())
                    code = ZTe_FAILED;
            }
        }
    }
    out->close();
    freeScanner();
    return code;
}

// --- Pass state and messages -------------------------------------------------------------

bool CZtSceneSaver::isWritePass() const
{
    return m_scan && m_scan->writing;
}

void CZtSceneSaver::step()
{
    if (!m_scan)
        return;
    if (!m_scan->writing)
        ++m_scan->steps;
    else if (m_scan->monitor.Step())
        m_scan->result = ZTe_ABORT;
}

bool CZtSceneSaver::addSteps(int n)
{
    if (!m_scan || m_scan->writing)
        return false;
    m_scan->steps += n;
    return true;
}

bool CZtSceneSaver::fail(ZTresult code)
{
    if (!ZT_FAILED(code))
        return false;
    if (m_scan)
        m_scan->result = code;
    return true;
}

ZTresult CZtSceneSaver::result() const
{
    return m_scan ? m_scan->result : ZTe_FAILED;
}

void CZtSceneSaver::setMessage(const char* table, uint32_t number)
{
    if (!m_scan || !m_scan->message.isBound())
        return;
    IZtMessage* m = m_scan->message.ifc();
    m->table->SetCode(m, 1);
    m->table->SetMessage(m, table, nullptr, number);
}

void CZtSceneSaver::setMessageArgInt(int32_t argument, int32_t value)
{
    if (m_scan && m_scan->message.isBound())
        m_scan->message.SetArgInt(argument, value);
}

void CZtSceneSaver::setMessageArgFloat(int32_t argument, double value)
{
    if (m_scan && m_scan->message.isBound())
        m_scan->message.SetArgFloat(argument, value);
}

void CZtSceneSaver::setMessageArgString(int32_t argument, const char* text)
{
    if (m_scan && m_scan->message.isBound())
        m_scan->message.SetArgText(argument, text);
}

// --- The scene ------------------------------------------------------------------------------

IZtScene* CZtSceneSaver::scenePointer() const
{
    return m_scan ? m_scan->scene.ifc() : nullptr;
}

bool CZtSceneSaver::hasFilename()
{
    if (!m_scan || !m_scan->scene.isBound())
        return false;
    const char* name = nullptr;
    return m_scan->scene.Filename(&name) != ZTe_FALSE;
}

const char* CZtSceneSaver::filename()
{
    if (!m_scan || !m_scan->scene.isBound())
        return nullptr;
    const char* name = nullptr;
    return ZT_FAILED(m_scan->scene.Filename(&name)) ? nullptr : name;
}

const char* CZtSceneSaver::friendlyFilename(int32_t flags)
{
    if (!m_scan || !m_scan->scene.isBound())
        return nullptr;
    const char* name = nullptr;
    return ZT_FAILED(m_scan->scene.FriendlyFilename(flags, &name)) ? nullptr : name;
}
