/*
 * Provides the fast path for 512-bit Montgomery products: a processor check joined with a run-time
 * switch says whether it may be used, and two assembly kernels do the arithmetic. A caller fills a
 * MulxOperands, asks HasMulx and, on true, runs a kernel, which reads its inputs through one
 * pointer and leaves the reduced result in x. Both kernels build a nine-limb value below 2m in out
 * and end with the same branch-free subtraction. They run two carry chains at once, CF through
 * adcx and OF through adox. Other targets get stubs, and HasMulx is false there.
 */
#include "security/crypto/MontgomeryMulx.h"

#include <atomic>
#include <cstddef>

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

namespace vantrel::detail {
namespace {
// Starts true, so the processor check alone decides until someone calls SetMulxEnabled. It is
// atomic because one thread may flip it while another is asking HasMulx, which would be a data
// race on a plain bool.
std::atomic<bool> g_enabled{true};
}  // namespace

// Only the answer of later HasMulx calls changes. A caller that has already been told true still
// runs its kernel, and passing true cannot turn the kernels on where the processor lacks the
// instructions, since HasMulx requires both conditions.
void SetMulxEnabled(bool enabled) {
    g_enabled = enabled;
}

#if defined(__x86_64__) && defined(__GNUC__)

// The assembly addresses the fields by literal byte offsets from rsi, so moving or resizing a
// field has to stop the build here instead of making a kernel read the wrong limbs. The numbers
// follow from the sizes: three arrays of 8 * 8 = 64 bytes put m0inv at 192, its 8 bytes put out at
// 200, and the nine limbs of out (72 bytes) put square at 272. A change to the struct means
// changing the offsets in the macros and both kernels too.
static_assert(offsetof(MulxOperands, y) == 64 && offsetof(MulxOperands, m) == 128 &&
              offsetof(MulxOperands, m0inv) == 192 && offsetof(MulxOperands, out) == 200 &&
              offsetof(MulxOperands, square) == 272);

namespace {

// Asks the processor itself: leaf 7, sub-leaf 0, EBX bit 8 is BMI2 (mulx) and
// bit 19 ADX (adcx, adox). Neither needs operating-system support.
bool ProcessorHasMulx() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // The highest basic leaf has to be checked first: asking for a leaf beyond it does not
    // reliably give zeros, so stray bits could pass for feature flags.
    if (__get_cpuid_max(0, nullptr) < 7) {
        return false;
    }
    // Leaf 7 is divided into sub-leaves selected by ecx, so the count form is needed to set ecx to
    // 0; the plain cpuid macro would leave the sub-leaf undefined.
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    constexpr unsigned kBmi2 = 1u << 8;
    constexpr unsigned kAdx = 1u << 19;
    // Both bits are required because the kernels mix mulx with adcx and adox, and there are
    // processors that have BMI2 without ADX. On those a kernel would stop with an illegal
    // instruction.
    return (ebx & kBmi2) != 0 && (ebx & kAdx) != 0;
}

}  // namespace

