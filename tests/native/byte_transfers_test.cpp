#include "byte_transfers.h"

#include <gtest/gtest.h>

#include <set>

namespace ov {
namespace {

using Clock = ByteTransfers::Clock;

TEST(ByteTransfers, ATokenServesItsBytesOnce) {
  ByteTransfers transfers;
  auto first = transfers.offer("first");
  auto second = transfers.offer(std::string(3, '\0'));
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(transfers.held(), 2u);
  EXPECT_EQ(transfers.take(*second), std::string(3, '\0'));
  EXPECT_EQ(transfers.take(*second), std::nullopt);
  EXPECT_EQ(transfers.take(*first), "first");
  EXPECT_EQ(transfers.held(), 0u);
}

TEST(ByteTransfers, UnknownAndLapsedTokensServeNothing) {
  ByteTransfers transfers;
  const auto start = Clock::now();
  auto kept = transfers.offer("kept", start);
  auto lapsed = transfers.offer("lapsed", start);
  ASSERT_TRUE(kept && lapsed);
  EXPECT_EQ(transfers.take(""), std::nullopt);
  EXPECT_EQ(transfers.take(std::string(64, '0')), std::nullopt);
  EXPECT_EQ(transfers.take(*lapsed, start + kTransferLifetime), std::nullopt);
  EXPECT_EQ(transfers.take(*kept, start + kTransferLifetime - std::chrono::seconds(1)), "kept");
}

TEST(ByteTransfers, LapsedBytesAreDroppedWithoutAFetch) {
  ByteTransfers transfers;
  const auto start = Clock::now();
  ASSERT_TRUE(transfers.offer("old", start));
  ASSERT_TRUE(transfers.offer("newer", start + std::chrono::seconds(10)));
  transfers.drop_lapsed(start + kTransferLifetime - std::chrono::seconds(1));
  EXPECT_EQ(transfers.held(), 2u);
  transfers.drop_lapsed(start + kTransferLifetime);
  EXPECT_EQ(transfers.held(), 1u);
  // An offer sweeps too.
  ASSERT_TRUE(transfers.offer("latest", start + kTransferLifetime + std::chrono::seconds(10)));
  EXPECT_EQ(transfers.held(), 1u);
}

TEST(ByteTransfers, TokensAreLongRandomHex) {
  ByteTransfers transfers;
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    auto token = transfers.offer("x");
    ASSERT_TRUE(token);
    EXPECT_EQ(token->size(), 64u);
    EXPECT_EQ(token->find_first_not_of("0123456789abcdef"), std::string::npos) << *token;
    seen.insert(*token);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(TransferAddress, RoundTripsThroughTheOwnScheme) {
  const std::string token(64, 'a');
  EXPECT_EQ(transfer_address(token), "ostravane://localhost/.transfer/" + token);
  EXPECT_EQ(transfer_token_of_address(transfer_address(token)), token);
}

TEST(TransferTokenOfAddress, ReadsOnlyTransferAddressesOfTheOwnOrigin) {
  const std::string token(64, 'f');
  struct Case {
    std::string address;
    std::optional<std::string> token;
  };
  for (const Case& c : {
           Case{"ostravane://localhost/.transfer/" + token + "?x=1#y", token},
           Case{"OSTRAVANE://LOCALHOST/.transfer/" + token, token},
           // Under the transfer path but no well-formed token: a transfer address that serves nothing.
           Case{"ostravane://localhost/.transfer/", ""},
           Case{"ostravane://localhost/.transfer/" + std::string(64, 'F'), ""},
           Case{"ostravane://localhost/.transfer/" + token + "/x", ""},
           Case{"ostravane://localhost/.transfer/../etc/passwd", ""},
           // Everything else is the interface's files or another origin.
           Case{"ostravane://localhost/index.html", std::nullopt},
           Case{"ostravane://localhost/x/.transfer/" + token, std::nullopt},
           Case{"ostravane://localhost?/.transfer/" + token, std::nullopt},
           Case{"ostravane://other/.transfer/" + token, std::nullopt},
           Case{"https://localhost/.transfer/" + token, std::nullopt},
           Case{"", std::nullopt},
       }) {
    EXPECT_EQ(transfer_token_of_address(c.address), c.token) << c.address;
  }
}

}  // namespace
}  // namespace ov
