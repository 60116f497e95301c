// `appc eval` as an author uses it: the printed kind and value, the listing,
// the error report and the exit codes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Output {
  std::string text;  // standard output and standard error
  int exitCode;
};

Output appc(const std::string& arguments) {
  std::string command = std::string(APPC_BINARY) + " " + arguments + " 2>&1";
  Output out{"", -1};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[256];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, n);
  int status = pclose(pipe);
  if (WIFEXITED(status)) out.exitCode = WEXITSTATUS(status);
  return out;
}

TEST(AppcEval, PrintsKindAndValueAtFullPrecision) {
  struct Case {
    const char* arguments;
    const char* expected;
  } cases[] = {
      {"eval 1E+3", "LONG 1000\n"},
      {"eval 1/4", "REAL 0.25\n"},
      {"eval 0.1+0.2", "REAL 0.30000000000000004\n"},
      {"eval 2^0.5", "REAL 1.4142135623730951\n"},
      {"eval '\"a\"\"b\"'", "STRING \"a\"\"b\"\n"},
      {"eval @ERR", "ERR\n"},
      {"eval @NA", "NA\n"},
      {"eval 3", "INT 3\n"},
      {"eval '\"\xC3\xA9\"&\"t\xC3\xA9\"'", "STRING \"\xC3\xA9t\xC3\xA9\"\n"},  // code page 437 inside, UTF-8 out
  };
  for (const auto& c : cases) {
    Output out = appc(c.arguments);
    EXPECT_EQ(out.text, c.expected) << c.arguments;
    EXPECT_EQ(out.exitCode, 0) << c.arguments;
  }
}

TEST(AppcEval, ListingShowsTheCodeBeforeTheValue) {
  Output out = appc("eval '2*A1+1' --listing");
  EXPECT_EQ(out.text, "0000 INT 2\n0004 CELL A1\n0009 *\n000B INT 1\n000F +\n0011 FEND\nINT 1\n");
  EXPECT_EQ(appc("eval --listing 1,234").text, "(a number: no code)\nINT 1234\n");
}

TEST(AppcEval, ErrorsAndWrongUse) {
  Output error = appc("eval '(1+2'");
  EXPECT_EQ(error.exitCode, 1);
  EXPECT_EQ(error.text, "appc: not a formula: the error is at character 4\n  (1+2\n     ^\n");
  EXPECT_EQ(appc("eval '+<<OTHER.WK1>>A1'").exitCode, 1) << "no data file to read a link from";
  EXPECT_EQ(appc("eval " + std::string(241, '1')).exitCode, 1);
  EXPECT_EQ(appc("eval").exitCode, 2);
  EXPECT_EQ(appc("frobnicate").exitCode, 2);
  EXPECT_EQ(appc("eval 1 2").exitCode, 2);
}

}  // namespace
