// The fault hook of the test file system (fs_fault.h). One process-wide table: the hook has no
// context to carry it, and only test and fuzz programs link this file.
#include "fs_fault.h"

namespace {

struct fault_table {
    kr_fault::plan faults[4];
    int count;
    int calls[KR_FS_OP_COUNT];
    int injected;
    bool skip_syncs;
};

fault_table table;

} // namespace

int kr_fs_fault(kr_fs_op op) {
    if (op < 0 || op >= KR_FS_OP_COUNT) return 0;
    int n = ++table.calls[op];
    for (int i = 0; i < table.count; ++i) {
        const kr_fault::plan &f = table.faults[i];
        if (f.op == op && (n == f.nth || (f.from_on && n > f.nth))) {
            table.injected++;
            return f.error;
        }
    }
    if (table.skip_syncs && (op == KR_FS_OP_FSYNC || op == KR_FS_OP_DIRSYNC)) return KR_FS_SKIP;
    return 0;
}

namespace kr_fault {

void arm(const plan *faults, int count) {
    bool skip = table.skip_syncs;
    table = fault_table{};
    table.skip_syncs = skip;
    for (int i = 0; i < count && i < 4; ++i)
        table.faults[table.count++] = faults[i];
}

void disarm() {
    arm(nullptr, 0);
}

int calls(kr_fs_op op) {
    return op >= 0 && op < KR_FS_OP_COUNT ? table.calls[op] : 0;
}

int injected() {
    return table.injected;
}

void skip_syncs(bool on) {
    table.skip_syncs = on;
}

const char *op_name(kr_fs_op op) {
    static const char *const names[] = {"open", "write", "fsync", "close", "rename", "dirsync"};
    return op >= 0 && op < KR_FS_OP_COUNT ? names[op] : "?";
}

} // namespace kr_fault
