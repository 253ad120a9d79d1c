// Montgomery multiplication of 512-bit numbers with the BMI2 and ADX
// instructions (mulx, adcx, adox): the hot loop of the 512-bit modular
// exponentiation behind every signature. Internal to the big numbers.
#pragma once

#include <cstdint>

namespace vantrel::detail {

// Operands of one multiplication, laid out as the kernel reads them. The
// result x * y / 2^512 mod m, below m, replaces x (so an exponentiation keeps
// its accumulator there); out and square are the kernels' scratch.
struct MulxOperands {
    uint64_t x[8];
    uint64_t y[8];
    uint64_t m[8];
    uint64_t m0inv;  // -m^-1 mod 2^64
    uint64_t out[9];
    uint64_t square[16];  // the squaring kernel's x * x, before reduction
};

// Whether the kernel is used: the processor has the instructions (checked
// once) and it has not been switched off.
bool HasMulx();
// Switches the kernel off and on again, so tests and benchmarks reach the
// portable path on any machine.
void SetMulxEnabled(bool enabled);

// Needs HasMulx(), m odd, x and y below m.
void MontgomeryMul512Mulx(MulxOperands* operands);
// x = x * x / 2^512 mod m, as MontgomeryMul512Mulx with y = x gives it, in
// fewer multiplications; y is not read.
void MontgomerySquare512Mulx(MulxOperands* operands);

}  // namespace vantrel::detail
