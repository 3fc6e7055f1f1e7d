/*
 * Checks the incremental Sha256 against known digests of empty text, "abc" and a million 'a', with
 * input fed in pieces of several sizes. It also checks that finishHex gives a digest once, and
 * nothing when called again.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/internal/platform/sha256.h"

namespace {

std::string digestOf(const std::string& text, size_t piece) {
  platform::Sha256 digest;
  for (size_t at = 0; at < text.size(); at += piece) {
    // The last piece may be shorter: a million bytes in pieces of 65536 makes 15 full pieces and
    // one of 16960.
    digest.update(text.data() + at, std::min(piece, text.size() - at));
  }
  // A failed finish yields "failed", which matches no digest.
  return digest.finishHex().value_or("failed");
}

TEST(Sha256, KnownDigestsWhateverThePieces) {
  // For empty text the loop never runs, so this is the digest of no update at all.
  EXPECT_EQ(digestOf("", 1), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(digestOf("abc", 1), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(digestOf("abc", 3), digestOf("abc", 1));
  std::string million(1000000, 'a');
  EXPECT_EQ(digestOf(million, 65536),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, FinishingTwiceFails) {
  platform::Sha256 digest;
  digest.update("abc", 3);
  EXPECT_TRUE(digest.finishHex().has_value());
  EXPECT_EQ(digest.finishHex(), std::nullopt);
}

}  // namespace
