// scramble: turns a file into the game's scrambled form and back.
//   scramble encode IN OUT      OUT is 20 bytes longer than IN
//   scramble decode IN OUT      fails on a file that is not a scrambled block
// Paths are host paths.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "engine/StreamScrambler.h"
#include "platform/Random.h"

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "scramble: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "encode") != 0 && std::strcmp(argv[1], "decode") != 0))
        return Fail("usage: scramble encode|decode IN OUT");
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) return Fail(std::string(argv[2]) + ": cannot open");
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || bytes.size() > size_t(INT32_MAX - 20)) return Fail(std::string(argv[2]) + ": cannot read");
    MemoryFile input, output;
    input.SetBufferSize(int32_t(bytes.size()));
    if (!bytes.empty()) {
        if (!input.GetBuffer()) return Fail("out of memory");
        std::memcpy(input.GetBuffer(), bytes.data(), bytes.size());
    }
    StreamScrambler scrambler;
    if (argv[1][0] == 'e') {
        // A seed of whole seconds gives files scrambled in the same second one key.
        std::random_device entropy;
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        platform::SRand(entropy() ^ uint32_t(now) ^ uint32_t(uint64_t(now) >> 32));
        if (const EngineError e = scrambler.EncodeFile(&input, &output))
            return Fail("cannot encode (code " + std::to_string(e) + ")");
    } else if (const EngineError e = scrambler.DecodeFile(&input, &output)) {
        return Fail(std::string(argv[2]) + (e == kEngineErrorHeader ? ": not a scrambled file"
                                            : e == kEngineErrorOutputSmall ? ": too short for a scrambled file"
                                                                           : ": cannot decode"));
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    if (output.GetBufferSize() > 0) out.write(output.GetBuffer(), output.GetBufferSize());
    out.close();
    if (!out) return Fail(std::string(argv[3]) + ": cannot write");
    return 0;
}
