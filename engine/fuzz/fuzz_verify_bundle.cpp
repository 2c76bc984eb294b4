// Any bytes as a kr-verify bundle: the head reader, the step lines, the run rebuilt from them
// and the key names of the script stay inside their bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "verify/bundle.h"
#include "verify/names.h"
#include "verify/steps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (!in) return 0;
    vfy_lines lines;
    lines.attach(in);
    vfy_bundle_head head;
    std::string line, why;
    if (vfy_bundle_read_head(&lines, &head, &line, &why)) {
        vfy_script_keys(head.script);
        vfy_run run;
        vfy_log_head log_head;
        vfy_json j;
        bool first = true;
        do {
            int status;
            if (vfy_bundle_exit_line(line, &status)) break;
            if (!vfy_json_parse(line.data(), line.size(), &j, &why)) break;
            if (first) {
                if (!vfy_log_head_from_json(j, &log_head, &why)) break;
                first = false;
                continue;
            }
            vfy_step step;
            if (!vfy_step_from_json(j, &step, &why)) break;
            vfy_run_apply(&run, step);
            vfy_with_digests(line, vfy_run_digests(run, log_head));
            vfy_without_digests(line);
        } while (lines.next(&line) > 0);
    }
    std::fclose(in);
    return 0;
}
