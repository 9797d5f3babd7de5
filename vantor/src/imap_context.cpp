// imap_context.cpp -- the input maps' counted start, their contexts and
// the count of refresh requests.
#include <string.h>

#include <string>
#include <vector>

#include <sollum/debug.h>
#include <sollum/module.h>

#include <vantor/imap.h>

namespace {

struct Context
{
    std::string name;
    void* data;
    IMContextTestFn test;
};

ZtModuleCount s_module;
std::vector<Context> s_contexts;
uint32_t s_refreshes = 0;

Context* Find(const char* name)
{
    for (Context& c : s_contexts)
        if (name && c.name == name)
            return &c;
    return nullptr;
}

} // namespace

int InputMapStartup(void)
{
    return ZtModuleStart(s_module, [] {});
}

void InputMapShutdown(void)
{
    ZtModuleStop(s_module, [] {
        s_contexts.clear();
        s_contexts.shrink_to_fit();
    });
}

void IMDefineContext(const char* name, void* data, IMContextTestFn test)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!name)
        return;
    if (Context* c = Find(name)) {
        c->data = data;
        c->test = test;
        return;
    }
    s_contexts.push_back({name, data, test});
}

void IMRefreshContexts(void)
{
    ++s_refreshes;
}

uint32_t IMRefreshCount(void)
{
    return s_refreshes;
}

int32_t IMTestContext(const char* name, int32_t* level)
{
    Context* c = Find(name);
    if (!c || !c->test)
        return -1;
    int32_t ignored = 0;
    return c->test(c->data, c->name.c_str(), level ? level : &ignored);
}
