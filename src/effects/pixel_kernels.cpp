// Chooses the row kernels from the processor once, unless the plain ones are forced.
#include "effects/pixel_kernels.h"

#include <atomic>
#include <cstring>
#include <optional>
#include <string>

#include "platform/environment.h"

namespace tessaroy {

namespace {

// The tests run from the widest set down, so the first that passes is the best. On processors
// other than x86 no test is built and the reference remains.
KernelLevel BestLevel() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"))
        return KernelLevel::kAvx512;
    if (__builtin_cpu_supports("avx2")) return KernelLevel::kAvx2;
    if (__builtin_cpu_supports("sse2")) return KernelLevel::kSse2;
#endif
    return KernelLevel::kReference;
}

}  // namespace

KernelLevel LevelForSetting(const char* plainKernels) {
    // A null pointer, an empty string or a value such as "0" or "true" falls through to the best
    // level.
    if (plainKernels && std::strcmp(plainKernels, "1") == 0) return KernelLevel::kReference;
    return BestLevel();
}

namespace {

std::atomic<int32_t>& Level() {
    // Initialised on the first call, so the environment is read once; SetKernelLevel comes through
    // here too and then overwrites that choice.
    static std::atomic<int32_t> level{[] {
        const std::optional<std::string> plain = EnvironmentValue("TESSAROY_PLAIN_KERNELS");
        return static_cast<int32_t>(LevelForSetting(plain ? plain->c_str() : nullptr));
    }()};
    return level;
}

}  // namespace

bool KernelLevelSupported(KernelLevel level) {
    // Relies on the enumerators rising with capability. BestLevel ignores the environment, so a
    // level counts as supported even while the plain kernels are forced.
    return static_cast<int32_t>(level) <= static_cast<int32_t>(BestLevel());
}

// Does not check support: a table above BestLevel would run instructions the processor lacks, so
// ask KernelLevelSupported first.
const PixelKernels& KernelsFor(KernelLevel level) {
    switch (level) {
        case KernelLevel::kAvx512:
            return Avx512Kernels();
        case KernelLevel::kAvx2:
            return kAvx2Kernels;
        case KernelLevel::kSse2:
            return kSse2Kernels;
        default:
            return kReferenceKernels;
    }
}

KernelLevel SetKernelLevel(KernelLevel level) {
    if (!KernelLevelSupported(level)) level = BestLevel();
    Level().store(static_cast<int32_t>(level));
    return level;
}

KernelLevel ActiveKernelLevel() {
    return static_cast<KernelLevel>(Level().load());
}

const PixelKernels& ActiveKernels() {
    return KernelsFor(ActiveKernelLevel());
}

void ForcePlainKernels(bool on) {
    SetKernelLevel(on ? KernelLevel::kReference : BestLevel());
}

}  // namespace tessaroy