// Combines a fixed fact, the processor's abilities, with the changeable switch. Only the first is
// cached, so a call to SetMulxEnabled still takes effect after the first query.
bool HasMulx() {
    // A function-local static is initialised once, even when several threads arrive together, so
    // the slow cpuid instruction is not repeated for each multiplication that asks.
    static const bool has = ProcessorHasMulx();
    // Relaxed order is enough because the flag publishes no other data: a thread that sees an old
    // value merely picks the other path for a while.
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
// Ends both chains after the eighth VT_MAC. The pending OF belongs to the low halves and goes into
// t8; the pending CF comes from the last high half, which was added to t8, and so goes into t9.
// The first adox can itself overflow t8, and the last adox carries that into t9, so the order
// matters. The zero is loaded with movq because xorl would clear CF and OF and lose both carries.
#define VT_CARRIES(t8, t9)          \
    "movq $0, %%rax\n\t"            \
    "adoxq %%rax, %%" t8 "\n\t"     \
    "adcxq %%rax, %%" t9 "\n\t"     \
    "adoxq %%rax, %%" t9 "\n\t"
// The xorl before each group of VT_MAC is there to clear CF and OF, not just eax; imulq in between
// leaves them unusable. Setting t9 uses movq, which keeps the live carries, and matters in the
// first row, where rcx has not been cleared. How f clears the low limb, with 4-bit limbs: for m =
// 13 the inverse is 5 (13 * 5 = 65 = 1 mod 16), so m0inv = 16 - 5 = 11. With t0 = 7, f = 7 * 11 =
// 77 mod 16 = 13, and 7 + 13 * 13 = 176 = 11 * 16, whose low limb is 0.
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

// The accumulator window r8..r15, rbx cleared.
#define VT_ZERO_WINDOW            \
    "xorl %%r8d, %%r8d\n\t"       \
    "xorl %%r9d, %%r9d\n\t"       \
    "xorl %%r10d, %%r10d\n\t"     \
    "xorl %%r11d, %%r11d\n\t"     \
    "xorl %%r12d, %%r12d\n\t"     \
    "xorl %%r13d, %%r13d\n\t"     \
    "xorl %%r14d, %%r14d\n\t"     \
    "xorl %%r15d, %%r15d\n\t"     \
    "xorl %%ebx, %%ebx\n\t"

// The result, below 2m, less m unless that borrows: chosen with conditional
// moves, no branch, and written over x.
#define VT_REDUCE                                 \
    "movq 200(%%rsi), %%r8\n\t"                   \
    "subq 128(%%rsi), %%r8\n\t"                   \
    "movq 208(%%rsi), %%r9\n\t"                   \
    "sbbq 136(%%rsi), %%r9\n\t"                   \
    "movq 216(%%rsi), %%r10\n\t"                  \
    "sbbq 144(%%rsi), %%r10\n\t"                  \
    "movq 224(%%rsi), %%r11\n\t"                  \
    "sbbq 152(%%rsi), %%r11\n\t"                  \
    "movq 232(%%rsi), %%r12\n\t"                  \
    "sbbq 160(%%rsi), %%r12\n\t"                  \
    "movq 240(%%rsi), %%r13\n\t"                  \
    "sbbq 168(%%rsi), %%r13\n\t"                  \
    "movq 248(%%rsi), %%r14\n\t"                  \
    "sbbq 176(%%rsi), %%r14\n\t"                  \
    "movq 256(%%rsi), %%r15\n\t"                  \
    "sbbq 184(%%rsi), %%r15\n\t"                  \
    "movq 264(%%rsi), %%rax\n\t"                  \
    "sbbq $0, %%rax\n\t"                          \
    "cmovcq 200(%%rsi), %%r8\n\t"                 \
    "cmovcq 208(%%rsi), %%r9\n\t"                 \
    "cmovcq 216(%%rsi), %%r10\n\t"                \
    "cmovcq 224(%%rsi), %%r11\n\t"                \
    "cmovcq 232(%%rsi), %%r12\n\t"                \
    "cmovcq 240(%%rsi), %%r13\n\t"                \
    "cmovcq 248(%%rsi), %%r14\n\t"                \
    "cmovcq 256(%%rsi), %%r15\n\t"                \
    "movq %%r8, 0(%%rsi)\n\t"                   \
    "movq %%r9, 8(%%rsi)\n\t"                   \
    "movq %%r10, 16(%%rsi)\n\t"                  \
    "movq %%r11, 24(%%rsi)\n\t"                  \
    "movq %%r12, 32(%%rsi)\n\t"                  \
    "movq %%r13, 40(%%rsi)\n\t"                  \
    "movq %%r14, 48(%%rsi)\n\t"                  \
    "movq %%r15, 56(%%rsi)\n\t"                  \

// Runs eight rows, one per limb of x, and each keeps the accumulator below 2m: t + x_i * y + f * m
// < 2m + (2^64 - 1) * 2m = 2^64 * 2m, and dropping the cleared low limb divides by 2^64. This
// needs x and y below m; it is why the ninth limb ends as 0 or 1 and why one subtraction finishes
// the reduction. The target attribute covers this function alone. Running it without the
// instructions faults, so HasMulx has to be asked first.
__attribute__((target("bmi2,adx"))) void MontgomeryMul512Mulx(MulxOperands* operands) {
    // rsi holds the operands pointer throughout and must stay unchanged, as it is an input and not
    // a clobber. rdx is the implicit factor of mulx, rax and rdi take the product halves, and the
    // other ten registers are the window t0..t9. After eight one-step shifts the result starts at
    // rbx, hence the order of the stores below. x supplies a limb to every row, so it may be
    // overwritten only at the end, by VT_REDUCE. The "memory" clobber tells the compiler that the
    // struct behind the pointer is read and written.
    __asm__ volatile(
        VT_ZERO_WINDOW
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
        VT_REDUCE
        :
        : "S"(operands)
        : "rax", "rbx", "rcx", "rdx", "rdi", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15",
          "cc", "memory");
}

// Squaring: the cross products x_i * x_j (i < j) row by row in a window of
// nine registers that moves one limb per row (the finished low limb goes to
// operands->square), then the doubling of them plus the squares x_i^2 on two
// carry chains, then the Montgomery reduction of the 16 limbs: eight rows of
// t += f * m with the low eight limbs in registers, each row taking in the
// next limb of the upper half with a carry bit in rcx.
__attribute__((target("bmi2,adx"))) void MontgomerySquare512Mulx(MulxOperands* operands) {
    // Needs 28 cross products and 8 squares where a full product takes 64. In decimal, 23 squared:
    // cross product 2 * 3 = 6, doubled 12 at the tens, plus squares 9 and 400, gives 9 + 120 + 400
    // = 529. The doubling pass clears the flags once, and only movq and mulxq, which keep them,
    // stand between its additions, so both chains cross all 16 limbs. In the reduction, movl
    // zeroes ecx because xorl would destroy the carry that adcq collects next. That carry is at
    // most 1 per row and ends as the ninth limb of out.
    __asm__ volatile(
        VT_ZERO_WINDOW
        "movq 0(%%rsi), %%rdx\n\t"
        "xorl %%eax, %%eax\n\t"
        VT_MAC("8", "r9", "r10")
        VT_MAC("16", "r10", "r11")
        VT_MAC("24", "r11", "r12")
        VT_MAC("32", "r12", "r13")
        VT_MAC("40", "r13", "r14")
        VT_MAC("48", "r14", "r15")
        VT_MAC("56", "r15", "rbx")
        "movq $0, %%rax\n\t"
        "adoxq %%rax, %%rbx\n\t"
        "movq %%r8, 272(%%rsi)\n\t"
        "xorl %%r8d, %%r8d\n\t"
        "movq 8(%%rsi), %%rdx\n\t"
        "xorl %%eax, %%eax\n\t"
        VT_MAC("16", "r11", "r12")
        VT_MAC("24", "r12", "r13")
        VT_MAC("32", "r13", "r14")
        VT_MAC("40", "r14", "r15")
        VT_MAC("48", "r15", "rbx")
        VT_MAC("56", "rbx", "r8")
        "movq $0, %%rax\n\t"
        "adoxq %%rax, %%r8\n\t"
        "movq %%r9, 280(%%rsi)\n\t"
        "xorl %%r9d, %%r9d\n\t"
        "movq 16(%%rsi), %%rdx\n\t"
        "xorl %%eax, %%eax\n\t"
        VT_MAC("24", "r13", "r14")
        VT_MAC("32", "r14", "r15")
        VT_MAC("40", "r15", "rbx")
        VT_MAC("48", "rbx", "r8")
        VT_MAC("56", "r8", "r9")
        "movq $0, %%rax\n\t"
        "adoxq %%rax, %%r9\n\t"
        "movq %%r10, 288(%%rsi)\n\t"
        "xorl %%r10d, %%r10d\n\t"
        "movq 24(%%rsi), %%rdx\n\t"
        "xorl %%eax, %%eax\n\t"
        VT_MAC("32", "r15", "rbx")
        VT_MAC("40", "rbx", "r8")
        VT_MAC("48", "r8", "r9")
        VT_MAC("56", "r9", "r10")
        "movq $0, %%rax\n\t"
        "adoxq %%rax, %%r10\n\t"
        "movq %%r11, 296(%%rsi)\n\t"
        "xorl %%r11d, %%r11d\n\t"
        "movq 32(%%rsi), %%rdx\n\t"
        "xorl %%eax, %%eax\n\t"
        VT_MAC("40", "r8", "r9")
        VT_MAC("48", "r9", "r10")
        VT_MAC("56", "r10", "r11")
        "movq $0, %%rax\n\t"
        "adoxq %%rax, %%r11\n\t"
        "movq %%r12, 304(%%rsi)\n\t"
        "xorl %%r12d, %%r12d\n\t"
        "movq 40(%%rsi), %%rdx\n\t"
        "xorl %%eax, %%eax\n\t"
        VT_MAC("48", "r10", "r11")
        VT_MAC("56", "r11", "r12")
        "movq $0, %%rax\n\t"
        "adoxq %%rax, %%r12\n\t"
        "movq %%r13, 312(%%rsi)\n\t"
        "xorl %%r13d, %%r13d\n\t"
        "movq 48(%%rsi), %%rdx\n\t"
        "xorl %%eax, %%eax\n\t"
        VT_MAC("56", "r12", "r13")
        "movq $0, %%rax\n\t"
        "adoxq %%rax, %%r13\n\t"
        "movq %%r14, 320(%%rsi)\n\t"
        "xorl %%r14d, %%r14d\n\t"
        "movq %%r15, 328(%%rsi)\n\t"
        "movq %%rbx, 336(%%rsi)\n\t"
        "movq %%r8, 344(%%rsi)\n\t"
        "movq %%r9, 352(%%rsi)\n\t"
        "movq %%r10, 360(%%rsi)\n\t"
        "movq %%r11, 368(%%rsi)\n\t"
        "movq %%r12, 376(%%rsi)\n\t"
        "movq %%r13, 384(%%rsi)\n\t"
        "movq %%r14, 392(%%rsi)\n\t"
        "xorl %%eax, %%eax\n\t"
        "movq 0(%%rsi), %%rdx\n\t"
        "mulxq %%rdx, %%rax, %%rdi\n\t"
        "movq 272(%%rsi), %%r8\n\t"
        "movq 280(%%rsi), %%r9\n\t"
        "adcxq %%r8, %%r8\n\t"
        "adcxq %%r9, %%r9\n\t"
        "adoxq %%rax, %%r8\n\t"
        "adoxq %%rdi, %%r9\n\t"
        "movq %%r8, 272(%%rsi)\n\t"
        "movq %%r9, 280(%%rsi)\n\t"
        "movq 8(%%rsi), %%rdx\n\t"
        "mulxq %%rdx, %%rax, %%rdi\n\t"
        "movq 288(%%rsi), %%r8\n\t"
        "movq 296(%%rsi), %%r9\n\t"
        "adcxq %%r8, %%r8\n\t"
        "adcxq %%r9, %%r9\n\t"
        "adoxq %%rax, %%r8\n\t"
        "adoxq %%rdi, %%r9\n\t"
        "movq %%r8, 288(%%rsi)\n\t"
        "movq %%r9, 296(%%rsi)\n\t"
        "movq 16(%%rsi), %%rdx\n\t"
        "mulxq %%rdx, %%rax, %%rdi\n\t"
        "movq 304(%%rsi), %%r8\n\t"
        "movq 312(%%rsi), %%r9\n\t"
        "adcxq %%r8, %%r8\n\t"
        "adcxq %%r9, %%r9\n\t"
        "adoxq %%rax, %%r8\n\t"
        "adoxq %%rdi, %%r9\n\t"
        "movq %%r8, 304(%%rsi)\n\t"
        "movq %%r9, 312(%%rsi)\n\t"
        "movq 24(%%rsi), %%rdx\n\t"
        "mulxq %%rdx, %%rax, %%rdi\n\t"
        "movq 320(%%rsi), %%r8\n\t"
        "movq 328(%%rsi), %%r9\n\t"
        "adcxq %%r8, %%r8\n\t"
        "adcxq %%r9, %%r9\n\t"
        "adoxq %%rax, %%r8\n\t"
        "adoxq %%rdi, %%r9\n\t"
        "movq %%r8, 320(%%rsi)\n\t"
        "movq %%r9, 328(%%rsi)\n\t"
        "movq 32(%%rsi), %%rdx\n\t"
        "mulxq %%rdx, %%rax, %%rdi\n\t"
        "movq 336(%%rsi), %%r8\n\t"
        "movq 344(%%rsi), %%r9\n\t"
        "adcxq %%r8, %%r8\n\t"
        "adcxq %%r9, %%r9\n\t"
        "adoxq %%rax, %%r8\n\t"
        "adoxq %%rdi, %%r9\n\t"
        "movq %%r8, 336(%%rsi)\n\t"
        "movq %%r9, 344(%%rsi)\n\t"
        "movq 40(%%rsi), %%rdx\n\t"
        "mulxq %%rdx, %%rax, %%rdi\n\t"
        "movq 352(%%rsi), %%r8\n\t"
        "movq 360(%%rsi), %%r9\n\t"
        "adcxq %%r8, %%r8\n\t"
        "adcxq %%r9, %%r9\n\t"
        "adoxq %%rax, %%r8\n\t"
        "adoxq %%rdi, %%r9\n\t"
        "movq %%r8, 352(%%rsi)\n\t"
        "movq %%r9, 360(%%rsi)\n\t"
        "movq 48(%%rsi), %%rdx\n\t"
        "mulxq %%rdx, %%rax, %%rdi\n\t"
        "movq 368(%%rsi), %%r8\n\t"
        "movq 376(%%rsi), %%r9\n\t"
        "adcxq %%r8, %%r8\n\t"
        "adcxq %%r9, %%r9\n\t"
        "adoxq %%rax, %%r8\n\t"
        "adoxq %%rdi, %%r9\n\t"
        "movq %%r8, 368(%%rsi)\n\t"
        "movq %%r9, 376(%%rsi)\n\t"
        "movq 56(%%rsi), %%rdx\n\t"
        "mulxq %%rdx, %%rax, %%rdi\n\t"
        "movq 384(%%rsi), %%r8\n\t"
        "movq 392(%%rsi), %%r9\n\t"
        "adcxq %%r8, %%r8\n\t"
        "adcxq %%r9, %%r9\n\t"
        "adoxq %%rax, %%r8\n\t"
        "adoxq %%rdi, %%r9\n\t"
        "movq %%r8, 384(%%rsi)\n\t"
        "movq %%r9, 392(%%rsi)\n\t"
        "movq 272(%%rsi), %%r8\n\t"
        "movq 280(%%rsi), %%r9\n\t"
        "movq 288(%%rsi), %%r10\n\t"
        "movq 296(%%rsi), %%r11\n\t"
        "movq 304(%%rsi), %%r12\n\t"
        "movq 312(%%rsi), %%r13\n\t"
        "movq 320(%%rsi), %%r14\n\t"
        "movq 328(%%rsi), %%r15\n\t"
        "xorl %%ebx, %%ebx\n\t"
        "xorl %%ecx, %%ecx\n\t"
        "movq %%r8, %%rdx\n\t"
        "imulq 192(%%rsi), %%rdx\n\t"
        "xorl %%eax, %%eax\n\t"
        VT_MAC("128", "r8", "r9")
        VT_MAC("136", "r9", "r10")
        VT_MAC("144", "r10", "r11")
        VT_MAC("152", "r11", "r12")
        VT_MAC("160", "r12", "r13")
        VT_MAC("168", "r13", "r14")
        VT_MAC("176", "r14", "r15")
        VT_MAC("184", "r15", "rbx")
        "movq $0, %%rax\n\t"
        "adoxq %%rax, %%rbx\n\t"
        "addq %%rcx, %%rbx\n\t"
        "movl $0, %%ecx\n\t"
        "adcq $0, %%rcx\n\t"
        "addq 336(%%rsi), %%rbx\n\t"
        "adcq $0, %%rcx\n\t"
        "movq %%r9, %%rdx\n\t"
        "imulq 192(%%rsi), %%rdx\n\t"
        "xorl %%eax, %%eax\n\t"
        VT_MAC("128", "r9", "r10")
        VT_MAC("136", "r10", "r11")
        VT_MAC("144", "r11", "r12")
        VT_MAC("152", "r12", "r13")
        VT_MAC("160", "r13", "r14")
        VT_MAC("168", "r14", "r15")
        VT_MAC("176", "r15", "rbx")
        VT_MAC("184", "rbx", "r8")
        "movq $0, %%rax\n\t"
        "adoxq %%rax, %%r8\n\t"
        "addq %%rcx, %%r8\n\t"
        "movl $0, %%ecx\n\t"
        "adcq $0, %%rcx\n\t"
        "addq 344(%%rsi), %%r8\n\t"
        "adcq $0, %%rcx\n\t"
        "movq %%r10, %%rdx\n\t"
        "imulq 192(%%rsi), %%rdx\n\t"
        "xorl %%eax, %%eax\n\t"
        VT_MAC("128", "r10", "r11")
        VT_MAC("136", "r11", "r12")
        VT_MAC("144", "r12", "r13")
        VT_MAC("152", "r13", "r14")
        VT_MAC("160", "r14", "r15")
        VT_MAC("168", "r15", "rbx")
        VT_MAC("176", "rbx", "r8")
        VT_MAC("184", "r8", "r9")
        "movq $0, %%rax\n\t"
        "adoxq %%rax, %%r9\n\t"
        "addq %%rcx, %%r9\n\t"
        "movl $0, %%ecx\n\t"
        "adcq $0, %%rcx\n\t"
        "addq 352(%%rsi), %%r9\n\t"
        "adcq $0, %%rcx\n\t"
        "movq %%r11, %%rdx\n\t"
        "imulq 192(%%rsi), %%rdx\n\t"
        "xorl %%eax, %%eax\n\t"
        VT_MAC("128", "r11", "r12")
        VT_MAC("136", "r12", "r13")
        VT_MAC("144", "r13", "r14")
        VT_MAC("152", "r14", "r15")
        VT_MAC("160", "r15", "rbx")
        VT_MAC("168", "rbx", "r8")
        VT_MAC("176", "r8", "r9")
        VT_MAC("184", "r9", "r10")
        "movq $0, %%rax\n\t"
        "adoxq %%rax, %%r10\n\t"
        "addq %%rcx, %%r10\n\t"
        "movl $0, %%ecx\n\t"
        "adcq $0, %%rcx\n\t"
        "addq 360(%%rsi), %%r10\n\t"
        "adcq $0, %%rcx\n\t"
        "movq %%r12, %%rdx\n\t"
        "imulq 192(%%rsi), %%rdx\n\t"
        "xorl %%eax, %%eax\n\t"
        VT_MAC("128", "r12", "r13")
        VT_MAC("136", "r13", "r14")
        VT_MAC("144", "r14", "r15")
        VT_MAC("152", "r15", "rbx")
        VT_MAC("160", "rbx", "r8")
        VT_MAC("168", "r8", "r9")
        VT_MAC("176", "r9", "r10")
        VT_MAC("184", "r10", "r11")
        "movq $0, %%rax\n\t"
        "adoxq %%rax, %%r11\n\t"
        "addq %%rcx, %%r11\n\t"
        "movl $0, %%ecx\n\t"
        "adcq $0, %%rcx\n\t"
        "addq 368(%%rsi), %%r11\n\t"
        "adcq $0, %%rcx\n\t"
        "movq %%r13, %%rdx\n\t"
        "imulq 192(%%rsi), %%rdx\n\t"
        "xorl %%eax, %%eax\n\t"
        VT_MAC("128", "r13", "r14")
        VT_MAC("136", "r14", "r15")
        VT_MAC("144", "r15", "rbx")
        VT_MAC("152", "rbx", "r8")
        VT_MAC("160", "r8", "r9")
        VT_MAC("168", "r9", "r10")
        VT_MAC("176", "r10", "r11")
        VT_MAC("184", "r11", "r12")
        "movq $0, %%rax\n\t"
        "adoxq %%rax, %%r12\n\t"
        "addq %%rcx, %%r12\n\t"
        "movl $0, %%ecx\n\t"
        "adcq $0, %%rcx\n\t"
        "addq 376(%%rsi), %%r12\n\t"
        "adcq $0, %%rcx\n\t"
        "movq %%r14, %%rdx\n\t"
        "imulq 192(%%rsi), %%rdx\n\t"
        "xorl %%eax, %%eax\n\t"
        VT_MAC("128", "r14", "r15")
        VT_MAC("136", "r15", "rbx")
        VT_MAC("144", "rbx", "r8")
        VT_MAC("152", "r8", "r9")
        VT_MAC("160", "r9", "r10")
        VT_MAC("168", "r10", "r11")
        VT_MAC("176", "r11", "r12")
        VT_MAC("184", "r12", "r13")
        "movq $0, %%rax\n\t"
        "adoxq %%rax, %%r13\n\t"
        "addq %%rcx, %%r13\n\t"
        "movl $0, %%ecx\n\t"
        "adcq $0, %%rcx\n\t"
        "addq 384(%%rsi), %%r13\n\t"
        "adcq $0, %%rcx\n\t"
        "movq %%r15, %%rdx\n\t"
        "imulq 192(%%rsi), %%rdx\n\t"
        "xorl %%eax, %%eax\n\t"
        VT_MAC("128", "r15", "rbx")
        VT_MAC("136", "rbx", "r8")
        VT_MAC("144", "r8", "r9")
        VT_MAC("152", "r9", "r10")
        VT_MAC("160", "r10", "r11")
        VT_MAC("168", "r11", "r12")
        VT_MAC("176", "r12", "r13")
        VT_MAC("184", "r13", "r14")
        "movq $0, %%rax\n\t"
        "adoxq %%rax, %%r14\n\t"
        "addq %%rcx, %%r14\n\t"
        "movl $0, %%ecx\n\t"
        "adcq $0, %%rcx\n\t"
        "addq 392(%%rsi), %%r14\n\t"
        "adcq $0, %%rcx\n\t"
        "movq %%rbx, 200(%%rsi)\n\t"
        "movq %%r8, 208(%%rsi)\n\t"
        "movq %%r9, 216(%%rsi)\n\t"
        "movq %%r10, 224(%%rsi)\n\t"
        "movq %%r11, 232(%%rsi)\n\t"
        "movq %%r12, 240(%%rsi)\n\t"
        "movq %%r13, 248(%%rsi)\n\t"
        "movq %%r14, 256(%%rsi)\n\t"
        "movq %%rcx, 264(%%rsi)\n\t"
        VT_REDUCE
        :
        : "S"(operands)
        : "rax", "rbx", "rcx", "rdx", "rdi", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15",
          "cc", "memory");
}

// clang-format on

#undef VT_REDUCE
#undef VT_ZERO_WINDOW
#undef VT_ROW
#undef VT_CARRIES
#undef VT_MAC

#else

// Stays false whatever SetMulxEnabled was given, so callers need no platform test of their own and
// take their other path.
bool HasMulx() {
    return false;
}

// These stubs let code that names the kernels compile and link on every target. They leave x as it
// was, which is not a product, so a call that skips the HasMulx check would go on with an
// unmultiplied value and get no error.
void MontgomeryMul512Mulx(MulxOperands*) {}
void MontgomerySquare512Mulx(MulxOperands*) {}

#endif

}  // namespace vantrel::detail
