/*
 * Exercises fixed-width integer arithmetic, the modular operations built on it and the 512-bit
 * Montgomery kernels below them. Operands are built from hexadecimal text and results are turned
 * back into text, so a failed check prints a readable number. The parameterized tests run with the
 * mulx kernel switched on and then off, and that switch is shared state which has to be restored
 * after a test. The remaining tests pin byte layouts, error codes and what a target holds after a
 * refused or wrapped operation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "security/crypto/BigNumber.h"
#include "security/crypto/MontgomeryMulx.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

// A number of `width` bits from a hexadecimal text (most significant first).
CBigNumber FromHex(uint32_t width, const std::string& hex) {
    CBigNumber n(width);
    uint32_t bit = 0;
    for (size_t i = hex.size(); i-- > 0; bit += 4) {
        // The text is read from its last digit, so bit is the position of the current digit: the
        // ninth digit from the right has bit 32 and lands in word 1. Zero digits are skipped,
        // which lets a text carry more leading zeros than the width has room for.
        char c = hex[i];
        uint32_t digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        if (digit != 0) {
            EXPECT_LT(bit / 32, n.WordCount()) << hex;
            n.Words()[bit / 32] |= digit << (bit % 32);
        }
    }
    return n;
}

std::string ToHex(const CBigNumber& n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    // A word holds eight digits, and digit i sits in word i / 8 at bit 4 * (i % 8). Leading zeros
    // are dropped, so numbers of different widths but equal value give the same text, and zero
    // gives "0".
    for (uint32_t i = n.WordCount() * 8; i-- > 0;) {
        uint32_t digit = (n.Words()[i / 8] >> (4 * (i % 8))) & 0xF;
        if (digit != 0 || !out.empty()) {
            out += kDigits[digit];
        }
    }
    return out.empty() ? "0" : out;
}

CBigNumber Operand(const std::string& field) {
    // A field is the width in decimal, a colon and the hexadecimal value: "128:ff" is 255 in a
    // 128-bit number.
    size_t colon = field.find(':');
    return FromHex(static_cast<uint32_t>(std::stoul(field.substr(0, colon))),
                   field.substr(colon + 1));
}

// Runs every line of the table that Python's integers made
// (tools/make_bignum_table.py), once with the mulx kernel (where the machine
// has it) and once on the portable path.
class BigNumberOracle : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { detail::SetMulxEnabled(GetParam()); }
    // The switch outlives the test object, so it is turned on again for the tests that run later.
    void TearDown() override { detail::SetMulxEnabled(true); }
};

INSTANTIATE_TEST_SUITE_P(Kernels, BigNumberOracle, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Mulx" : "Portable";
                         });

// The kernel is chosen from what the processor reports: the same answer the
// kernel's flags in /proc/cpuinfo give.
TEST(MulxKernel, IsUsedExactlyWhenTheProcessorHasBmi2AndAdx) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line) && line.rfind("flags", 0) != 0) {
    }
    // A file that could not be opened leaves line empty, and the test is then skipped because
    // there is nothing to compare with.
    if (line.empty()) {
        GTEST_SKIP() << "no flags line in /proc/cpuinfo";
    }
    // The names are searched with a space on both sides so that a longer flag name cannot match.
    // The added space lets the last flag on the line match too.
    line += ' ';
    const bool listed =
        line.find(" bmi2 ") != std::string::npos && line.find(" adx ") != std::string::npos;
#if defined(__x86_64__)
    EXPECT_EQ(detail::HasMulx(), listed);
#else
    EXPECT_FALSE(detail::HasMulx());
#endif
    detail::SetMulxEnabled(false);
    EXPECT_FALSE(detail::HasMulx());
    detail::SetMulxEnabled(true);
}

// The squaring kernel gives exactly what the multiplying kernel gives for
// y = x (both reduced below m), on the extremes and on mixed
// limbs, for a modulus with its top bits set (a prime's shape) and one
// just above 2^511.
TEST(MulxKernel, SquaringMatchesMultiplyingByItself) {
    if (!detail::HasMulx()) {
        GTEST_SKIP() << "no mulx on this processor";
    }
    uint64_t state = 0x9E3779B97F4A7C15ull;
    // A shift-and-xor generator with a fixed start gives the same limbs on every run, so a
    // reported shape and round can be reproduced.
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int shape = 0; shape < 2; ++shape) {
        detail::MulxOperands a{};
        for (auto& limb : a.m) {
            limb = next();
        }
        // Montgomery reduction needs an odd modulus, as only an odd number has an inverse modulo
        // 2^64.
        a.m[0] |= 1;
        a.m[7] = shape == 0 ? a.m[7] | 0xC000000000000000ull : 0x8000000000000000ull;
        // Newton's iteration for the inverse of m[0] modulo 2^64. An odd number is its own inverse
        // modulo 8, so 3 bits are right at the start, and each step doubles them: 6, 12, 24, 48,
        // 96. Five steps therefore cover all 64 bits.
        uint64_t inverse = a.m[0];
        for (int i = 0; i < 5; ++i) {
            inverse *= 2 - a.m[0] * inverse;
        }
        // The reduction uses the negated inverse, and ~inverse + 1 is that negation in two's
        // complement.
        a.m0inv = ~inverse + 1;
        for (int round = 0; round < 300; ++round) {
            for (auto& limb : a.x) {
                limb = next();
            }
            if (round == 0) {
                std::fill(std::begin(a.x), std::end(a.x), 0);
            } else if (round == 1) {
                std::copy(std::begin(a.m), std::end(a.m), std::begin(a.x));
                a.x[0] -= 1;  // m - 1
            } else if (round == 2) {
                std::fill(std::begin(a.x), std::end(a.x), ~0ull);
                a.x[7] = a.m[7] - 1;
            }
            // Limb 7 is the most significant, so a top limb smaller than the modulus's makes x
            // smaller than m whatever the seven lower limbs hold.
            a.x[7] %= a.m[7];  // below m
            std::copy(std::begin(a.x), std::end(a.x), std::begin(a.y));
            // The kernels leave their result in x, so the second operand set has to be copied
            // before the first call overwrites it.
            detail::MulxOperands b = a;
            detail::MontgomeryMul512Mulx(&a);
            detail::MontgomerySquare512Mulx(&b);
            ASSERT_TRUE(std::equal(std::begin(a.x), std::end(a.x), std::begin(b.x)))
                << "shape " << shape << " round " << round;
        }
    }
}

TEST_P(BigNumberOracle, EveryTableLineMatchesPythonIntegers) {
    std::ifstream table(test::SourceDir() / "tests/security/crypto/data/bignum_oracle.txt");
    ASSERT_TRUE(table) << "oracle table missing";
    std::string line;
    int lineNumber = 0;
    int checked = 0;
    while (std::getline(table, line)) {
        ++lineNumber;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string op, expectedValue;
        uint32_t width;
        std::string rcText;
        // The columns are operation, target width, expected result code in hexadecimal and
        // expected value. Whatever follows on the line is an operand, and their number depends on
        // the operation.
        fields >> op >> width >> rcText >> expectedValue;
        const Result expectedRc = static_cast<Result>(std::stoul(rcText, nullptr, 16));
        std::vector<CBigNumber> args;
        for (std::string f; fields >> f;) {
            args.push_back(Operand(f));
        }
        SCOPED_TRACE("table line " + std::to_string(lineNumber) + ": " + op);
        ++checked;

        // The symbol and the comparison return a plain int, so their expected value is read as a
        // signed decimal number, and the checks of code and target at the end of the loop are
        // passed over.
        if (op == "jacobi") {
            EXPECT_EQ(JacobiSymbol(args[0], args[1]), std::stoi(expectedValue));
            continue;
        }
        if (op == "cmp") {
            EXPECT_EQ(args[0].Compare(args[1]), std::stoi(expectedValue));
            // Exchanging the operands must flip the sign, and equal numbers give 0 both ways.
            EXPECT_EQ(args[1].Compare(args[0]), -std::stoi(expectedValue));
            continue;
        }
        CBigNumber target(width);
        Result rc = 0;
        if (op == "add") {
            target = args[0];
            rc = target.Add(args[1]);
        } else if (op == "sub") {
            target = args[0];
            rc = target.Subtract(args[1]);
        } else if (op == "negsub") {
            // A difference below zero wraps, and negating it gives the magnitude: 3 - 5 wraps to
            // 2^width - 2, which negates to 2. The code checked is the one from the subtraction.
            target = args[0];
            rc = target.Subtract(args[1]);
            target.Negate();
        } else if (op == "mul") {
            rc = target.Multiply(args[0], args[1]);
        } else if (op == "mod") {
            target = args[0];
            rc = target.Mod(args[1]);
        } else if (op == "modmul") {
            rc = target.ModMul(args[0], args[1], args[2]);
        } else if (op == "addmod") {
            rc = target.SetSumMod(args[0], args[1], args[2]);
        } else if (op == "diffmod") {
            rc = target.SetDifferenceMod(args[0], args[1], args[2]);
        } else if (op == "modexp") {
            rc = target.ModExp(args[0], args[1], args[2]);
        } else if (op == "shl") {
            target = args[0];
            // The shift count travels as an ordinary operand, of which only the lowest word is
            // used.
            target.ShiftLeft(args[1].Words()[0]);
        } else if (op == "shr") {
            target = args[0];
            target.ShiftRight(args[1].Words()[0]);
        } else {
            // An operation without a branch here counts as a failure, so a new kind of table line
            // cannot pass unnoticed.
            ADD_FAILURE() << "unknown operation " << op;
            continue;
        }
        EXPECT_EQ(static_cast<uint32_t>(rc), static_cast<uint32_t>(expectedRc));
        EXPECT_EQ(ToHex(target), expectedValue);
    }
    // A table that is cut short or holds only comments would otherwise pass without testing
    // anything.
    EXPECT_GT(checked, 300);
}

// Two exponentiations stepped side by side give what two single ones give:
// 512-bit moduli with exponents of equal and of different lengths, moduli of
// different sizes, and the edge exponents 0 and 1.
TEST_P(BigNumberOracle, PairedExponentiationsMatchSingleOnes) {
    auto pattern = [](uint32_t width, uint32_t seed, bool odd) {
        CBigNumber n(width);
        uint32_t x = seed;
        for (uint32_t i = 0; i < n.WordCount(); ++i) {
            x = x * 1664525u + 1013904223u;
            n.Words()[i] = x;
        }
        // The two top bits of the highest word are set so that the number fills its words. A
        // modulus made with odd set also meets the condition that exponentiation places on it.
        n.Words()[n.WordCount() - 1] |= 0xC0000000u;
        if (odd) {
            n.Words()[0] |= 1;
        }
        return n;
    };
    struct Case {
        uint32_t widthM0, widthE0, widthM1, widthE1;
    };
    for (const Case& c :
         {Case{512, 512, 512, 512}, Case{512, 510, 512, 300}, Case{512, 64, 512, 512},
          Case{1024, 1024, 512, 510}, Case{64, 64, 512, 512}, Case{512, 0, 512, 1}}) {
        SCOPED_TRACE(testing::Message()
                     << c.widthM0 << " " << c.widthE0 << " " << c.widthM1 << " " << c.widthE1);
        const CBigNumber m0 = pattern(c.widthM0, 1, true), m1 = pattern(c.widthM1, 2, true);
        // The bases are 1024 bits wide, so beside a 512-bit modulus they are far larger than m and
        // have to be reduced as part of the exponentiation.
        const CBigNumber b0 = pattern(1024, 3, false), b1 = pattern(1024, 4, false);
        CBigNumber e0(1024), e1(1024);
        // The exponents start at zero, and a width of 0 leaves them so. For the second one a width
        // of 1 means the value 1 instead of a generated pattern.
        if (c.widthE0 > 0) {
            e0 = pattern(c.widthE0, 5, true);
        }
        if (c.widthE1 == 1) {
            e1.SetUint32(1);
        } else if (c.widthE1 > 0) {
            e1 = pattern(c.widthE1, 6, true);
        }
        CBigNumber single0(1024), single1(1024), paired0(1024), paired1(1024);
        ASSERT_EQ(single0.ModExp(m0, b0, e0), S_OK);
        ASSERT_EQ(single1.ModExp(m1, b1, e1), S_OK);
        // Each side passes its result, modulus, base and exponent in that order.
        ASSERT_EQ(ModExpPair(paired0, m0, b0, e0, paired1, m1, b1, e1), S_OK);
        EXPECT_EQ(ToHex(paired0), ToHex(single0));
        EXPECT_EQ(ToHex(paired1), ToHex(single1));
    }
    // An even modulus on either side fails the pair and leaves both results.
    const CBigNumber odd = pattern(512, 7, true), even = FromHex(512, "10");
    CBigNumber r0(512), r1(512);
    r0.SetUint32(9);
    r1.SetUint32(9);
    // The first side would be valid alone. Its marker 9 must survive as well, so a failure on one
    // side may not let the other side's result through.
    EXPECT_EQ(ModExpPair(r0, odd, odd, odd, r1, even, odd, odd), E_SIG_VERIFY_FAILED);
    EXPECT_EQ(r0.Words()[0], 9u);
    EXPECT_EQ(r1.Words()[0], 9u);
}

TEST(BigNumber, ByteFormIsWordZeroFirstEachWordMostSignificantFirst) {
    CBigNumber128 n;
    n.SetUint32(1);
    auto bytes = n.ToBytes();
    ASSERT_TRUE(bytes);
    // The byte form of 128 bits takes 17 bytes, the last being a zero after the number. The value
    // 1 is the low byte of word 0, which is stored most significant byte first and so ends up at
    // index 3.
    std::vector<uint8_t> expected(17, 0);
    expected[3] = 1;
    EXPECT_EQ(std::vector<uint8_t>(bytes.get(), bytes.get() + 17), expected);

    CBigNumber1024 big = FromHex(1024, "0102030405060708");
    auto out = big.ToBytes();
    // The low word 05060708 comes before 01020304, so these bytes are not the number in plain
    // big-endian order.
    const uint8_t head[8] = {0x05, 0x06, 0x07, 0x08, 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(std::vector<uint8_t>(out.get(), out.get() + 8), std::vector<uint8_t>(head, head + 8));
    EXPECT_EQ(out[128], 0);

    CBigNumber1024 back;
    ASSERT_EQ(back.FromBytes(out.get()), 0);
    EXPECT_EQ(back.Compare(big), 0);
    EXPECT_EQ(back.FromBytes(nullptr), E_KEY_READ);
}

TEST(BigNumber, LittleEndianFormIsAPlainInteger) {
    uint8_t bytes[16] = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
    CBigNumber128 n;
    ASSERT_EQ(n.LoadWords(bytes), 0);
    EXPECT_EQ(ToHex(n), "102030405060708");
    uint8_t out[16] = {};
    n.StoreWords(out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), std::vector<uint8_t>(bytes, bytes + 16));
}

TEST(BigNumber, WrappedSubtractionAndNegation) {
    CBigNumber1024 zero, one;
    one.SetUint32(1);
    // 0 - 1 wraps to 2^1024 - 1, which is 32 words of ones. The error code reports the borrow, yet
    // the wrapped value is still stored, and negating it gives 1.
    EXPECT_EQ(zero.Subtract(one), E_SIG_VERIFY_FAILED);
    for (uint32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(zero.Words()[i], 0xFFFFFFFFu);
    }
    zero.Negate();
    EXPECT_EQ(zero.Compare(one), 0);
}

TEST(BigNumber, MultiplyRefusesByBitLength) {
    CBigNumber1024 target;
    CBigNumber1024 a = FromHex(1024, "1" + std::string(128, '0'));  // 513 bits
    CBigNumber1024 b = FromHex(1024, std::string(128, 'f'));        // 512 bits
    // a is 2^512, and its square needs 1025 bits. Two 512-bit factors need at most 1024 and are
    // accepted.
    EXPECT_EQ(target.Multiply(a, a), E_SIG_VERIFY_FAILED);
    EXPECT_TRUE(target.IsZero());
    EXPECT_EQ(target.Multiply(b, b), 0);
    // The operands may be the target itself.
    CBigNumber1024 self = FromHex(1024, "ffffffffffffffff");
    ASSERT_EQ(self.Multiply(self, self), 0);
    // (2^64 - 1)^2 is 2^128 - 2^65 + 1, which would come out wrong if the product overwrote a word
    // of the operand before its last use.
    EXPECT_EQ(ToHex(self), "fffffffffffffffe0000000000000001");
}

TEST(BigNumber, ModOfExactMultiples) {
    CBigNumber1024 m = FromHex(1024, "c0ffee" + std::string(100, '7'));
    CBigNumber1024 x = m;
    ASSERT_EQ(x.Mod(m), 0);
    EXPECT_TRUE(x.IsZero());
    CBigNumber1024 one;
    one.SetUint32(1);
    x = m;
    ASSERT_EQ(x.Add(one), 0);
    ASSERT_EQ(x.Mod(m), 0);
    EXPECT_EQ(x.Compare(one), 0);
}

TEST(BigNumber, AddModReportsASumBeyondItsTemporary) {
    CBigNumber128 a = FromHex(128, "ffffffffffffffffffffffffffffffff");
    CBigNumber1024 m = FromHex(1024, "1" + std::string(31, '0') + "1");  // 2^128 + 1
    // The sum needs 129 bits, within the temporary one word wider: reduced.
    ASSERT_EQ(a.AddMod(m, FromHex(1024, "ffffffffffffffffffffffffffffffff")), 0);
    // Twice 2^128 - 1 is 2^129 - 2, and taking away 2^128 + 1 once leaves 2^128 - 3.
    EXPECT_EQ(ToHex(a), "fffffffffffffffffffffffffffffffd");
    // An addend wider than that temporary: 1, unchanged.
    CBigNumber128 b = FromHex(128, "5");
    // The addend is 2^180, which needs 181 bits, while the temporary for a 128-bit number has 160.
    EXPECT_EQ(b.AddMod(m, FromHex(1024, "1" + std::string(45, '0'))), 1);
    EXPECT_EQ(ToHex(b), "5");
}

TEST(BigNumber, ModExpEdgeResults) {
    CBigNumber m = FromHex(512, "d5"), base = FromHex(512, "17");
    CBigNumber512 zero;
    CBigNumber512 r;
    ASSERT_EQ(r.ModExp(m, base, zero), 0);
    EXPECT_EQ(ToHex(r), "1");
    r.SetUint32(9);
    EXPECT_EQ(r.ModExp(FromHex(512, "d4"), base, base), E_SIG_VERIFY_FAILED);
    // Zero is even too but has its own code, so the two refusals can be told apart. Neither
    // touches the 9 already in r.
    EXPECT_EQ(r.ModExp(zero, base, base), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ToHex(r), "9");
}

TEST(BigNumber, JacobiSymbolsOfThePart) {
    struct Case {
        uint32_t a, n;
        int expected;
    };
    // 2 is a square modulo 7, as 3 * 3 = 9 leaves 2. A symbol of 1 proves no square when n is
    // composite: for 2 over 15 the factors 3 and 5 give -1 each, and their product is 1. A common
    // factor, as in 3 over 9, gives 0.
    const Case cases[] = {{2, 7, 1}, {2, 5, -1}, {3, 7, -1}, {0, 7, 0},  {7, 7, 0},
                          {1, 9, 1}, {5, 1, 1},  {3, 9, 0},  {2, 15, 1}, {7, 15, -1}};
    for (const Case& c : cases) {
        CBigNumber128 a, n;
        a.SetUint32(c.a);
        n.SetUint32(c.n);
        EXPECT_EQ(JacobiSymbol(a, n), c.expected) << c.a << "/" << c.n;
    }
}

TEST(BigNumber, WidthsCopiesAndWordsBeyondTheWidth) {
    EXPECT_EQ(CBigNumber128().Width(), 128u);
    EXPECT_EQ(CBigNumber192().Width(), 192u);
    EXPECT_EQ(CBigNumber512().Width(), 512u);
    EXPECT_EQ(CBigNumber1024().Width(), 1024u);

    // The digits ab stand above 144 others, so they begin at bit 576, the start of word 18. That
    // is outside both 128 and 512 bits.
    CBigNumber1024 wide = FromHex(1024, "ab" + std::string(140, '0') + "1234");
    CBigNumber128 narrow(wide);  // width stays 128, only the low words count
    EXPECT_EQ(narrow.Width(), 128u);
    EXPECT_EQ(ToHex(narrow), "1234");
    CBigNumber128 five, wideFive;
    five.SetUint32(5);
    CBigNumber1024 five1024;
    five1024.SetUint32(5);
    EXPECT_EQ(five.Compare(five1024), 0);

    // A copy from a wider number leaves words beyond the width; nothing reads
    // them.
    CBigNumber128 high(FromHex(1024, "1" + std::string(40, '0')));
    EXPECT_TRUE(high.IsZero());
    // 2^160 sets the lowest bit of word 5, while a 128-bit number counts only words 0 to 3. The
    // copied word is there but takes no part in the value.
    EXPECT_EQ(high.Words()[5], 1u);
    EXPECT_EQ(high.BitLength(), 0u);

    CBigNumber512 assigned;
    ASSERT_EQ(assigned.Assign(wide), 0);
    EXPECT_EQ(narrow.Words()[18], 0xabu);  // operator= copies all the other's words
    EXPECT_EQ(assigned.Words()[18], 0u);   // Assign only the in-width ones
    EXPECT_EQ(assigned.Compare(FromHex(512, "1234")), 0);
    wideFive = five;
    EXPECT_EQ(wideFive.Width(), 128u);
}

TEST(BigNumber, XorAddAtWordAndShifts) {
    CBigNumber128 a = FromHex(128, "f0f0"), b = FromHex(128, "ff00");
    ASSERT_EQ(a.Xor(b), 0);
    EXPECT_EQ(ToHex(a), "ff0");
    // The wider operand is refused for its width although its value is zero.
    EXPECT_EQ(a.Xor(CBigNumber1024()), E_SIG_VERIFY_FAILED);

    CBigNumber128 c = FromHex(128, "ffffffffffffffff");
    // The arguments are the low word, the high word and the word index at which the pair is added.
    // The carry out of words 0 and 1 moves into word 2.
    ASSERT_EQ(c.AddAtWord(1, 0, 0), 0);
    EXPECT_EQ(ToHex(c), "10000000000000000");
    ASSERT_EQ(c.AddAtWord(0xFFFFFFFE, 0xFFFFFFFF, 2), 0);
    EXPECT_EQ(ToHex(c), "ffffffffffffffff0000000000000000");
    // At index 3 the high word would fall into word 4, outside the 128 bits. Adding zero is
    // accepted even at index 7, where nothing would fit.
    EXPECT_EQ(c.AddAtWord(0, 1, 3), E_SIG_VERIFY_FAILED);
    EXPECT_EQ(c.AddAtWord(0, 0, 7), 0);
    // Words 2 and 3 are all ones here, so adding 1 at word 2 carries out of the number. The error
    // is returned and the wrapped value, zero, stays.
    EXPECT_EQ(c.AddAtWord(1, 0, 2), E_SIG_VERIFY_FAILED);
    EXPECT_TRUE(c.IsZero());

    CBigNumber128 d = FromHex(128, "80000000000000000000000000000001");
    // The top bit is lost when doubling, so 2^127 + 1 becomes 2, and halving does not bring it
    // back.
    d.Double();
    EXPECT_EQ(ToHex(d), "2");
    d.Halve();
    EXPECT_EQ(ToHex(d), "1");
}

}  // namespace
}  // namespace vantrel
