// kr-verify: records a headless run of kr as a bundle, checks a bundle against a run on the
// user's own files, and compares two DS dumps (docs/verify.md).
#include <cstdio>
#include <cstring>
#include <string>

#include "verify/args.h"
#include "verify/verify.h"

namespace {

// Goes to standard output when help was asked for, and to standard error after a command line that
// could not be used.
const char USAGE[] =
    "kr-verify - proves that a run of kr does what a recorded run did\n"
    "usage:\n"
    "  kr-verify record BUNDLE [--kr PATH] -- KR-OPTIONS...\n"
    "      run kr headless with the options (they need --script FILE) on scratch copies of its\n"
    "      data and save directories, and write the verification bundle BUNDLE\n"
    "  kr-verify check BUNDLE [--data-dir D] [--save-dir S] [--kr PATH]\n"
    "      run the bundle again on the files in D (default .) and S (default saves): PASS, or\n"
    "      the first step where the two runs part\n"
    "  kr-verify ds A B\n"
    "      compare two --dump-ds files, the differing bytes by their names\n"
    "exit status: 0 PASS or the same, 1 a divergence or a difference, 2 a bad bundle or bad "
    "input\n";

// The reason may be null, and then only the usage text is printed. Returning 2 keeps a bad command
// line apart from status 1, which means a divergence or a difference.
int usage(const char *why) {
    if (why) std::fprintf(stderr, "kr-verify: %s\n", why);
    std::fputs(USAGE, stderr);
    return 2;
}

} // namespace

// Parsing picks the command, and what its handler returns becomes the exit status. A command value
// without its own case ends in usage with the parser's reason.
int main(int argc, char **argv) {
    vfy_command_line c = vfy_parse_args(argc, argv);
    switch (c.command) {
    case VFY_HELP:
        std::fputs(USAGE, stdout);
        return 0;
    case VFY_DS:
        return vfy_ds(c.ds_a, c.ds_b);
    case VFY_CHECK:
        return vfy_check(c.args);
    case VFY_RECORD:
        return vfy_record(c.args);
    default:
        return usage(c.why.c_str());
    }
}
