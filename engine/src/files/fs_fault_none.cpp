// The engine's answer to the fault hook of files/fs.h: every call is made. A test program that
// links its own kr_fs_fault (engine/tests/fs_fault.cpp) replaces this one.
#include "files/fs.h"

int kr_fs_fault(kr_fs_op) {
    return 0;
}
