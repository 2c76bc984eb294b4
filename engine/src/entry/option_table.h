// The table of kr's options as the player reads them: the usage text of --help is printed from
// it, and the build turns it into the manual page kr(6), so the two cannot drift apart.
#pragma once

#include <cstddef>

enum kr_help_kind { KR_HELP_OPTION, KR_HELP_KEY };

struct kr_option_help {
    kr_help_kind kind;
    const char *name;    // "--script", "--renderer=R", or a key ("Ctrl-Q")
    const char *value;   // the placeholder of a value option ("FILE"), or null
    const char *summary; // one line, as the usage text shows it
    int in_usage;        // 0: listed in the manual only
};

extern const kr_option_help KR_OPTION_HELP[];
extern const size_t KR_OPTION_HELP_COUNT;
