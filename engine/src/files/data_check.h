// The check of a game folder (kr --check-data): every file the engine would read there, with
// the verdict of what it would find, and the save folder. Nothing here prints: each item
// reaches the caller as one line of text through a callback, and the summary as a record.
#pragma once

#include <cstddef>

struct kr_ctx;

enum kr_check_verdict {
    KR_CHECK_PRESENT,
    KR_CHECK_LONG, // longer than the engine reads; the rest is kept
    KR_CHECK_MISSING,
    KR_CHECK_SHORT,       // shorter than the engine reads
    KR_CHECK_NOT_REGULAR, // a folder, a named pipe or a device where a file belongs
    KR_CHECK_UNREADABLE,
    KR_CHECK_UNUSABLE, // present but of the wrong kind (an executable without the tile table)
    KR_CHECK_VERDICTS
};

// What an item's verdict means for the game.
enum kr_check_weight {
    KR_CHECK_FINE,  // nothing to do
    KR_CHECK_LACK,  // the game goes on without it (no creatures in a sector, no title picture)
    KR_CHECK_FAULT, // needed, or damaged: the game fails where it reads it
};

struct kr_check_line {
    kr_check_verdict verdict;
    kr_check_weight weight;
    const char *item;   // the file as the engine spells it ("mapx30"), or what it is ("executable")
    const char *detail; // the rest of the line, for the player
};

inline constexpr size_t KR_CHECK_LACKS_MAX = 480;

struct kr_check_summary {
    int items;
    int count[KR_CHECK_VERDICTS];
    int lacks;                        // items of weight KR_CHECK_LACK
    int faults;                       // items of weight KR_CHECK_FAULT
    char lacking[KR_CHECK_LACKS_MAX]; // what the game will lack, "; " between the kinds
};

using kr_check_emit = void (*)(void *arg, const kr_check_line *line);

// Checks the content directory (--data-dir, or ".") and the save directory of the context as
// a run would use them, with --cleanroom and --ega taken into account. Opens no file that is
// not a regular one. Returns 0 when everything the game needs is there, else 1.
int kr_check_data(const kr_ctx *ctx, kr_check_emit emit, void *arg, kr_check_summary *summary);
// Only the save folder and PLAYER lines of that check.
int kr_check_saves(const kr_ctx *ctx, kr_check_emit emit, void *arg, kr_check_summary *summary);

// The line that follows a start-up failure about the game folder: "kr: to see what the game
// folder has and lacks, run: kr --check-data ..." with the folder options of the run, each
// word quoted for the shell where it needs it. Returns the length, as snprintf.
int kr_check_data_hint(const kr_ctx *ctx, char *buf, size_t size);

// "present", "long", "missing", "short", "not a regular file", "unreadable", "unusable".
const char *kr_check_verdict_text(kr_check_verdict verdict);
