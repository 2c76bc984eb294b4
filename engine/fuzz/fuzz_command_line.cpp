// Any bytes as the command line: the words (split at zero bytes and newlines, at most 40) are
// read into the context and checked as the entry reads them; no option reads outside its word
// or the line, whatever the values, and a refusal is a status, never a crash.
#include <string>
#include <vector>

#include "entry/options.h"
#include "fuzz_support.h"
#include "machine/ctx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<std::string> words{"kr"};
    std::string word;
    for (size_t i = 0; i <= size && words.size() < 40; ++i) {
        if (i == size || data[i] == 0 || data[i] == '\n') {
            if (!word.empty() || i < size) words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    static kr_ctx ctx;
    kr_ctx_reset(&ctx);
    kr_entry_opts opts{};
    FILE *saved_out = stdout;
    FILE *null_out = std::fopen("/dev/null", "w");
    if (null_out) stdout = null_out;
    {
        kr_fuzz::Quiet quiet;
        int r = kr_parse_command_line(&ctx, &opts, static_cast<int>(words.size()), argv.data());
        if (r == KR_PARSE_CONTINUE) kr_check_options(&ctx);
    }
    stdout = saved_out;
    if (null_out) std::fclose(null_out);
    return 0;
}
