/*
 * Turns the command line into one vfy_command_line, or into a refusal with its reason, and prints
 * nothing itself. The command word sets the shape: ds takes exactly two files, while record and
 * check take a bundle and then options in any order. For record a bare -- must follow, and the
 * words after it are copied unread.
 */
#include "verify/args.h"

#include <cstring>

namespace {

// The command is VFY_BAD by default, so setting the reason is enough; arguments parsed so far are
// dropped.
vfy_command_line bad(const std::string &why) {
    vfy_command_line c;
    c.why = why;
    return c;
}

} // namespace

vfy_command_line vfy_parse_args(int argc, char **argv) {
    vfy_command_line c;
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        c.command = VFY_HELP;
        return c;
    }
    if (argc < 2) return bad("name a command: record, check or ds");
    std::string command = argv[1];
    if (command == "ds") {
        if (argc != 4) return bad("ds takes two files");
        c.command = VFY_DS;
        c.ds_a = argv[2];
        c.ds_b = argv[3];
        return c;
    }
    if (command != "record" && command != "check") return bad("unknown command '" + command + "'");
    if (argc < 3) return bad("name the bundle");
    vfy_args &args = c.args;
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
        // An option in the last place has no value and is refused below: a final --kr is reported
        // as unknown.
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
            return bad("unknown argument '" + w + "'");
        }
    }
    if (command == "check") {
        c.command = VFY_CHECK;
        return c;
    }
    if (!options_follow) return bad("record needs -- and the kr options");
    for (; i < argc; ++i)
        args.kr_options.emplace_back(argv[i]);
    c.command = VFY_RECORD;
    return c;
}
