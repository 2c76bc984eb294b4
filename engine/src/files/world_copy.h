// The player's copy of the demonstration world. The game writes its sector files back into the
// world it plays, so an installed (read-only) world is played from a copy in the user's data
// folder. A newer source refreshes the copy file by file, and a file the game has written
// stays: the record ".kr-copied" in the copy holds the SHA-256 of each file as it was copied,
// and a file that no longer matches it was changed since.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr const char *KR_COPY_RECORD = ".kr-copied";
inline constexpr int KR_COPY_FILES_MAX = 1024;
inline constexpr size_t KR_COPY_NAME_MAX = 64;         // names of up to 63 characters
inline constexpr long long KR_COPY_FILE_MAX = 1 << 20; // bytes of one world file

struct kr_copy_entry {
    char name[KR_COPY_NAME_MAX];
    uint8_t sha256[32];
};

// The record as read: at most KR_COPY_FILES_MAX entries; lines that are not "<64 hex digits>
// <name>" are skipped.
struct kr_copy_record {
    kr_copy_entry entries[KR_COPY_FILES_MAX];
    int count;
};

int kr_copy_record_parse(const uint8_t *bytes, size_t size, kr_copy_record *record);

struct kr_copy_report {
    int copied;           // new in the copy
    int updated;          // replaced by the source's newer version
    int kept;             // changed by the game since they were copied: left as they are
    int same;             // already as in the source
    char kept_names[200]; // ", " between them, cut short with "..."
    char error[320];      // why the sync failed
};

// Brings copy (created with its parents when missing) in step with the regular files at the top
// of source. Returns 0, or -1 with the reason in report->error.
int kr_world_copy_sync(const char *source, const char *copy, kr_copy_report *report);

// True when a file of source stands in copy with other bytes (the game wrote it), or is missing.
bool kr_world_copy_changed(const char *source, const char *copy);

// Sets the copy aside, renamed "<copy>.old-N" with the first N from 1 that is free (its path in
// aside), and makes a new copy of source in its place. 0; -1 with the reason in report->error
// (the copy is then as it was, or still aside when only the new copy failed).
int kr_world_copy_afresh(const char *source, const char *copy, char *aside, size_t size,
                         kr_copy_report *report);
