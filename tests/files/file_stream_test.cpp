// Buffered streams and the five opens: reservations, the read-only fallback,
// text mode, and data that crosses buffer boundaries.
#include "files/file_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#include "harness/headless_platform.h"
#include "harness/run_session.h"

namespace {

using namespace files;

// Each test gets its own fixture object, and with it its own session. TearDown runs before
// session_ is destroyed, so streams a test leaves open are closed while the session still exists.
class FileStreams : public ::testing::Test {
 protected:
  void SetUp() override { harness::startHeadless(); }
  void TearDown() override { closeAllStreams(); }

  // Upper-cases the whole path, directory included: "/tmp/x" and "T.TXT" become "C:\TMP\X\T.TXT".
  // The opens must therefore find the host directory whatever its letter case. The unsigned char
  // cast is needed because toupper is undefined for negative values.
  std::string dosPath(const std::string& name) const {
    std::string path = "C:" + session_.directory() + "/" + name;
    for (char& c : path) c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return path;
  }
  // Reads through the host's own library, not the streams under test, and in binary so line ends
  // show as stored. A missing file gives an empty string, just like an empty one.
  std::string hostContents(const std::string& name) const {
    std::ifstream in(session_.directory() + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  harness::RunSession session_;
};

TEST_F(FileStreams, BinaryDataAcrossBufferBoundaries) {
  std::string data;
  // As 7 is odd, the low byte takes all 256 values before repeating, so the data includes CR, LF
  // and Ctrl-Z, which a binary stream must leave alone.
  for (int i = 0; i < 5000; ++i) data.push_back(static_cast<char>(i * 7));
  Stream* s = createBinary(dosPath("DATA.BIN").c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(streamWrite(s, data.data(), data.size()), data.size());
  EXPECT_EQ(streamTell(s), 5000u);
  // The 12 bytes cover offsets 2040 to 2051, eight below 2048 and four from there on. They
  // overwrite in place, so the length stays 5000.
  ASSERT_TRUE(streamSeek(s, 2040, platform::kSeekSet));
  EXPECT_EQ(streamWrite(s, "0123456789AB", 12), 12u);  // over the first buffer's end
  ASSERT_TRUE(streamClose(s));
  data.replace(2040, 12, "0123456789AB");
  EXPECT_EQ(hostContents("DATA.BIN"), data) << "created with the name as the program spells it";

  s = readingOpen(dosPath("DATA.BIN").c_str());
  ASSERT_NE(s, nullptr);
  std::string back(5000, '\0');
  EXPECT_EQ(streamRead(s, back.data(), 3000), 3000u);
  EXPECT_EQ(streamGetc(s), static_cast<unsigned char>(data[3000]));
  // After 3000 bytes and one streamGetc the position is 3001, which leaves 5000 - 3001 = 1999.
  EXPECT_EQ(streamRead(s, back.data() + 3001, 5000), 1999u) << "a short read at the end";
  // The byte taken by streamGetc never went into the buffer; it was checked above and is filled in
  // here so the whole can be compared.
  back[3000] = data[3000];
  EXPECT_EQ(back, data);
  EXPECT_EQ(streamGetc(s), -1);
  EXPECT_TRUE(s->atEnd);
}

TEST_F(FileStreams, TextModeTranslatesLineEnds) {
  Stream* s = createText(dosPath("T.TXT").c_str());
  ASSERT_NE(s, nullptr);
  std::string lines = "one\ntwo\n";
  streamWrite(s, lines.data(), lines.size());
  streamClose(s);
  EXPECT_EQ(hostContents("T.TXT"), "one\r\ntwo\r\n");

  // The hex escape stops at 'i' because that is not a hex digit. A following word that began with
  // a to f would be absorbed into it.
  session_.writeFile("IN.TXT", "a\r\nb\rc\r\n\x1Aignored");
  s = readingOpenText(dosPath("IN.TXT").c_str());
  ASSERT_NE(s, nullptr);
  char buffer[32];
  std::size_t n = streamRead(s, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, n), "a\nb\rc\n") << "CR LF is LF, a lone CR stays, Ctrl-Z ends";
}

TEST_F(FileStreams, ReadingOpenFallsBackToReadOnly) {
  session_.writeFile("RO.DAT", "x");
  // The mode changes only after the file has been written, since writing it needs the permission
  // removed here.
  chmod((session_.directory() + "/RO.DAT").c_str(), 0444);
  Stream* s = readingOpen(dosPath("RO.DAT").c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->writable);
  // The read-only fallback holds no reservation against other writers.
  EXPECT_FALSE(s->denyWrite);
  // An update open has no such fallback: it fails instead of returning a stream that cannot write.
  EXPECT_EQ(updateOpen(dosPath("RO.DAT").c_str()), nullptr);
  EXPECT_EQ(lastOpenError(), platform::kDosAccessDenied);
}

TEST_F(FileStreams, AnUpdateOpenReservesTheFile) {
  session_.writeFile("HELD.DAT", "data");
  Stream* held = updateOpen(dosPath("HELD.DAT").c_str());
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(updateOpen(dosPath("HELD.DAT").c_str()), nullptr) << "a second update open is refused";
  EXPECT_EQ(lastOpenError(), platform::kDosAccessDenied);
  // The open error is the same as for a read-only file; only the extended error shows that another
  // open is the cause.
  EXPECT_EQ(platform::dosExtendedError(), platform::kDosSharingViolation);
  Stream* reader = readingOpen(dosPath("HELD.DAT").c_str());
  ASSERT_NE(reader, nullptr) << "reading is still allowed";
  EXPECT_FALSE(reader->writable);
  streamClose(held);
  // Closing the holder is enough to free the file, although the reader is still open. TearDown
  // closes this last stream and the reader.
  EXPECT_NE(updateOpen(dosPath("HELD.DAT").c_str()), nullptr);
}

TEST_F(FileStreams, MissingFiles) {
  EXPECT_EQ(readingOpen(dosPath("NONE.DAT").c_str()), nullptr);
  EXPECT_EQ(lastOpenError(), platform::kDosFileNotFound);
  // A create would make a missing file, so here it is the missing directory that causes the
  // failure, with its own error code.
  EXPECT_EQ(createBinary(dosPath("NODIR/X.DAT").c_str()), nullptr);
  EXPECT_EQ(lastOpenError(), platform::kDosPathNotFound);
}

}  // namespace
