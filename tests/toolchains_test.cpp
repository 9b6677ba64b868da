#include <gtest/gtest.h>

#include <limits>

#include "fixtures/Fixtures.h"
#include "providers/developer/Toolchains.h"

namespace orvane {
namespace {

TEST(ToolchainsParseSize, ReadsDockerSizeTexts) {
  const std::pair<std::string, ByteCount> cases[] = {
      {"1.2GB", 1200000000},
      {"512MB", 512000000},
      {"1.5kB", 1500},
      {"1.5KB", 1500},
      {"0B", 0},
      {"100B", 100},
      {"2.5TB (virtual 3TB)", 2500000000000},
      {"   7.7MB", 7700000},
      {"2.3 GB", 0},   // the unit is split off
      {"1.2gb", 0},    // units are case-sensitive
      {"1.5GiB", 0},   // "1.5Gi" is no number
      {"", 0},
      {"B", 0},
      {"MB", 0},
      {"abcMB", 0},
      {"nanGB", 0},
      {"1e30TB", std::numeric_limits<ByteCount>::max()},
      {"-1e30TB", std::numeric_limits<ByteCount>::min()},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(Toolchains::parseSize(text), bytes) << text;
}

}  // namespace
}  // namespace orvane
