// A shared library that exports nothing a plug-in needs.
extern "C" __attribute__((visibility("default"))) int kitNothing()
{
    return 0;
}
