// Every store a target makes goes through the test file system with its syncs skipped.
#include "fs_fault.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    kr_fault::skip_syncs(true);
    return 0;
}
