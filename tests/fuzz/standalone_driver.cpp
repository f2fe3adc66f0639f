// The fuzz targets' engine where libFuzzer is not at hand (no clang): it replays the seed
// corpus, then feeds the target random mutations of it until a count of runs or a time is
// reached. No coverage guides it, so it finds less than libFuzzer does, but the same target
// runs under the same sanitizers, and the same command line works with either engine:
//
//   fuzz_NAME [-max_total_time=S] [-runs=N] [-seed=N] [-max_len=N] [-timeout=S]
//             [-artifact_prefix=P] CORPUS_FOLDER_OR_FILE...
//
// Given files only, it replays them and stops (as libFuzzer does with a crash file). An input
// that crashes, fails a check or runs longer than -timeout is written to P + "crash-..." or
// P + "timeout-..." before the process ends.
#include <signal.h>
#include <sys/time.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#if defined(__has_include)
#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define VARNHOLD_HAS_SANITIZER_CALLBACK 1
#endif
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Options {
    double seconds = 0;  // 0: no limit
    long long runs = -1;  // -1: no limit
    unsigned seed = 0;  // 0: from the clock
    std::size_t max_len = 4096;
    unsigned timeout = 10;
    std::string artifact_prefix = "./";
    std::vector<std::string> paths;
};

// The input being run, for the reports of a crash or a hang: fixed storage, written from a
// signal handler with write() only.
const Bytes* g_current = nullptr;
std::string g_crash_file;
std::string g_timeout_file;
volatile sig_atomic_t g_ticks = 0;
volatile sig_atomic_t g_run_started = 0;
unsigned g_timeout = 10;

void save_current(const std::string& file) {
    if (!g_current || file.empty()) return;
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    const std::uint8_t* data = g_current->data();
    std::size_t left = g_current->size();
    while (left > 0) {
        const ssize_t n = write(fd, data, left);
        if (n <= 0) break;
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    close(fd);
    const char note[] = "\nfuzz: the input is saved as ";
    (void)!write(2, note, sizeof note - 1);
    (void)!write(2, file.c_str(), file.size());
    (void)!write(2, "\n", 1);
}

void on_death() { save_current(g_crash_file); }

extern "C" void on_abort(int) {
    on_death();
    signal(SIGABRT, SIG_DFL);
    abort();
}

// Once a second: an input that has run `timeout` seconds hangs.
extern "C" void on_tick(int) {
    g_ticks = g_ticks + 1;
    if (g_current && g_ticks - g_run_started > static_cast<sig_atomic_t>(g_timeout)) {
        const char note[] = "\nfuzz: an input ran longer than the timeout\n";
        (void)!write(2, note, sizeof note - 1);
        save_current(g_timeout_file);
        _exit(70);
    }
}

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

Options read_options(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const std::string value = a.substr(a.find('=') + 1);
        if (starts_with(a, "-max_total_time=")) o.seconds = std::atof(value.c_str());
        else if (starts_with(a, "-runs=")) o.runs = std::atoll(value.c_str());
        else if (starts_with(a, "-seed=")) o.seed = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
        else if (starts_with(a, "-max_len=")) o.max_len = static_cast<std::size_t>(std::atoll(value.c_str()));
        else if (starts_with(a, "-timeout=")) o.timeout = static_cast<unsigned>(std::atoi(value.c_str()));
        else if (starts_with(a, "-artifact_prefix=")) o.artifact_prefix = value;
        else if (starts_with(a, "-rss_limit_mb=")) continue;  // the sanitizers keep the memory in check
        else if (starts_with(a, "-")) std::fprintf(stderr, "fuzz: %s is not an option of this engine; ignored\n", a.c_str());
        else o.paths.push_back(a);
    }
    return o;
}

Bytes read_bytes(const std::filesystem::path& path, std::size_t max_len) {
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > max_len) bytes.resize(max_len);
    return bytes;
}

void run(const Bytes& input) {
    g_current = &input;
    g_run_started = g_ticks;
    LLVMFuzzerTestOneInput(input.data(), input.size());
    g_current = nullptr;
}

// Bytes that the parsers treat specially, more likely than any other byte.
const std::uint8_t kSpecial[] = {'%', '&', '=', '?', '#', '@', ':', '/', '\\', '+', '"', '\'', ' ', '*',
                                 '.', '-', '0', 'x', '\n', '\r', '\t', '\0', 0x7F, 0x80, 0xFF};

