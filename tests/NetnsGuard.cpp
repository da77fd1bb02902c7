// Linked into every test that runs in a private network namespace. Such a test adds network
// interfaces and sends broadcasts; started by hand outside its namespace it would do both on the
// machine's own network. So before any test runs, the process checks that it is not in the
// network namespace of the machine (that of process 1) and stops at once if it is.

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <sys/stat.h>

namespace {

bool InMachineNamespace() {
    struct stat own {};
    struct stat machine {};
    if (stat("/proc/self/ns/net", &own) == 0 && stat("/proc/1/ns/net", &machine) == 0)
        return own.st_ino == machine.st_ino && own.st_dev == machine.st_dev;
    // Process 1's namespace cannot be read (not root, or inside a user namespace of its own):
    // only the wrapper's mark tells.
    return std::getenv("LUMIVANTA_PRIVATE_NETNS") == nullptr;
}

const bool kChecked = [] {
    if (InMachineNamespace()) {
        std::fputs("This test changes network interfaces and sends broadcasts: run it through ctest, "
                   "or as tests/in-netns.sh <test>, never on the machine's own network.\n",
                   stderr);
        _exit(2);
    }
    return true;
}();

} // namespace
