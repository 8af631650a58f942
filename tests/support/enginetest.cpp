/*
 * Registers the linked blocks before a test and, after it, empties the mainframe of its services
 * before destroying it.
 */
#include "tests/support/enginetest.h"

#include "engine/app/mainframe.h"
#include "tests/support/blocks.h"

namespace tev::test {

void EngineTest::SetUp() { register_blocks(); }

void EngineTest::TearDown() { teardown_singletons(); }

void teardown_singletons()
{
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->unregister_all();
    Mainframe::destroy();
}

} // namespace tev::test
