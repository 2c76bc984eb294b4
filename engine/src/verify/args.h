// kr-verify's command line: the command and its arguments, or why they are refused.
#pragma once

#include <string>

#include "verify/verify.h"

enum vfy_command { VFY_HELP, VFY_RECORD, VFY_CHECK, VFY_DS, VFY_BAD };

struct vfy_command_line {
    vfy_command command = VFY_BAD;
    vfy_args args;
    std::string ds_a, ds_b; // the two files of ds
    std::string why;        // for VFY_BAD
};

vfy_command_line vfy_parse_args(int argc, char **argv);
