#include "security/crypto/MontgomeryMulx.h"

#include <atomic>
#include <cstddef>

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

namespace vantrel::detail {
namespace {
std::atomic<bool> g_enabled{true};
}  // namespace

void SetMulxEnabled(bool enabled) {
    g_enabled = enabled;
}

#if defined(__x86_64__) && defined(__GNUC__)

static_assert(offsetof(MulxOperands, y) == 64 && offsetof(MulxOperands, m) == 128 &&
              offsetof(MulxOperands, m0inv) == 192 && offsetof(MulxOperands, out) == 200);

namespace {

// Asks the processor itself: leaf 7, sub-leaf 0, EBX bit 8 is BMI2 (mulx) and
// bit 19 ADX (adcx, adox). Neither needs operating-system support.
bool ProcessorHasMulx() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_max(0, nullptr) < 7) {
        return false;
    }
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    constexpr unsigned kBmi2 = 1u << 8;
    constexpr unsigned kAdx = 1u << 19;
    return (ebx & kBmi2) != 0 && (ebx & kAdx) != 0;
}

}  // namespace

bool HasMulx() {
    static const bool has = ProcessorHasMulx();
    return has && g_enabled.load(std::memory_order_relaxed);
}

// One row of the interleaved (CIOS) method with the accumulator t0..t9 in
// registers: t += x_i * y on two carry chains (adox for the low halves, adcx
// for the high halves), then t += f * m with f = t0 * m0inv, which clears t0.
// The next row names the registers one step on, so t1..t9 become t0..t8 with
// no moves; t9 takes the register of the cleared t0.
// clang-format off
#define VT_MAC(off, lo, hi)                  \
    "mulxq " off "(%%rsi), %%rax, %%rdi\n\t" \
    "adoxq %%rax, %%" lo "\n\t"              \
    "adcxq %%rdi, %%" hi "\n\t"
#define VT_CARRIES(t8, t9)          \
    "movq $0, %%rax\n\t"            \
    "adoxq %%rax, %%" t8 "\n\t"     \
    "adcxq %%rax, %%" t9 "\n\t"     \
    "adoxq %%rax, %%" t9 "\n\t"
#define VT_ROW(xoff, t0, t1, t2, t3, t4, t5, t6, t7, t8, t9)                                \
    "movq " xoff "(%%rsi), %%rdx\n\t"                                                       \
    "xorl %%eax, %%eax\n\t"                                                                 \
    VT_MAC("64", t0, t1) VT_MAC("72", t1, t2) VT_MAC("80", t2, t3) VT_MAC("88", t3, t4)     \
    VT_MAC("96", t4, t5) VT_MAC("104", t5, t6) VT_MAC("112", t6, t7) VT_MAC("120", t7, t8)  \
    "movq $0, %%" t9 "\n\t"                                                                 \
    VT_CARRIES(t8, t9)                                                                      \
    "movq %%" t0 ", %%rdx\n\t"                                                              \
    "imulq 192(%%rsi), %%rdx\n\t"                                                           \
    "xorl %%eax, %%eax\n\t"                                                                 \
    VT_MAC("128", t0, t1) VT_MAC("136", t1, t2) VT_MAC("144", t2, t3) VT_MAC("152", t3, t4) \
    VT_MAC("160", t4, t5) VT_MAC("168", t5, t6) VT_MAC("176", t6, t7) VT_MAC("184", t7, t8) \
    VT_CARRIES(t8, t9)

__attribute__((target("bmi2,adx"))) void MontgomeryMul512Mulx(MulxOperands* operands) {
    __asm__ volatile(
        "xorl %%r8d, %%r8d\n\t"
        "xorl %%r9d, %%r9d\n\t"
        "xorl %%r10d, %%r10d\n\t"
        "xorl %%r11d, %%r11d\n\t"
        "xorl %%r12d, %%r12d\n\t"
        "xorl %%r13d, %%r13d\n\t"
        "xorl %%r14d, %%r14d\n\t"
        "xorl %%r15d, %%r15d\n\t"
        "xorl %%ebx, %%ebx\n\t"
        VT_ROW("0", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15", "rbx", "rcx")
        VT_ROW("8", "r9", "r10", "r11", "r12", "r13", "r14", "r15", "rbx", "rcx", "r8")
        VT_ROW("16", "r10", "r11", "r12", "r13", "r14", "r15", "rbx", "rcx", "r8", "r9")
        VT_ROW("24", "r11", "r12", "r13", "r14", "r15", "rbx", "rcx", "r8", "r9", "r10")
        VT_ROW("32", "r12", "r13", "r14", "r15", "rbx", "rcx", "r8", "r9", "r10", "r11")
        VT_ROW("40", "r13", "r14", "r15", "rbx", "rcx", "r8", "r9", "r10", "r11", "r12")
        VT_ROW("48", "r14", "r15", "rbx", "rcx", "r8", "r9", "r10", "r11", "r12", "r13")
        VT_ROW("56", "r15", "rbx", "rcx", "r8", "r9", "r10", "r11", "r12", "r13", "r14")
        "movq %%rbx, 200(%%rsi)\n\t"
        "movq %%rcx, 208(%%rsi)\n\t"
        "movq %%r8, 216(%%rsi)\n\t"
        "movq %%r9, 224(%%rsi)\n\t"
        "movq %%r10, 232(%%rsi)\n\t"
        "movq %%r11, 240(%%rsi)\n\t"
        "movq %%r12, 248(%%rsi)\n\t"
        "movq %%r13, 256(%%rsi)\n\t"
        "movq %%r14, 264(%%rsi)\n\t"
        :
        : "S"(operands)
        : "rax", "rbx", "rcx", "rdx", "rdi", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15",
          "cc", "memory");
}

// clang-format on

#undef VT_ROW
#undef VT_CARRIES
#undef VT_MAC

#else

bool HasMulx() {
    return false;
}

void MontgomeryMul512Mulx(MulxOperands*) {}

#endif

}  // namespace vantrel::detail
