#include "platform/render/stage_walk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

rt::ClipPtr clip(rt::Clip& parent, double x = 0)
{
    auto c = std::make_shared<rt::Clip>();
    c->setX(x);
    parent.addChild(c);
    return c;
}

// One walk finds what a frame draws, in the order it is drawn, and leaves out what is not.
TEST(StageWalkTest, TheDrawsOfAFrameInOrder)
{
    rt::Clip root;
    auto a = clip(root, 10), hidden = clip(root), faded = clip(root), masked = clip(root);
    auto a1 = clip(*a, 5), a2 = clip(*a, 7);
    clip(*hidden);
    clip(*faded);
    faded->setAlpha(0);
    hidden->setVisible(false);
    auto mask = clip(root);
    clip(*masked);
    masked->setMask(mask);
    clip(*mask);

    const rt::Matrix out{2, 0, 0, 2, 0, 0};
    const platform::StageWalk walk = platform::walkStage(root, out, 8);
    std::vector<const rt::Clip*> order;
    for (const auto& d : walk.draws) order.push_back(d.clip);
    // The root, a and its two children; the masked clip once, what it holds drawn through its
    // mask; the mask itself, found, which drawing leaves out with what it holds.
    const std::vector<const rt::Clip*> expected{
        &root, a.get(), a1.get(), a2.get(), masked.get(), mask.get(), mask->children()[0].get()};
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(walk.masks.count(mask.get()));
    EXPECT_TRUE(walk.draws[4].masked);
    EXPECT_EQ(walk.draws[4].end, 5u) << "what a masked clip holds is drawn with it";
    EXPECT_EQ(walk.draws[1].end, 4u) << "a's draws and its children's";
    EXPECT_EQ(walk.draws[5].end, 7u) << "skipping the mask skips what it holds";
    // Matrices to output pixels, parents' first.
    EXPECT_DOUBLE_EQ(walk.draws[2].m.tx, 2 * (10 + 5));
    EXPECT_DOUBLE_EQ(walk.draws[4].m.tx, 0) << "a masked clip is drawn under its parent's";
}

// The hash a frame keeps is the one asked again to see whether anything changed, and it moves
// only with what is drawn.
TEST(StageWalkTest, WhatAFrameDrawsHashedAsChangedAsksIt)
{
    rt::Clip root;
    auto a = clip(root, 10), hidden = clip(root);
    auto inside = clip(*hidden);
    hidden->setVisible(false);
    const rt::Matrix out{};
    const uint64_t before = platform::stageState(root);
    EXPECT_EQ(platform::walkStage(root, out, 8).state, before);
    inside->setX(40);
    EXPECT_EQ(platform::stageState(root), before) << "inside a hidden clip, nothing is seen";
    a->setX(11);
    const uint64_t moved = platform::stageState(root);
    EXPECT_NE(moved, before);
    EXPECT_EQ(platform::walkStage(root, out, 8).state, moved);
    EXPECT_EQ(platform::clipState(root, hidden.get()), platform::clipState(root, hidden.get()));
    EXPECT_NE(platform::clipState(root, a.get()), platform::clipState(root, nullptr))
        << "a clip left out counts as nothing";
}

}  // namespace
