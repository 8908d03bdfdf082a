// Runs a fuzz target once over every file of its seed corpus, so the targets are exercised by
// the ordinary test suite (and under the sanitizers) without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path root(argv[i]);
        if (!std::filesystem::exists(root)) continue;
        std::vector<std::filesystem::path> paths;
        if (std::filesystem::is_directory(root)) {
            for (auto& e : std::filesystem::recursive_directory_iterator(root))
                if (e.is_regular_file()) paths.push_back(e.path());
        } else {
            paths.push_back(root);
        }
        for (auto& p : paths) {
            std::ifstream in(p, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++files;
        }
    }
    // Truncations of nothing and of one byte are always worth a run.
    LLVMFuzzerTestOneInput(nullptr, 0);
    uint8_t one = 0;
    LLVMFuzzerTestOneInput(&one, 1);
    std::printf("replayed %d corpus files\n", files);
    return 0;
}
