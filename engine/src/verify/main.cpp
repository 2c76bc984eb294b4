// kr-verify: records a headless run of kr as a bundle, checks a bundle against a run on the
// user's own files, and compares two DS dumps (docs/verify.md).
#include <cstdio>
#include <cstring>
#include <string>

#include "verify/verify.h"

namespace {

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
    "exit status: 0 PASS or the same, 1 a divergence or a difference, 2 a bad bundle or bad input\n";

int usage(const char *why) {
    if (why) std::fprintf(stderr, "kr-verify: %s\n", why);
    std::fputs(USAGE, stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (argc < 2) return usage("name a command: record, check or ds");
    std::string command = argv[1];
    if (command == "ds") {
        if (argc != 4) return usage("ds takes two files");
        return vfy_ds(argv[2], argv[3]);
    }
    if (command != "record" && command != "check") return usage(("unknown command '" + command + "'").c_str());
    if (argc < 3) return usage("name the bundle");
    vfy_args args;
    args.argv0 = argv[0];
    args.bundle = argv[2];
    int i = 3;
    bool options_follow = false;
    for (; i < argc; ++i) {
        std::string w = argv[i];
        if (w == "--" && command == "record") {
            options_follow = true;
            ++i;
            break;
        }
        bool has_value = i + 1 < argc;
        if (w == "--kr" && has_value) {
            args.kr = argv[++i];
        } else if (w == "--data-dir" && has_value && command == "check") {
            args.has_data = true;
            args.data_dir = argv[++i];
        } else if (w == "--save-dir" && has_value && command == "check") {
            args.has_save = true;
            args.save_dir = argv[++i];
        } else {
            return usage(("unknown argument '" + w + "'").c_str());
        }
    }
    if (command == "check") return vfy_check(args);
    if (!options_follow) return usage("record needs -- and the kr options");
    for (; i < argc; ++i) args.kr_options.emplace_back(argv[i]);
    return vfy_record(args);
}
