// criteria.h: criteria ranges. A criteria range (field names in its first
// row, conditions below) is compiled into a criteria program, formula code
// that tests one record of a database; the database functions and the query
// commands run it for every record, the record's place given as the
// evaluator's record offset.
//
// The criteria program, built in the compile buffer at its current position:
//
//   row 1:  test 1  CRITAND d  test 2  CRITAND d ... test n  CRITOR d
//   row 2:  ...                                              CRITOR d
//           CRITTRUTH  FEND
//
// A test leaves one value. Its truth: a number is true when not zero, a
// string is false, NA is true and ERR false. CRITAND drops a true value and
// goes on; a false one stays and execution skips to the row's CRITOR. CRITOR
// keeps a true value and skips to CRITTRUTH (the row matched); a false one is
// dropped and the next row is tried. CRITTRUTH makes the value INT 1 or 0, or
// pushes INT 0 when no row left one. The distances count from the end of the
// step's operand, as JUMP's do.
//
// The tests, for a condition cell under a field name that equals (by "=",
// letters in either case) the name of database column F:
//   number, NA, ERR   CELLREL F(first record)  constant  "="
//   label             when F's cell in the first record is a label, or the
//                     text does not compile as a formula:
//                     CELLREL F(first record)  STR pattern  CRITLABEL
//                     (the pattern in capitals); otherwise the text's code
//   formula           the cell's own code, its references into the database
//                     window (and the row below the window's first row) made
//                     record-relative
// Empty and blank cells and empty labels are ignored; a row with nothing but
// ignored cells matches every record (INT 1). A criteria range of field
// names only is the program INT 1.
#pragma once

#include <cstdint>
#include <string_view>

namespace formula {

struct CriteriaState {
  int programStart;   // offset of the last criteria program in the compile buffer
  int programLength;  // its bytes, FEND included
  int direction;      // NextMatchingRecord's step: +1 forward, -1 backward
  bool atEnd;         // NextMatchingRecord left the database
  int nesting;        // database functions in progress (one inside another's condition)
};
extern CriteriaState gCriteria;  // starts forward, nothing compiled

// Builds the criteria program from gEval.criteriaRange and gEval.dbRange (both
// with their smaller corners first) at gCompiler.bufferPosition, which it
// leaves unchanged; the database window (gCompiler.dbWindow) becomes the
// database range and stays set. Answers the program's length (and records its
// place in gCriteria), or 0 when a condition's field name is missing or not a
// database field, a condition formula is damaged, a range is invalid, or the
// program does not fit the compile buffer.
int CompileCriteria();

// Steps gEval.recordOffset by gCriteria.direction until the criteria program
// (the last one compiled) gives a number that is not zero: true, the offset at
// that record. When the offset leaves the records (0 .. last row - first row
// - 1 of gEval.dbRange), sets gCriteria.atEnd and answers false. The
// registers, the record offset and gCriteria are as they were after each run
// of the program, whatever a database function inside a condition did.
bool NextMatchingRecord();

// The label match: `field` in capitals against `pattern` (already in
// capitals). "~" first matches exactly what the rest does not; "*" matches
// the rest of the field; "?" any one character. An empty field or pattern
// does not match.
bool LabelMatches(std::string_view field, std::string_view pattern);

// The evaluator's handlers of the criteria steps (the code pointer is past the
// step's code): CRITAND, CRITOR, CRITTRUTH, and CRITLABEL, which replaces a
// field value and a pattern string (on top) by INT 1 when a string field
// matches, else INT 0.
bool RunCritAnd();
bool RunCritOr();
bool RunCritTruth();
bool RunCritLabel();

}  // namespace formula
