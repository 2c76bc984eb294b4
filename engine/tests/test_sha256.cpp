#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/sha256.h"

namespace {

std::string hex(const std::string &data) {
    char out[65];
    sha256_hex(data.data(), data.size(), out);
    return out;
}

// The FIPS 180-4 example messages.
TEST(Sha256, FipsExamples) {
    EXPECT_EQ(hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, PiecewiseUpdatesMatchOneShot) {
    std::string msg;
    for (int i = 0; i < 200; ++i)
        msg += static_cast<char>(i * 7);
    for (size_t cut : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 130u}) {
        kr_sha256 s;
        uint8_t d[32];
        char out[65];
        kr_sha256_init(&s);
        kr_sha256_update(&s, msg.data(), cut);
        kr_sha256_update(&s, msg.data() + cut, msg.size() - cut);
        kr_sha256_final(&s, d);
        kr_hex_digest(d, out);
        EXPECT_EQ(std::string(out), hex(msg)) << cut;
    }
}

std::string portable_hex(const std::string &data) {
    kr_sha256 s;
    uint8_t d[32];
    char out[65];
    kr_sha256_init(&s);
    s.portable = 1;
    kr_sha256_update(&s, data.data(), data.size());
    kr_sha256_final(&s, d);
    kr_hex_digest(d, out);
    return out;
}

// Where the processor has SHA instructions they are used; the portable rounds give the same
// digests, for every length of final block.
TEST(Sha256, PortableRoundsAgreeWithTheProcessors) {
    EXPECT_EQ(portable_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::string msg;
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(portable_hex(msg), hex(msg)) << i;
        msg += static_cast<char>(i * 131 + 17);
    }
}

// The digests of a run of texts, each hashed on from the blocks it shares with the one before,
// are those of the texts on their own: shared beginnings of every length, shorter and longer
// texts, one past the blocks that are kept.
TEST(Sha256, RunOfTextsHashesEachTextWhole) {
    static kr_sha256_run run{};
    std::string base;
    for (int i = 0; i < 3000; ++i)
        base += static_cast<char>('A' + (i * 7) % 26);
    struct Case {
        size_t length, changed_at;
    } cases[] = {{600, 600},   {600, 600}, {600, 150}, {700, 650},   {640, 639},
                 {640, 64},    {128, 128}, {1000, 0},  {2100, 2100}, {2100, 2050},
                 {2200, 1500}, {0, 0},     {65, 65}};
    for (const Case &c : cases) {
        std::string text = base.substr(0, c.length);
        if (c.changed_at < c.length) text[c.changed_at] = '#';
        char out[65];
        sha256_run_hex(&run, text.data(), text.size(), out);
        EXPECT_EQ(std::string(out), hex(text)) << c.length << " " << c.changed_at;
    }
}

// Texts hashed side by side in batches of every size, each on from what it shares with the
// run's last text before its batch: every digest is the text's own, with each kind of rounds and
// whatever the batch before it left in the run (the last text of a batch longer than the blocks
// kept, texts of no bytes and of every length of last block).
TEST(Sha256, TextsHashedSideBySideGiveEachTextsDigest) {
    std::string base;
    for (int i = 0; i < 2300; ++i)
        base += static_cast<char>('a' + (i * 11) % 26);
    std::vector<std::string> texts;
    for (int i = 0; i < 40; ++i) {
        size_t length = static_cast<size_t>((i * 173) % 700);
        if (i % 13 == 7) length = 2200;
        std::string t = base.substr(0, length);
        if (length && i % 3) t[(static_cast<size_t>(i) * 97) % length] = '#';
        texts.push_back(t);
    }
    for (kr_sha256_rounds rounds : {KR_SHA256_FASTEST, KR_SHA256_PORTABLE, KR_SHA256_SIDE_BY_SIDE})
        for (int batch : {1, 3, 8, 11}) {
            static kr_sha256_run run;
            run = kr_sha256_run{};
            run.rounds = rounds;
            for (size_t first = 0; first < texts.size(); first += static_cast<size_t>(batch)) {
                int n = static_cast<int>(std::min(texts.size() - first, size_t(batch)));
                std::vector<const char *> p;
                std::vector<size_t> lengths;
                for (int j = 0; j < n; ++j) {
                    p.push_back(texts[first + static_cast<size_t>(j)].data());
                    lengths.push_back(texts[first + static_cast<size_t>(j)].size());
                }
                std::vector<char[65]> out(static_cast<size_t>(n));
                sha256_run_hex_many(&run, p.data(), lengths.data(), n, out.data());
                for (int j = 0; j < n; ++j)
                    EXPECT_EQ(std::string(out[static_cast<size_t>(j)]),
                              hex(texts[first + static_cast<size_t>(j)]))
                        << "rounds " << rounds << ", batch " << batch << ", text " << first + j;
            }
        }
}

} // namespace
