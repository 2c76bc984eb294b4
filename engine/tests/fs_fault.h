// The test file system: linked into a test or fuzz program in place of the engine's own answer
// to the fault hook of files/fs.h, it counts every open, write, fsync, close, rename and
// directory sync, and fails the Nth of a kind with a chosen error, once or from N on.
#pragma once

#include "files/fs.h"

namespace kr_fault {

struct plan {
    kr_fs_op op;
    int nth;      // the call of that kind, counted from 1 since arm()
    int error;    // ENOSPC, EIO, EACCES ...
    bool from_on; // every later call of that kind fails too
};

// Up to four faults at once; the counts start again from zero.
void arm(const plan *faults, int count);
void disarm();            // no faults; the counts start again from zero
int calls(kr_fs_op op);   // calls of that kind since arm() or disarm()
int injected();           // failures made since then
void skip_syncs(bool on); // fsync and directory sync answer success without touching the disk
const char *op_name(kr_fs_op op);

} // namespace kr_fault
