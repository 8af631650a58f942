#pragma once

// Shared pieces of the sprite-tree tests: byte records built by hand, streams over memory, and
// probe classes that log their life-cycle calls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/class.h"
#include "engine/base/stream.h"
#include "engine/sprites/controller.h"
#include "engine/sprites/spritebase.h"
#include "engine/sprites/spritelogic.h"
#include "engine/sprites/spritetimer.h"
#include "tests/support/blocks.h"
#include "tests/support/records.h"

namespace tev::test {

// A controller that writes its calls into a shared journal as "<name>:<call>".
class Probe : public SpriteController {
public:
    Probe() = default;
    Probe(std::vector<std::string>* journal, const std::string& name) : m_journal(journal), m_name(name) {}
    Probe(const Probe&) = default;

    void start() override
    {
        note("start");
        SpriteController::start();
    }
    void update(const int& time) override
    {
        note("update@" + std::to_string(time));
        if (on_update)
            on_update(*this);
        SpriteController::update(time);
    }
    void stop() override
    {
        note("stop");
        SpriteController::stop();
    }
    void restart() override
    {
        note("restart");
        SpriteController::restart();
    }
    void apply() override { note("apply"); }
    void revert() override { note("revert"); }

    // What a derived controller may do from its update: work on its parent's list.
    std::function<void(Probe&)> on_update;

    void note(const std::string& call)
    {
        if (m_journal)
            m_journal->push_back(m_name + ":" + call);
    }

    std::vector<std::string>* m_journal = nullptr;
    std::string m_name;
};

// A tree node that can own a logic, as a sprite does.
class LogicNode : public SpriteBase {
public:
    SpriteLogic* logic() override { return own ? own.get() : SpriteBase::logic(); }
    SharedPtr<SpriteLogic> own;
};

inline SharedPtr<Probe> probe(std::vector<std::string>& journal, const std::string& name)
{
    return SharedPtr<Probe>(new Probe(&journal, name));
}

inline SpriteTimer* make_timer(int period, SpriteTimer::Cyclic cyclic = SpriteTimer::none)
{
    auto* t = new SpriteTimer;
    t->set_period(period);
    t->set_cyclic(cyclic);
    return t;
}

void register_test_types();

// Every skin key of a plain sprite, 32 x 32 at the origin, for a skin node body.
inline constexpr const char* k_plain_sprite_keys =
    "state_mask 0\n state_value 0\n position \"(0,0)\"\n pivot \"(0,0)\"\n size \"(32,32)\"\n rotation 0\n"
    " scale \"(1,1)\"\n depth 0\n color \"(1,1,1,1)\"\n shape rectangle\n blend_type 0\n tex_adress 0\n"
    " inherit 96\n";

class SpriteTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::register_blocks();
        register_test_types();
    }
};

// A journal that the test's objects write into, taken in pieces.
class SpriteJournalTest : public SpriteTest {
protected:
    // What was written since the last take.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(journal);
        return out;
    }

    std::vector<std::string> journal;
};

} // namespace tev::test

TEV_TYPE_NAME(tev::test::Probe, "class tev::test::Probe");
