// A plain driver for the fuzz targets where the compiler has no libFuzzer: the seeds of the given
// folders, then mutations of them (bytes changed, cut out, doubled, seeds spliced) with a fixed
// seed, for a number of runs or seconds. Arguments as libFuzzer's: -runs=N -max_total_time=S
// -seed=N, folders.
#include "tests/fuzz/FuzzTarget.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Builds one input from a seed picked at random, then applies one to eight edits of six kinds.
// Every draw comes from the one generator, so the same -seed and seed files give the same sequence
// of inputs.
TBytes Mutate(const std::vector<TBytes>& seeds, std::mt19937& random)
{
    TBytes bytes = seeds[random() % seeds.size()];
    // random() % 8 gives 0..7, so at least one edit is made.
    const int steps = 1 + static_cast<int>(random() % 8);
    for (int step = 0; step < steps; ++step) {
        // An empty input uses position 0 so that the insert and splice cases still work; the
        // replace and bit-flip cases check for emptiness themselves.
        const size_t at = bytes.empty() ? 0 : random() % bytes.size();
        switch (random() % 6) {
        case 0:
            if (!bytes.empty())
                bytes[at] = static_cast<uint8_t>(random());
            break;
        case 1:
            if (!bytes.empty())
                bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
            break;
        case 2: {  // a run cut out
            // The count is capped by the bytes after `at`, so erase never runs past the end. On an
            // empty input the count is 0.
            const size_t count = std::min<size_t>(bytes.size() - at, random() % 16);
            bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
            break;
        }
        case 3: {  // a run doubled
            const size_t count = std::min<size_t>(bytes.size() - at, random() % 16);
            // The run is copied out first, because inserting into `bytes` may reallocate it and
            // invalidate iterators into it.
            const TBytes run(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
            break;
        }
        case 4: {  // a byte that means something to a parser
            static const uint8_t telling[] = {'\r', '\n', 0, ':', ',', ';', '=', ' ', '[', ']', '/', '%', '-', '0', '9', 0xFF, 0x7F};
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), telling[random() % sizeof telling]);
            break;
        }
        default: {  // the tail of another seed
            const TBytes& other = seeds[random() % seeds.size()];
            const size_t from = other.empty() ? 0 : random() % other.size();
            // Keeps the bytes before `at` and replaces the rest with the tail of another seed
            // (possibly the same one) from `from`. An empty other seed only truncates.
            bytes.resize(at);
            bytes.insert(bytes.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
            break;
        }
        }
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    long long runs = -1;
    double seconds = -1;
    unsigned seed = 20261214;
    std::vector<TBytes> seeds;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // rfind at position 0 matches only at the start, so this is a prefix test. Unknown options
        // and arguments that are not folders are ignored.
        if (arg.rfind("-runs=", 0) == 0)
            runs = std::stoll(arg.substr(6));
        else if (arg.rfind("-max_total_time=", 0) == 0)
            seconds = std::stod(arg.substr(16));
        else if (arg.rfind("-seed=", 0) == 0)
            seed = static_cast<unsigned>(std::stoul(arg.substr(6)));
        else if (arg[0] != '-' && std::filesystem::is_directory(arg))
            for (const auto& file : std::filesystem::directory_iterator(arg)) {
                std::ifstream in(file.path(), std::ios::binary);
                seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
    }
    // With no seed folder, one empty input becomes the only seed, so Mutate always has a seed to
    // choose.
    if (seeds.empty())
        seeds.emplace_back();
    // With neither limit the run defaults to 10000 mutated inputs. With both, whichever is reached
    // first ends it.
    if (runs < 0 && seconds < 0)
        runs = 10000;
    // Every seed is run unchanged before any mutation.
    for (const TBytes& input : seeds)
        LLVMFuzzerTestOneInput(input.data(), input.size());
    // The generator is created after the seed runs, so the mutated sequence depends only on -seed
    // and the seed files.
    std::mt19937 random(seed);
    const auto start = std::chrono::steady_clock::now();
    long long done = 0;
    for (;; ++done) {
        if (runs >= 0 && done >= runs)
            break;
        // Elapsed time is checked only between inputs, so one slow input can carry the run past
        // the limit.
        if (seconds >= 0 && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds)
            break;
        const TBytes input = Mutate(seeds, random);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    // Reaching this line means no FUZZ_CHECK aborted. The count covers mutated runs only, not the
    // seed runs.
    std::printf("%lld runs of %zu seeds, no broken promise\n", done, seeds.size());
    return 0;
}
