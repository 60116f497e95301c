// The string @functions: positions from 0, the 240-character limits, and
// numbers where strings are expected.
#include <gtest/gtest.h>

#include <string>

#include "formula/formula_fixture.h"

namespace {

using formulatest::Case;

// Checks the string functions with tables of formulas, each typed through entry() and its result
// compared as text, with string results shown in quotes after STRING. SetUp gives the tables three
// kinds of cell to refer to: the label "Hello" in A1, the number 5 in A2 and the blank A3. Every
// test builds one table and passes it to expectAll, which reports a mismatch and carries on with
// the next row.
class TextFunctionsTest : public formulatest::FormulaTest {
 protected:
  void SetUp() override {
    FormulaTest::SetUp();
    storetest::putLabel(1, 1, "Hello");  // A1
    storetest::putReal(1, 2, 5);         // A2; A3 is blank
  }
  void expectAll(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) EXPECT_EQ(entry(c->text), c->expected) << c->text;
  }
};

TEST_F(TextFunctionsTest, NumbersWhereStringsAreExpected) {
  // A number in a string's place is an error of its own, so @EXACT(1,@NA) is ERR although the
  // other argument is NA. The reverse is tolerated: "x" as a position or count acts as 0, so @MID
  // starts at the first character and @LEFT takes none.
  const Case cases[] = {
      {"@LENGTH(A1)", "INT 5"},
      {"@LENGTH(A2)", "ERR"},
      {"@LENGTH(A3)", "ERR"},  // a blank cell is the number 0
      {"@LENGTH(@NA)", "NA"},
      {"@UPPER(1)", "ERR"},
      {"@LOWER(1)", "ERR"},
      {"@PROPER(1)", "ERR"},
      {"@TRIM(1)", "ERR"},
      {"@CLEAN(1)", "ERR"},
      {"@CODE(65)", "ERR"},
      {"@EXACT(1,\"1\")", "ERR"},
      {"@EXACT(\"a\",@NA)", "NA"},
      {"@EXACT(1,@NA)", "ERR"},  // ERR wins over NA
      {"@MID(123,0,1)", "ERR"},
      {"@MID(@NA,0,@ERR)", "ERR"},
      {"@MID(A1,@NA,1)", "NA"},
      {"@FIND(1,\"abc\",0)", "ERR"},
      {"@FIND(\"a\",1,0)", "ERR"},
      {"@REPEAT(1,2)", "ERR"},
      {"@LEFT(5,1)", "ERR"},
      {"@RIGHT(5,1)", "ERR"},
      {"@REPLACE(5,0,1,\"x\")", "ERR"},
      {"@REPLACE(\"abc\",0,1,5)", "ERR"},
      // Numbers where numbers are expected: a string counts as 0.
      {"@MID(\"abc\",\"x\",2)", "STRING \"ab\""},
      {"@LEFT(\"abc\",\"x\")", "STRING \"\""},
      {"@CHAR(\"A\")", "ERR"},  // 0 is no character
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST_F(TextFunctionsTest, Value) {
  // Blanks around the number and a comma between thousands are accepted, and a whole number comes
  // back as INT. A fraction is worked out: "3/4" is 0.75, and adding 1 gives 1.75. An empty string
  // is 0, but text that is no number is ERR.
  const Case cases[] = {
      {"@VALUE(\"12.5\")", "REAL 12.5"},
      {"@VALUE(\" 1,234 \")", "INT 1234"},
      {"@VALUE(\"\")", "INT 0"},
      {"@VALUE(\"abc\")", "ERR"},
      {"@VALUE(A1)", "ERR"},
      {"@VALUE(7)", "INT 7"},  // a number is the result
      {"@VALUE(@NA)", "NA"},
      {"@VALUE(\"3/4\")+1", "REAL 1.75"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST_F(TextFunctionsTest, StringFormatsInFixed) {
  // Halves go away from zero, so -2.5 with no places is -3. The places run from 0 to 15, and 1.9
  // counts as 1. A number too wide to write out gives a string of asterisks, not ERR.
  const Case cases[] = {
      {"@STRING(2/3,2)", "STRING \"0.67\""},
      {"@STRING(-2.5,0)", "STRING \"-3\""},
      {"@STRING(1234.5,1.9)", "STRING \"1234.5\""},  // n is made an INT
      {"@STRING(0.125,15)", "STRING \"0.125000000000000\""},
      {"@STRING(A1,1)", "STRING \"0.0\""},  // a string counts as 0
      {"@STRING(1E50,2)", "STRING \"****************************************\""},
      {"@STRING(5,16)", "ERR"},
      {"@STRING(5,-1)", "ERR"},
      {"@STRING(@NA,2)", "NA"},
      {"@STRING(@ERR,2)", "ERR"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST_F(TextFunctionsTest, PiecesByPosition) {
  // A start at or past the end gives an empty string, while a negative start or count is ERR. @MID
  // needs a count that fits an INT, but @LEFT and @RIGHT accept larger ones and return the whole
  // string. Truncation comes before the sign test: -0.5 becomes 0 and passes, -1 does not.
  const Case cases[] = {
      {"@MID(\"abcdef\",2,3)", "STRING \"cde\""},
      {"@MID(\"abcdef\",0,1)", "STRING \"a\""},
      {"@MID(\"abcdef\",4,10)", "STRING \"ef\""},  // fewer at the end
      {"@MID(\"abcdef\",6,2)", "STRING \"\""},
      {"@MID(\"abcdef\",9,2)", "STRING \"\""},
      {"@MID(\"abcdef\",1.9,2)", "STRING \"bc\""},
      {"@MID(\"abcdef\",-1,2)", "ERR"},
      {"@MID(\"abcdef\",1,-1)", "ERR"},
      {"@MID(\"abcdef\",1,100000)", "ERR"},  // no INT
      {"@LEFT(\"abcdef\",2)", "STRING \"ab\""},
      {"@LEFT(\"abc\",10)", "STRING \"abc\""},
      {"@LEFT(\"abc\",2.9)", "STRING \"ab\""},
      {"@LEFT(\"abc\",1E10)", "STRING \"abc\""},
      {"@LEFT(\"abc\",-1)", "ERR"},
      {"@RIGHT(\"abcdef\",2)", "STRING \"ef\""},
      {"@RIGHT(\"abc\",0)", "STRING \"\""},
      {"@RIGHT(\"abc\",99999)", "STRING \"abc\""},
      {"@RIGHT(\"abc\",-0.5)", "STRING \"\""},  // truncated to 0
      {"@RIGHT(\"abc\",-1)", "ERR"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST_F(TextFunctionsTest, Find) {
  // The result is counted from the beginning of the string, not from where the search starts: "c"
  // sought from 3 in "abcabc" is at 5. The last possible start is the difference of the lengths, 6
  // - 2 = 4 for "bc". An empty search string is therefore found at 3 in "abc" but not at 4.
  const Case cases[] = {
      {"@FIND(\"c\",\"abcabc\",3)", "INT 5"},
      {"@FIND(\"c\",\"abcabc\",0)", "INT 2"},
      {"@FIND(\"bc\",\"abcabc\",4)", "INT 4"},  // the last start there is
      {"@FIND(\"bc\",\"abcabc\",5)", "ERR"},
      {"@FIND(\"x\",\"abc\",0)", "ERR"},
      {"@FIND(\"A\",\"abc\",0)", "ERR"},  // case counts
      {"@FIND(\"abcd\",\"abc\",0)", "ERR"},
      {"@FIND(\"a\",\"abc\",-1)", "ERR"},
      {"@FIND(\"\",\"abc\",3)", "INT 3"},
      {"@FIND(\"\",\"abc\",4)", "ERR"},
      {"@FIND(\"\",\"\",0)", "ERR"},  // nothing is found in ""
      {"@FIND(\"l\",A1,2.5)", "INT 2"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST_F(TextFunctionsTest, BuildingStringsStopsAt240) {
  // The two builders treat the limit differently. @REPEAT cuts its result at 240 characters, even
  // in the middle of a copy, whereas @REPLACE gives ERR for a result that is too long: 240 - 1 + 1
  // still fits, but 240 + 1 and 200 + 41 do not. A count that reaches past the end removes just
  // what is there.
  const Case cases[] = {
      {"@LENGTH(@REPEAT(\"ab\",200))", "INT 240"},
      {"@RIGHT(@REPEAT(\"abc\",100),4)", "STRING \"cabc\""},  // cut after 80 copies
      {"@REPEAT(\"ab\",3)", "STRING \"ababab\""},
      {"@REPEAT(\"ab\",0)", "STRING \"\""},
      {"@REPEAT(\"\",30000)", "STRING \"\""},
      {"@REPEAT(\"ab\",-1)", "ERR"},
      {"@REPLACE(\"abcdef\",2,1,\"XYZ\")", "STRING \"abXYZdef\""},
      {"@REPLACE(\"abcdef\",2,10,\"\")", "STRING \"ab\""},
      {"@REPLACE(\"abc\",3,0,\"de\")", "STRING \"abcde\""},
      {"@REPLACE(\"abc\",10,5,\"d\")", "STRING \"abcd\""},  // beyond the end: appended
      {"@REPLACE(\"abc\",0,0,\"\")", "STRING \"abc\""},
      {"@REPLACE(\"abc\",-1,0,\"x\")", "ERR"},
      {"@REPLACE(\"abc\",0,-1,\"x\")", "ERR"},
      {"@LENGTH(@REPLACE(@REPEAT(\"a\",240),0,1,\"b\"))", "INT 240"},
      {"@REPLACE(@REPEAT(\"a\",240),240,0,\"b\")", "ERR"},
      {"@REPLACE(@REPEAT(\"a\",200),0,0,@REPEAT(\"b\",41))", "ERR"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST_F(TextFunctionsTest, CharactersAndCase) {
  // @CHAR accepts 1 to 255, and @CODE must read the byte as unsigned, or 200 would come back as
  // -56. @PROPER capitalises a letter that follows anything but a letter, so the n in "2nd" and
  // the one after the apostrophe both change.
  const Case cases[] = {
      {"@CHAR(65)", "STRING \"A\""},
      {"@CHAR(255)", "STRING \"\xff\""},
      {"@CHAR(0)", "ERR"},
      {"@CHAR(256)", "ERR"},
      {"@CHAR(-1)", "ERR"},
      {"@CODE(\"ABC\")", "INT 65"},
      {"@CODE(@CHAR(200))", "INT 200"},  // codes are bytes, 0 to 255
      {"@CODE(\"\")", "ERR"},
      {"@UPPER(\"abc Xyz 1\x82\")", "STRING \"ABC XYZ 1\x82\""},  // only a-z have a case
      {"@LOWER(\"ABC xYz 1\x90\")", "STRING \"abc xyz 1\x90\""},
      {"@PROPER(\"hELLO wORLD-foo\")", "STRING \"Hello World-Foo\""},
      {"@PROPER(\"o'neil 2nd\")", "STRING \"O'Neil 2Nd\""},
      {"@PROPER(\"\")", "STRING \"\""},
      {"@EXACT(\"abc\",\"abc\")", "INT 1"},
      {"@EXACT(\"abc\",\"ABC\")", "INT 0"},
      {"@EXACT(\"abc\",\"abc \")", "INT 0"},
      {"@EXACT(A1,\"Hello\")", "INT 1"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST_F(TextFunctionsTest, TrimAndClean) {
  // @TRIM drops the outer blanks and reduces an inner run to one. @CLEAN removes the codes below
  // 32: here 9 and 31 go, while 32 and 127 stay.
  const Case cases[] = {
      {"@TRIM(\"  a   b  \")", "STRING \"a b\""},
      {"@TRIM(\"   \")", "STRING \"\""},
      {"@TRIM(\"a\")", "STRING \"a\""},
      {"@CLEAN(\"a\"&@CHAR(9)&\"b\"&@CHAR(31)&@CHAR(32)&\"c\"&@CHAR(127))", "STRING \"ab c\x7f\""},
      {"@LENGTH(@CLEAN(@CHAR(1)&@CHAR(13)))", "INT 0"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

}  // namespace
