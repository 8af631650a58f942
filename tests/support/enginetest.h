#pragma once

#include <gtest/gtest.h>

namespace tev::test {

// Registers the linked blocks before the test and tears down every engine singleton after it, so tests
// in one process never see each other's services.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The teardown on its own, for fixtures with their own base.
void teardown_singletons();

} // namespace tev::test
