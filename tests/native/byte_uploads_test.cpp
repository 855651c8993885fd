#include "byte_uploads.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "case_table.h"
#include "core/whole_file.h"
#include "sealed_memory.h"

namespace ov {
namespace {

using Clock = ByteUploads::Clock;
using testing::is_open;
using testing::memory_file;

TEST(ByteUploads, AnUploadIsClaimedOnceWithItsBytes) {
  ByteUploads uploads;
  const std::string bytes("\0\xFF\n\rpage bytes", 14);
  auto token = uploads.hold(memory_file(bytes), bytes.size());
  auto empty = uploads.hold(memory_file(""), 0);
  ASSERT_TRUE(token) << token.error();
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(token->size(), 64u);
  EXPECT_EQ(token->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(*token, *empty);
  EXPECT_EQ(uploads.held(), 2u);
  EXPECT_EQ(uploads.held_bytes(), bytes.size());

  auto claimed = uploads.claim(*token);
  ASSERT_TRUE(claimed) << claimed.error();
  EXPECT_EQ(claimed->view(), bytes);
  EXPECT_EQ(uploads.claim(*token).error(), kUploadGoneText);
  auto nothing = uploads.claim(*empty);
  ASSERT_TRUE(nothing);
  EXPECT_EQ(nothing->view(), "");
  EXPECT_EQ(uploads.held(), 0u);
  EXPECT_EQ(uploads.held_bytes(), 0u);
}

TEST(ByteUploads, UnknownAndLapsedTokensClaimNothing) {
  ByteUploads uploads;
  const auto start = Clock::now();
  auto kept = uploads.hold(memory_file("kept"), 4, start);
  auto lapsed = uploads.hold(memory_file("gone"), 4, start);
  ASSERT_TRUE(kept && lapsed);
  EXPECT_EQ(uploads.claim("").error(), kUploadGoneText);
  EXPECT_EQ(uploads.claim(std::string(64, '0')).error(), kUploadGoneText);
  EXPECT_EQ(uploads.claim(*lapsed, start + kUploadLifetime).error(), kUploadGoneText);
  EXPECT_EQ(uploads.claim(*kept, start + kUploadLifetime - std::chrono::seconds(1))->view(), "kept");
}

TEST(ByteUploads, LapsedUploadsAreDroppedAndTheirFilesClosed) {
  ByteUploads uploads;
  const auto start = Clock::now();
  const int old_file = memory_file("old");
  ASSERT_TRUE(uploads.hold(old_file, 3, start));
  ASSERT_TRUE(uploads.hold(memory_file("newer"), 5, start + std::chrono::seconds(10)));
  uploads.drop_lapsed(start + kUploadLifetime - std::chrono::seconds(1));
  EXPECT_EQ(uploads.held(), 2u);
  EXPECT_TRUE(is_open(old_file));
  uploads.drop_lapsed(start + kUploadLifetime);
  EXPECT_EQ(uploads.held(), 1u);
  EXPECT_EQ(uploads.held_bytes(), 5u);
  EXPECT_FALSE(is_open(old_file));
}

// A file the page could still change after the check, one of another size than announced,
// or one over the bounds is refused, and its descriptor closed.
TEST(ByteUploads, RefusesFilesThatAreNotSealedOrNotAsAnnounced) {
  struct Case {
    const char* what;
    int fd;
    std::uint64_t announced;
    std::string refusal;
  };
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[1]);
  for (const Case& c : {
           Case{"writable", memory_file("abc", F_SEAL_SHRINK | F_SEAL_GROW), 3,
                "The upload's file is not sealed against change."},
           Case{"growable", memory_file("abc", F_SEAL_SHRINK | F_SEAL_WRITE), 3,
                "The upload's file is not sealed against change."},
           Case{"unsealed", memory_file("abc", 0), 3, "The upload's file is not sealed against change."},
           Case{"shorter than announced", memory_file("abc"), 4,
                "The upload's file holds 3 bytes, not the 4 announced."},
           Case{"a pipe", ends[0], 0, "The upload is not a memory file."},
           Case{"over the bound", memory_file("abc"), kMaxUploadBytes + 1,
                "The upload is 1025 MB; the host takes at most 1024 MB at once."},
       }) {
    ByteUploads uploads;
    auto held = uploads.hold(c.fd, c.announced);
    ASSERT_FALSE(held) << c.what;
    EXPECT_EQ(held.error(), c.refusal) << c.what;
    EXPECT_FALSE(is_open(c.fd)) << c.what;
    EXPECT_EQ(uploads.held(), 0u);
  }
  EXPECT_EQ(ByteUploads().hold(-1, 0).error(), "The upload holds no file.");
}

// A sealed sparse memory file of `size` bytes: its size counts, not the memory it uses.
int sized(std::uint64_t size) {
  int fd = memory_file("", 0);
  EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  EXPECT_EQ(::fcntl(fd, F_ADD_SEALS, testing::kAllUploadSeals), 0);
  return fd;
}

TEST(ByteUploads, WhatIsHeldAtOnceIsBounded) {
  ByteUploads uploads;
  auto first = uploads.hold(sized(kMaxUploadBytes), kMaxUploadBytes);
  auto second = uploads.hold(sized(kMaxUploadBytes), kMaxUploadBytes);
  ASSERT_TRUE(first && second);
  auto third = uploads.hold(sized(1), 1);
  ASSERT_FALSE(third);
  EXPECT_EQ(third.error(), "The host already holds 2048 MB of uploads not yet written; try again once they are done.");
  ASSERT_TRUE(uploads.claim(*first));
  EXPECT_TRUE(uploads.hold(sized(1), 1));
}

// The table the interface's bridge tests read too: the page refuses a chosen file over this
// bound before it reads the file, in the words the host's whole-file reads use for one.
TEST(ByteUploads, TheBoundIsTheOneThePageRefusesChosenFilesBy) {
  const Json table = testing::read_case_table("upload_bound.json");
  const auto bound = table["maxBytes"].get<std::uint64_t>();
  EXPECT_EQ(kMaxUploadBytes, bound);
  EXPECT_EQ(kMaxWholeFileBytes, bound);
  std::string words = table["tooLarge"].get<std::string>();
  const std::string name = "model \u00e9.step";
  words.replace(words.find("{name}"), std::string_view("{name}").size(), name);
  EXPECT_EQ(too_large_to_read_text(name), words);

  ByteUploads uploads;
  EXPECT_TRUE(uploads.hold(sized(bound), bound));
  EXPECT_FALSE(uploads.hold(sized(bound + 1), bound + 1));
}

}  // namespace
}  // namespace ov
