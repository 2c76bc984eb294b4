// The first place where a run and its bundle part, in words: the step, the key that led to it,
// what differs (screen, state, mirror, draws), the screen rows of both, the first draw that
// differs by its site, and every DS byte that differs by its name in the DS map.
#pragma once

#include <string>

#include "verify/bundle.h"
#include "verify/session.h"

// Reads the bundle and the run's step log again up to their first differing line (index, from
// the step log's first line) and explains it on standard output: 1, or 2 when a line there
// cannot be read.
int vfy_explain(const std::string &bundle_path, const vfy_bundle_head &head, const vfy_session &s,
                const vfy_process &p, size_t index);
