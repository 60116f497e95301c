// functions_math.cpp: the mathematical @functions: @ABS, @INT, @SQRT, @LOG,
// @LN, @PI, the trigonometric functions, @EXP, @MOD, @ROUND, @RAND, and the
// tests of a value's kind (@ISNA, @ISERR, @ISNUMBER, @ISSTRING).
//
// A number argument that receives a string counts as 0, except for @LOG and
// @LN, where it gives ERR; NA and ERR arguments are the result (ERR wins).
// @ATAN2, @ASIN, @ACOS and @MOD take their arguments as REALs by the rule of
// the multi-argument functions (RealArguments). A computation whose result is
// not a finite number is a floating-point fault and gives ERR.
#include <bit>
#include <cmath>
#include <cstdint>

#include "core/string_stack.h"
#include "formula/evaluator.h"
#include "formula/function_support.h"
#include "formula/functions.h"
#include "formula/values.h"

namespace formula {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxExpArgument = 700;  // @EXP above this gives ERR
constexpr int kMaxRoundPlaces = 15;      // @ROUND takes -15 .. 15 places

// The powers of ten that @ROUND scales by, exact as doubles.
constexpr double kPowersOfTen[kMaxRoundPlaces + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The generator of @RAND: xoshiro256** over the state in gFunctions, seeded
// through splitmix64.
std::uint64_t splitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

std::uint64_t nextRandom() {
  std::uint64_t* s = gFunctions.random;
  std::uint64_t result = std::rotl(s[1] * 5, 7) * 9;
  std::uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = std::rotl(s[3], 45);
  return result;
}

// An NA or ERR argument among `count` from `first` becomes the result (ERR
// wins); true when it did.
bool errorArgument(int first, int count) {
  std::int16_t error = ArgumentError(first, count);
  if (error != 0) ResultKind(first, error);
  return error != 0;
}

// {==== One number in, a REAL out ==================================================

double sine(double x) { return std::sin(x); }
double cosine(double x) { return std::cos(x); }
double tangent(double x) { return std::tan(x); }
double arcTangent(double x) { return std::atan(x); }
double squareRoot(double x) { return std::sqrt(x); }  // negative: NaN, a fault

// @SIN, @COS, @TAN, @ATAN, @SQRT: a string counts as 0.
template <double (*Compute)(double)>
void realOfOne(int x, int) {
  if (errorArgument(x, 1)) return;
  ResultReal(x, Compute(NumberAt(x)));
}

// @LOG(x), @LN(x): x <= 0 or a string gives ERR.
template <bool Decimal>
void logarithm(int x, int) {
  if (errorArgument(x, 1)) return;
  if (kindAt(x) == kString || !(NumberAt(x) > 0)) {
    ResultKind(x, kErr);
    return;
  }
  double v = NumberAt(x);
  ResultReal(x, Decimal ? std::log10(v) : std::log(v));
}

// @ASIN(x), @ACOS(x): x is made a REAL; outside -1 .. 1 gives ERR.
template <bool Sine>
void arcOfRatio(int x, int) {
  if (!RealArguments(x, 1)) return;
  double v = NumberAt(x);
  if (v < -1 || v > 1) {
    ResultKind(x, kErr);
    return;
  }
  ResultReal(x, Sine ? std::asin(v) : std::acos(v));
}

}  // namespace

void functionSin(int x, int count) { realOfOne<sine>(x, count); }
void functionCos(int x, int count) { realOfOne<cosine>(x, count); }
void functionTan(int x, int count) { realOfOne<tangent>(x, count); }
void functionAtan(int x, int count) { realOfOne<arcTangent>(x, count); }
void functionSqrt(int x, int count) { realOfOne<squareRoot>(x, count); }
void functionLog(int x, int count) { logarithm<true>(x, count); }
void functionLn(int x, int count) { logarithm<false>(x, count); }
void functionAsin(int x, int count) { arcOfRatio<true>(x, count); }
void functionAcos(int x, int count) { arcOfRatio<false>(x, count); }

// @EXP(x): above 700 gives ERR.
void functionExp(int x, int) {
  if (errorArgument(x, 1)) return;
  double v = NumberAt(x);
  if (v > kMaxExpArgument) {
    ResultKind(x, kErr);
    return;
  }
  ResultReal(x, std::exp(v));
}

// }====

// {==== Integers kept =============================================================

// @ABS(x): an INT or LONG stays integral (INT -32768 gives LONG 32768, LONG
// -2^31 a REAL); a string gives INT 0.
void functionAbs(int x, int) {
  switch (kindAt(x)) {
    case kNa:
    case kErr: return;  // the argument is the result
    case kString: ResultInt(x, 0); return;
    case kInt: {
      std::int64_t v = static_cast<std::int16_t>(core::gStack.word[x]);
      ResultInteger(x, v < 0 ? -v : v);
      return;
    }
    case kLong: {
      std::int64_t v = core::gStack.longValue[x];
      if (v < 0) v = -v;
      if (v <= INT32_MAX) {
        ResultLong(x, static_cast<std::int32_t>(v));
      } else {
        ResultInteger(x, v);
      }
      return;
    }
    default: ResultReal(x, std::fabs(NumberAt(x))); return;
  }
}

// @INT(x): a REAL truncated toward zero; INT and LONG unchanged; a string
// gives INT 0.
void functionInt(int x, int) {
  switch (kindAt(x)) {
    case kNa:
    case kErr:
    case kInt:
    case kLong: return;  // the argument is the result
    case kString: ResultInt(x, 0); return;
    default: ResultReal(x, std::trunc(NumberAt(x)) + 0.0); return;  // + 0.0: no -0
  }
}

namespace {

// |x| scaled by 10^places, rounded with halves up, scaled back, with the sign
// of x: floor(|x|·10^n + 0.5) / 10^n. The half is compared with the fraction
// rather than added, so that no rounding of the sum carries a value just
// below a half upward. A magnitude too large to scale has no digit at that
// place and stays as it is.
double roundToPlaces(double x, int places) {
  double p = kPowersOfTen[places < 0 ? -places : places];
  double a = std::fabs(x);
  double y = places >= 0 ? a * p : a / p;
  if (!std::isfinite(y)) return x;
  double r = std::floor(y);
  if (y - r >= 0.5) r += 1;
  r = places >= 0 ? r / p : r * p;
  return (x < 0 ? -r : r) + 0.0;
}

}  // namespace

// @ROUND(x, n): n made an INT, -15 .. 15, else ERR. INT and LONG stay as
// they are for n >= 0; a string counts as INT 0.
void functionRound(int x, int) {
  if (errorArgument(x, 2)) return;
  int n = x + 1;
  ConvertToInt(n);
  if (kindAt(n) != kInt) {
    ResultKind(x, kErr);
    return;
  }
  int places = static_cast<std::int16_t>(core::gStack.word[n]);
  if (places < -kMaxRoundPlaces || places > kMaxRoundPlaces) {
    ResultKind(x, kErr);
    return;
  }
  std::int16_t kind = kindAt(x);
  if (kind == kString) {
    ResultInt(x, 0);
  } else if ((kind == kInt || kind == kLong) && places >= 0) {
    ResultOfLevel(x, x);
  } else {
    ResultReal(x, roundToPlaces(NumberAt(x), places));
  }
}

// }====

// {==== Constants, two arguments, kinds =================================================

// @PI: in integer mode the INT 3.
void functionPi(int first, int) {
  if (gEval.integerMode) {
    ResultInt(first, 3);
  } else {
    ResultReal(first, kPi);
  }
}

// @RAND: uniform in [0, 1), 53 random bits.
void functionRand(int first, int) { ResultReal(first, static_cast<double>(nextRandom() >> 11) * 0x1.0p-53); }

// @ATAN2(x, y): the angle of the point (x, y), in -pi .. pi.
void functionAtan2(int x, int) {
  if (!RealArguments(x, 2)) return;
  ResultReal(x, std::atan2(NumberAt(x + 1), NumberAt(x)));
}

// @MOD(x, y): the remainder of x / y, with the sign of x; y = 0 gives ERR.
void functionMod(int x, int) {
  if (!RealArguments(x, 2)) return;
  double y = NumberAt(x + 1);
  if (y == 0) {
    ResultKind(x, kErr);
    return;
  }
  ResultReal(x, std::fmod(NumberAt(x), y) + 0.0);
}

void functionIsNa(int v, int) { ResultInt(v, kindAt(v) == kNa ? 1 : 0); }
void functionIsErr(int v, int) { ResultInt(v, kindAt(v) == kErr ? 1 : 0); }
void functionIsString(int v, int) { ResultInt(v, kindAt(v) == kString ? 1 : 0); }

// @ISNUMBER(v): 1 for numbers and for NA and ERR, 0 for strings.
void functionIsNumber(int v, int) {
  std::int16_t k = kindAt(v);
  ResultInt(v, isNumber(k) || isError(k) ? 1 : 0);
}

// }====

void SeedRandom(std::uint64_t seed) {
  for (std::uint64_t& word : gFunctions.random) word = splitMix(seed);
}

}  // namespace formula
