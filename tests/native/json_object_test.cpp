// The native JSON type's objects: members kept in the order they came, found by key, below
// and above the size from which an index finds them.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "case_names.h"
#include "core/json.h"
#include "host/page_protocol.h"

namespace ov {
namespace {

// The keys k0 .. k(n-1) in a scrambled order (a step prime to n), so that neither the text
// order nor the sorted order of the keys gives the other.
std::vector<std::string> scrambled_keys(std::size_t n) {
  std::vector<std::string> keys;
  std::size_t step = 7;
  while (std::gcd(n, step) != 1) ++step;
  for (std::size_t i = 0; i < n; ++i) keys.push_back("k" + std::to_string((i * step) % n));
  return keys;
}

std::string object_text(const std::vector<std::string>& keys) {
  std::string text = "{";
  for (std::size_t i = 0; i < keys.size(); ++i)
    text += (i ? "," : "") + ("\"" + keys[i] + "\":" + std::to_string(i));
  return text + "}";
}

class JsonObjectOfSize : public ::testing::TestWithParam<std::size_t> {};

TEST_P(JsonObjectOfSize, KeepsTheTextsOrderAndFindsEveryKey) {
  const auto keys = scrambled_keys(GetParam());
  const std::string text = object_text(keys);
  const Json object = Json::parse(text);
  EXPECT_EQ(object.dump(), text);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    ASSERT_TRUE(object.contains(keys[i])) << keys[i];
    EXPECT_EQ(object.at(keys[i]), i) << keys[i];
  }
  EXPECT_FALSE(object.contains("k" + std::to_string(keys.size())));
  EXPECT_FALSE(object.contains("K0"));
  EXPECT_EQ(object.find("absent"), object.end());
}

// A key given twice counts once, in its first place, with its later value: the page's
// arguments are read so, whatever their number.
TEST_P(JsonObjectOfSize, AKeyGivenTwiceKeepsItsPlaceAndTakesTheLaterValue) {
  auto keys = scrambled_keys(GetParam());
  std::string text = object_text(keys);
  text.insert(text.size() - 1, ",\"" + keys.front() + "\":\"later\"");
  auto message = read_page_message(R"({"cmd":"x","args":)" + text + "}");
  ASSERT_TRUE(message.ok()) << message.error();
  const Json& args = (*message)["args"];
  EXPECT_EQ(args.size(), keys.size());
  EXPECT_EQ(args.begin().key(), keys.front());
  EXPECT_EQ(args[keys.front()], "later");
}

TEST_P(JsonObjectOfSize, ErasingMovesTheLaterMembersUpAndTheyAreStillFound) {
  const auto keys = scrambled_keys(GetParam());
  Json object = Json::parse(object_text(keys));
  const std::size_t middle = keys.size() / 2;
  EXPECT_EQ(object.erase(keys[middle]), 1u);
  EXPECT_EQ(object.erase(keys[middle]), 0u);
  object.erase(object.begin());
  std::vector<std::string> left(keys.begin() + 1, keys.end());
  left.erase(left.begin() + static_cast<std::ptrdiff_t>(middle - 1));
  ASSERT_EQ(object.size(), left.size());
  std::size_t place = 0;
  for (const auto& [key, value] : object.items()) EXPECT_EQ(key, left[place++]);
  for (const auto& key : left) EXPECT_TRUE(object.contains(key)) << key;
  EXPECT_FALSE(object.contains(keys[middle]));
  EXPECT_FALSE(object.contains(keys.front()));
  // A key added again goes to the end.
  object[keys.front()] = "again";
  EXPECT_EQ((--object.end()).key(), keys.front());
  EXPECT_EQ(object[keys.front()], "again");
}

TEST_P(JsonObjectOfSize, ACopyIsFoundByItsOwnKeys) {
  const auto keys = scrambled_keys(GetParam());
  Json original = Json::parse(object_text(keys));
  Json copy = original;
  copy["added"] = true;
  copy.erase(keys.back());
  EXPECT_TRUE(copy.contains("added"));
  EXPECT_FALSE(copy.contains(keys.back()));
  EXPECT_FALSE(original.contains("added"));
  EXPECT_TRUE(original.contains(keys.back()));
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) EXPECT_EQ(copy.at(keys[i]), i) << keys[i];
  copy = original;
  EXPECT_EQ(copy, original);
}

// Sizes on both sides of the one from which the object keeps an index, and large ones.
INSTANTIATE_TEST_SUITE_P(Sizes, JsonObjectOfSize,
                         ::testing::Values(3, Json::object_t::kIndexedFrom, Json::object_t::kIndexedFrom + 1,
                                           1000, 100000),
                         ov::testing::CaseName());

}  // namespace
}  // namespace ov
