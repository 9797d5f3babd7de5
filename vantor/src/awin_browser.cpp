// awin_browser.cpp -- opening URLs, help pages and the interactive help
// mode: without a desktop session each request is recorded and refused.
#include <string>
#include <utility>
#include <vector>

#include <sollum/debug.h>

#include <vantor/awin.h>

namespace {

std::vector<std::pair<int32_t, std::string>> s_requests;

ZTresult Record(int32_t kind, const char* text)
{
    ZT_ASSERT_MAIN_THREAD();
    s_requests.emplace_back(kind, text ? text : "");
    return ZTe_NOTAVAILABLE;
}

} // namespace

ZTresult WManOpenURL(const char* url)
{
    return Record(1, url);
}

ZTresult WManOpenHelpURL(const char* key)
{
    return Record(2, key);
}

ZTresult WManActivateHelpMode(void (*)(const char*))
{
    return Record(3, nullptr);
}

int32_t WManBrowserRequestCount(void)
{
    return int32_t(s_requests.size());
}

int32_t WManBrowserRequestAt(int32_t index, const char** text)
{
    if (index < 0 || size_t(index) >= s_requests.size()) {
        if (text)
            *text = nullptr;
        return 0;
    }
    if (text)
        *text = s_requests[size_t(index)].second.c_str();
    return s_requests[size_t(index)].first;
}
