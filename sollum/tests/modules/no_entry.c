/* no_entry.c -- a shared object that is no module: it lacks the entry point. */
__attribute__((visibility("default"))) int NotAModule(void)
{
    return 42;
}
