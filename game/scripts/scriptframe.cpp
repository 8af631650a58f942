/*
 * Builds a script's records from its declaration and passes each engine call down through them.
 * The engine calls a FrameEntry, which makes its Script on first use; the Script's constructor
 * runs the declaration, filling the record list, the key counters and the census. Each later call
 * gets its own Call, which Block::run carries through nested blocks in declaration order, each
 * block first checking its guard. A click with a held thing that no record handled is answered
 * last, by the location block.
 */
#include "game/scripts/scriptframe.h"

#include "engine/base/exception.h"
#include "engine/sprites/sprite.h"
#include "game/data/questdata.h"

namespace tev::script {

std::vector<std::string> Census::ids(Kind kind) const
{
    // Names differing only in detail give one id: the store lists the talk "store_buy" with an
    // empty detail and with "yes", and it comes out once.
    std::set<std::string> out;
    for (const auto& [room, names] : m_rooms) {
        for (const Name& name : names) {
            if (name.kind == kind)
                out.insert(name.id);
        }
    }
    return {out.begin(), out.end()};
}

// ---- Block --------------------------------------------------------------------------------------

void Block::run(Call& call, int, int)
{
    switch (m_guard) {
    case Guard::none: break;
    case Guard::location:
        if (!call.quest.in_location(call.code, m_room, call.data))
            return;
        break;
    case Guard::sub_area:
        // A usability query goes by sub-room number alone, so the area is asked about even while
        // its active condition fails.
        if (call.code == qc_location_usable) {
            const auto* query = dynamic_cast<const QDLocationUsable*>(call.data);
            if (!query || query->m_sub_room != m_sub)
                return;
        } else {
            Step step{call, m_room, m_sub};
            if (!Quest::event_applies(!m_active.test || m_active.test(step), call.code))
                return;
        }
        break;
    }
    if (m_always_usable && call.code == qc_location_usable) {
        auto* query = dynamic_cast<QDLocationUsable*>(call.data);
        if (query && query->m_location == m_room && query->m_sub_room == -1)
            query->m_usable = true;
    }
    // The flag sits in the Call shared by nested blocks, so an event ended inside a location also
    // stops the script's own walk, and the answer below is skipped.
    for (const auto& record : m_records) {
        record->run(call, m_room, m_sub);
        if (call.ended)
            return;
    }
    // Comes after the records, so that they can handle the use first. Sub-areas leave it to their
    // location, whose draws_at looks into them, and so the player gets one answer.
    if (m_guard == Guard::location && call.code == qc_mouse_click)
        answer_use_on_drawn(call);
}

namespace {

// Picking starts at the sprite; what holds it (a close-up's view) must be shown too.
bool shown_with_parents(const Sprite& sprite)
{
    if (!sprite.is_active(true))
        return false;
    for (const Sprite* up = &sprite; up; up = up->parent_sprite())
        if (up->visibility() != Sprite::visible)
            return false;
    return true;
}

} // namespace

bool Block::draws_at(const Vector2<float>& point) const
{
    for (const auto& record : m_records) {
        if (const auto* z = dynamic_cast<const ZoneRecord*>(record.get())) {
            const SharedPtr<Sprite> sprite = z->zone.state() == Zone::hidden ? SharedPtr<Sprite>() : z->zone.sprite();
            if (sprite && shown_with_parents(*sprite) && sprite->pick(point))
                return true;
        } else if (const auto* block = dynamic_cast<const Block*>(record.get()); block && block->draws_at(point)) {
            // The sub-area's active condition is not asked here; what counts is whether its
            // sprites and their parents are visible.
            return true;
        }
    }
    return false;
}

// A zone that is only shown, or one of a view that does not take the pointer now, is never pointed,
// so the engine's answer to a use nothing handled never reaches it; yet the player sees it and drops
// the thing on it. It answers as a pointed zone does.
void Block::answer_use_on_drawn(Call& call)
{
    QuestState& state = call.state;
    // A pointed zone is left to the engine's own answer. The drawing test comes last because it
    // has to search the sprites.
    if (state.m_handled || state.m_held_thing.empty() || state.m_pointed_zone || !draws_at(state.m_mouse))
        return;
    state.m_handled = true;
    const auto* click = dynamic_cast<const QDMouseClick*>(call.data);
    if (!click || !click->m_keep_held)
        call.quest.drop_thing();
    call.quest.talk(StrCache("common_bad_use"));
}

void Block::note(const Name& name) { m_script.census.add(m_room, name); }

template <class R>
R& Block::add(std::unique_ptr<R> record)
{
    // Records live on the heap, so this reference, and those the declarations keep, stay good when
    // the vector grows.
    R& out = *record;
    m_records.push_back(std::move(record));
    return out;
}

TagRecord& Block::tag(const std::string& name, int default_value)
{
    TagRecord& tag = add(std::make_unique<TagRecord>(m_prefix, name, default_value));
    tag.m_block = this;
    tag.m_room = m_room;
    note({Kind::tag, tag.tag.m_key, {}});
    return tag;
}

TagRecord& Block::share(TagRecord& owner)
{
    TagRecord& tag = add(std::make_unique<TagRecord>(std::string(), std::string(), owner.tag.m_default));
    tag.tag.m_key = owner.tag.m_key;
    // Sharing a record that is itself shared goes straight to the first owner, so target() needs
    // one step only.
    tag.m_owner = owner.m_owner ? owner.m_owner : &owner;
    tag.m_block = this;
    tag.m_room = m_room;
    note({Kind::tag, tag.tag.m_key, {}});
    return tag;
}

ZoneRecord& Block::zone(const std::string& name, const std::string& hint, int default_state)
{
    note({Kind::zone, name, hint});
    ZoneRecord& zone = add(std::make_unique<ZoneRecord>(m_prefix, name, hint, default_state));
    zone.m_block = this;
    return zone;
}

GlobalTagRecord& Block::global_tag(GlobalTag which)
{
    GlobalTagRecord& tag = add(std::make_unique<GlobalTagRecord>(which));
    tag.m_block = this;
    return tag;
}

std::string Block::next_key(int number)
{
    // Sub-areas count on their location's counter. In room 90, after masks and thoughts, the
    // counter is 14: number 14 gives "quest.90.tag14" and moves it to 15, while any other number
    // throws.
    Block& owner = *m_counter_block;
    const std::string key = owner.m_prefix + ".tag" + std::to_string(owner.m_counter);
    if (number != owner.m_counter) {
        TEV_THROW(Exception,
                  "Trigger " + owner.m_prefix + ".tag" + std::to_string(number) + " declared where the next key is " +
                      key);
    }
    ++owner.m_counter;
    return key;
}

TriggerRecord& Block::add_trigger(std::unique_ptr<TriggerKind> kind)
{
    TriggerRecord& trigger = add(std::make_unique<TriggerRecord>(std::move(kind)));
    trigger.m_block = this;
    m_script.census.add_trigger(trigger.key());
    return trigger;
}

Block& Block::sub_area(int sub, Cond active)
{
    // Handing on the counter block and the prefix keeps the sub-area's trigger numbers in one
    // series with the location's.
    auto block = std::make_unique<Block>(m_script, m_counter_block, m_prefix, m_room, sub, Guard::sub_area);
    block->m_active = std::move(active);
    for (const Name& name : block->m_active.names)
        note(name);
    return add(std::move(block));
}

Block& Block::always_usable()
{
    m_always_usable = true;
    return *this;
}

namespace {

class CodeRecord : public Record {
public:
    CodeRecord(int code, Actions actions) : m_code(code), m_actions(std::move(actions)) {}
    void run(Call& call, int room, int sub) override
    {
        if (call.code != m_code)
            return;
        Step step{call, room, sub};
        for (const Action& action : m_actions)
            action.run(step);
    }

private:
    int m_code;
    Actions m_actions;
};

} // namespace

void Block::on(int code, Actions actions)
{
    for (const Action& action : actions) {
        for (const Name& name : action.names)
            note(name);
    }
    add(std::make_unique<CodeRecord>(code, std::move(actions)));
}

// ---- Script -------------------------------------------------------------------------------------

Script::Script(std::string name, Declare declare)
    : Block(*this, nullptr, "quest", -1, -1, Guard::none),
      m_name(std::move(name))
{
    // Runs in the constructor's body because declarations write to the census and m_locations,
    // which do not exist until the initializers are done.
    declare(*this);
}

void Script::operator()(Quest* quest, QuestState* state, int code, QuestData* data)
{
    Call call{*quest, *state, code, data};
    run(call, -1, -1);
}

Block& Script::location(int room)
{
    // A second block would restart the numbers of the room's keys.
    if (!m_locations.insert(room).second)
        TEV_THROW(Exception, "Location " + m_prefix + "." + std::to_string(room) + " declared twice");
    return add(
        std::make_unique<Block>(*this, nullptr, m_prefix + "." + std::to_string(room), room, -1, Guard::location));
}

Block& Script::tail(const std::string& name)
{
    // Without a guard the tail hears events from every room, and with its own counter its numbers
    // start at 0.
    return add(std::make_unique<Block>(*this, nullptr, m_prefix + "." + name, -1, -1, Guard::none));
}

// The order of the numbers matters for the name: way(3, 8) is "way3to8", and way(8, 3) would be
// another key, though the rule itself works both ways.
TagRecord& Script::way(int a, int b) { return way("way" + std::to_string(a) + "to" + std::to_string(b), a, b); }

TagRecord& Script::way(const std::string& name, int a, int b) { return tag(name, 0).way_rule(a, b); }

namespace {

// Copies start empty: each engine that copies the default list builds its own records.
class FrameEntry {
public:
    FrameEntry(std::string name, Script::Declare declare) : m_name(std::move(name)), m_declare(declare) {}
    // Written out because a unique_ptr cannot be copied; m_script is left null. A move instead
    // carries the built records along.
    FrameEntry(const FrameEntry& other) : m_name(other.m_name), m_declare(other.m_declare) {}
    FrameEntry(FrameEntry&&) noexcept = default;
    FrameEntry& operator=(const FrameEntry&) = delete;

    void operator()(Quest* quest, QuestState* state, int code, QuestData* data)
    {
        // If the declaration throws, m_script stays null and the next call tries to build again.
        if (!m_script)
            m_script = std::make_unique<Script>(m_name, m_declare);
        (*m_script)(quest, state, code, data);
    }

private:
    std::string m_name;
    Script::Declare m_declare;
    std::unique_ptr<Script> m_script;
};

} // namespace

QuestScript frame_script(const std::string& name, Script::Declare declare)
{
    return QuestScript{name, FrameEntry(name, declare)};
}

} // namespace tev::script