class Mutator {
public:
    explicit Mutator(unsigned seed) : random_(seed) {}

    Bytes mutate(Bytes input, const std::vector<Bytes>& corpus, std::size_t max_len) {
        const int count = 1 + below(4);
        for (int i = 0; i < count; ++i) mutate_once(input, corpus);
        if (input.size() > max_len) input.resize(max_len);
        return input;
    }

    std::size_t below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

private:
    std::uint8_t some_byte() {
        return below(2) ? kSpecial[below(sizeof kSpecial)] : static_cast<std::uint8_t>(below(256));
    }

    void mutate_once(Bytes& b, const std::vector<Bytes>& corpus) {
        switch (below(7)) {
            case 0:  // flip a bit
                if (!b.empty()) b[below(b.size())] ^= static_cast<std::uint8_t>(1u << below(8));
                break;
            case 1:  // set a byte
                if (!b.empty()) b[below(b.size())] = some_byte();
                break;
            case 2:  // insert a byte
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(below(b.size() + 1)), some_byte());
                break;
            case 3: {  // erase a run
                if (b.empty()) break;
                const std::size_t at = below(b.size());
                const std::size_t n = 1 + below(std::min<std::size_t>(8, b.size() - at));
                b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
                break;
            }
            case 4: {  // repeat a run
                if (b.empty()) break;
                const std::size_t at = below(b.size());
                const std::size_t n = 1 + below(std::min<std::size_t>(16, b.size() - at));
                const Bytes run(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
                const std::size_t times = 1 + below(8);
                for (std::size_t t = 0; t < times; ++t)
                    b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
                break;
            }
            default: {  // splice in a piece of another input
                if (corpus.empty()) break;
                const Bytes& other = corpus[below(corpus.size())];
                if (other.empty()) break;
                const std::size_t from = below(other.size());
                const std::size_t n = 1 + below(other.size() - from);
                const std::size_t at = below(b.size() + 1);
                if (below(2)) b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(std::min(b.size(), at + n)));
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), other.begin() + static_cast<std::ptrdiff_t>(from),
                         other.begin() + static_cast<std::ptrdiff_t>(from + n));
                break;
            }
        }
    }

    std::mt19937 random_;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = read_options(argc, argv);
    g_crash_file = options.artifact_prefix + "crash-input";
    g_timeout_file = options.artifact_prefix + "timeout-input";
    g_timeout = options.timeout == 0 ? 1 : options.timeout;
#ifdef VARNHOLD_HAS_SANITIZER_CALLBACK
    __sanitizer_set_death_callback(on_death);
#endif
    signal(SIGABRT, on_abort);
    signal(SIGALRM, on_tick);
    itimerval tick{};
    tick.it_interval.tv_sec = 1;
    tick.it_value.tv_sec = 1;
    setitimer(ITIMER_REAL, &tick, nullptr);

    std::vector<Bytes> corpus;
    bool folders = false;
    for (const std::string& path : options.paths) {
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            folders = true;
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(path, error))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const auto& file : files) corpus.push_back(read_bytes(file, options.max_len));
        } else if (std::filesystem::is_regular_file(path, error)) {
            corpus.push_back(read_bytes(path, options.max_len));
        } else {
            std::fprintf(stderr, "fuzz: %s is neither a folder nor a file\n", path.c_str());
            return 2;
        }
    }
    for (const Bytes& input : corpus) run(input);
    std::printf("fuzz: replayed %zu inputs\n", corpus.size());
    if (!folders) return 0;
    if (corpus.empty()) corpus.push_back({});

    const unsigned seed = options.seed ? options.seed
                                       : static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    Mutator mutator(seed);
    const auto start = std::chrono::steady_clock::now();
    long long runs = 0;
    Bytes last = corpus[0];
    for (;; ++runs) {
        if (options.runs >= 0 && runs >= options.runs) break;
        // The clock is read every 256 runs only: a run is far shorter.
        if ((runs & 255) == 0 && options.seconds > 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= options.seconds)
            break;
        // Half of the runs mutate the last input further, so that changes pile up.
        const Bytes& base = mutator.below(2) ? last : corpus[mutator.below(corpus.size())];
        last = mutator.mutate(base, corpus, options.max_len);
        run(last);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("fuzz: %lld mutated runs in %.1f s (seed %u), no fault found\n", runs, seconds, seed);
    return 0;
}
