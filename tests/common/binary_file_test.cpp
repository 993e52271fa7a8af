/*
 * Checks mvBinaryReader against a file of random bytes and mvBinaryWriter against bytes built by
 * hand. Each reader test opens the file in binary, gives the reader a byte count and a chunk size,
 * and compares every result and offset with the file. The writer test uses a small capacity so
 * that fields cross flushes, and reads the stream once the writer's scope has closed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/mvBinaryFile.h"
#include "common/mvPlatform.h"
#include "testUtil.h"

namespace {

using murvtest::TempDir;

// Every kind of read, in random order and sizes, against the bytes of the file: chunk sizes
// smaller than a field, views larger than a chunk, skips across chunks and beyond the end.
TEST(BinaryReader, ReadsSkipsAndViewsMatchTheFileAtEveryChunkSize) {
  TempDir dir;
  // The fixed seed repeats the same bytes and the same sequence of steps on every run.
  std::mt19937 rng(7);
  std::string bytes(5000, '\0');
  for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
  const std::string path = dir.str() + "/f.bin";
  murvtest::writeFile(path, bytes);

  // 8 and 16 are smaller than many requests; 4096 stays below the file's 5000 bytes, so even the
  // largest chunk needs a refill.
  for (std::size_t chunk : {8u, 16u, 40u, 4096u}) {
    std::ifstream in;
    mvPlatform::openIn(in, path, true);
    mvBinaryReader r(in, static_cast<std::int64_t>(bytes.size()), chunk);
    std::uint64_t pos = 0;
    for (int step = 0; step < 3000 && pos < bytes.size(); ++step) {
      // Steps 0, 7, 14 and so on ask for up to 199 bytes, so they span several small chunks; other
      // steps ask for up to 11.
      const std::uint64_t n = rng() % (step % 7 == 0 ? 200 : 12);
      // Worked out before the call, because a refused read must leave the offset where it was.
      const bool fits = n <= bytes.size() - pos;
      switch (rng() % 4) {
        case 0: {
          std::string got(n, '\0');
          ASSERT_EQ(r.getBytes(got.data(), n), fits);
          if (fits) {
            ASSERT_EQ(got, bytes.substr(pos, n)) << "chunk " << chunk << " at " << pos;
          }
          break;
        }
        case 1: {
          ASSERT_EQ(r.skip(n), fits);
          break;
        }
        case 2: {
          const char* p = r.view(n);
          ASSERT_EQ(p != nullptr, fits);
          if (!fits) break;
          // Views are expected to start on an 8-byte boundary.
          ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u);
          ASSERT_EQ(std::string(p, n), bytes.substr(pos, n)) << "chunk " << chunk << " at " << pos;
          ASSERT_GE(r.available(), n);
          r.advance(n);
          break;
        }
        default: {
          std::uint64_t v = 0;
          const bool ok = r.getU64(v);
          ASSERT_EQ(ok, bytes.size() - pos >= 8);
          if (ok) {
            ASSERT_EQ(std::memcmp(&v, bytes.data() + pos, 8), 0);
            pos += 8;
          }
          ASSERT_EQ(r.offset(), pos);
          // The u64 case has already moved pos by 8 rather than by n, so it skips the shared
          // offset check below.
          continue;
        }
      }
      if (fits) pos += n;
      ASSERT_EQ(r.offset(), pos);
      ASSERT_EQ(r.left(), bytes.size() - pos);
    }
  }
}

// A file shorter than the size the reader was given: reads fail at the real end.
TEST(BinaryReader, FileShorterThanItsSizeEndsTheReads) {
  TempDir dir;
  const std::string path = dir.str() + "/f.bin";
  murvtest::writeFile(path, std::string(12, 'a'));
  std::ifstream in;
  mvPlatform::openIn(in, path, true);
  // The reader is told there are 100 bytes but the file has 12: the first u64 uses bytes 0 to 7,
  // and the second finds only 4 left.
  mvBinaryReader r(in, 100, 8);
  std::uint64_t v = 0;
  EXPECT_TRUE(r.getU64(v));
  EXPECT_FALSE(r.getU64(v));
  EXPECT_EQ(r.view(8), nullptr);
}

TEST(BinaryWriter, FieldsTextAndInPlaceTextKeepTheirOrderAcrossFlushes) {
  std::ostringstream out;
  std::vector<char> storage;
  {
    mvBinaryWriter w(out, storage, 16);
    w.putU64(1);
    w.putI32(-2);
    w.putText("abc");
    w.putF64(0.5);
    char* p = w.reserve(40);  // more than the capacity: the buffer grows
    for (int k = 0; k < 40; ++k) *p++ = 'x';
    w.commit(p);
    w.putChar('\n');
  }
  std::string expected;
  const std::uint64_t one = 1, three = 3;
  const std::int32_t minus_two = -2;
  const double half = 0.5;
  expected.append(reinterpret_cast<const char*>(&one), 8);
  expected.append(reinterpret_cast<const char*>(&minus_two), 4);
  // putText is expected to write the length as a u64 before the characters.
  expected.append(reinterpret_cast<const char*>(&three), 8);
  expected += "abc";
  expected.append(reinterpret_cast<const char*>(&half), 8);
  expected += std::string(40, 'x') + "\n";
  EXPECT_EQ(out.str(), expected);
}

}  // namespace
