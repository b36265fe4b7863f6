// Where each visual stands: under the sector that reaches it, once, with a
// visual reached a second time said; the rest under `unsectored`.

#include <gtest/gtest.h>

#include "level/level_reader.h"
#include "level/placement.h"
#include "tests/support/level_builder.h"

namespace {

using level::Fault;
using level_fixture::LevelBuilder;
using level_fixture::VisualSpec;

struct Placed {
  level::LevelRead read;
  level::Placement placement;
  std::vector<level::Diagnostic> said;
};

Placed place(const LevelBuilder& b) {
  Placed p;
  p.read = level::read_level(b.files());
  p.placement = level::place_visuals(*p.read.level, level::Reporter(p.said, level::LEVEL_FILE));
  return p;
}

// Hierarchies need nothing of the geometry: a level of groups alone.
VisualSpec group(std::vector<std::uint32_t> children) {
  return {.type = level::MT_HIERRARHY, .children = std::move(children)};
}

TEST(Placement, AVisualReachedTwiceStandsWhereItWasReachedFirst) {
  LevelBuilder b;
  b.visual(group({}));      // 0: reached from 1 and from 2
  b.visual(group({0}));     // 1: sector 0's root
  b.visual(group({0}));     // 2: sector 1's root
  b.sector(1);
  b.sector(2);
  b.sector(2);  // sector 2 names sector 1's root again
  const Placed p = place(b);
  EXPECT_EQ(p.placement.children[1], (std::vector<std::uint32_t>{0}));
  EXPECT_TRUE(p.placement.children[2].empty());
  EXPECT_EQ(p.placement.sector_roots, (std::vector<std::optional<std::uint32_t>>{1, 2, std::nullopt}));
  ASSERT_EQ(p.said.size(), 2u);
  EXPECT_EQ(p.said[0].fault, Fault::REACHED_AGAIN);
  EXPECT_EQ(p.said[0].index, 0u);
  EXPECT_EQ(p.said[0].values[0], 1u);  // from a visual,
  EXPECT_EQ(p.said[0].values[1], 2u);  // visual 2
  EXPECT_EQ(p.said[1].index, 2u);
  EXPECT_EQ(p.said[1].values[0], 0u);  // from a sector,
  EXPECT_EQ(p.said[1].values[1], 2u);  // sector 2
}

TEST(Placement, WhatNoSectorReachesIsUnsectored) {
  LevelBuilder b;
  b.visual(group({}));    // 0: child of 2, which no sector reaches
  b.visual(group({}));    // 1: sector 0's root
  b.visual(group({0}));   // 2
  b.visual(group({}));    // 3: alone
  b.sector(1);
  const Placed p = place(b);
  EXPECT_TRUE(p.said.empty());
  EXPECT_EQ(p.placement.unsectored, (std::vector<std::uint32_t>{2, 3}));
  EXPECT_EQ(p.placement.children[2], (std::vector<std::uint32_t>{0}));
}

TEST(Placement, AVisualThatCannotBeReadStandsNowhereAndItsChildrenGoOn) {
  LevelBuilder b;
  b.visual(group({}));                     // 0
  b.visual({.type = 5});                   // 1: refused
  b.visual(group({0, 1}));                 // 2: sector 0's root
  b.sector(2);
  const Placed p = place(b);
  EXPECT_EQ(p.placement.children[2], (std::vector<std::uint32_t>{0}));
  EXPECT_FALSE(p.placement.placed[1]);
  EXPECT_TRUE(p.placement.unsectored.empty());
}

TEST(Placement, ALongChainNeedsNoDeepStack) {
  // Each visual the child of the next: 50,000 levels deep.
  LevelBuilder b;
  constexpr std::uint32_t DEPTH = 50000;
  b.visual(group({}));
  for (std::uint32_t v = 1; v < DEPTH; ++v) b.visual(group({v - 1}));
  b.sector(DEPTH - 1);
  const Placed p = place(b);
  EXPECT_TRUE(p.said.empty());
  for (std::uint32_t v = 0; v < DEPTH; ++v) ASSERT_TRUE(p.placement.placed[v]) << v;
  EXPECT_TRUE(p.placement.unsectored.empty());
}

}  // namespace
