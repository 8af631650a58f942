#include "game/field/prize.h"

#include <algorithm>
#include <memory>

#include "engine/base/rtti.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/skin/createfromskin.h"
#include "game/data/gamehost.h"
#include "game/data/quest.h"
#include "game/field/block.h"
#include "game/field/cell.h"
#include "game/field/field.h"

namespace tev {

namespace {

// The sprite logic's event that ends the opening, and the name awaited until then.
const StrCache& open_name()
{
    static const StrCache name("open");
    return name;
}

// The item the node makes, which must be a T: a node naming no class, or another class, fails
// with the registry's "is not a kind of" before anything changes.
template <class T>
SharedPtr<T> create_kind(const SkinPath& path)
{
    std::unique_ptr<T> item(rtti::create_from_skin<T>(path));
    if (!item) {
        log_error("No item class at " + path.str() + ".", __FILE__, __LINE__);
        rtti::detail::throw_not_kind(StrCache(), rtti::detail::expected_name<T>());
    }
    return SharedPtr<T>(item.release());
}

} // namespace

void Prize::write(BStream& s) const
{
    write_version(s, 0);
    Token::write(s);
}

void Prize::read(BStream& s)
{
    read_version(s, 0);
    Token::read(s);
}

bool Prize::is_opening() const
{
    return std::find(m_waits.begin(), m_waits.end(), open_name()) != m_waits.end();
}

void Prize::on_level_start()
{
    if (!m_field)
        return;
    if (Quest::prize_taken(m_field->m_level, m_prize)) {
        m_removed = true;
        return;
    }
    const SharedPtr<Cell> cell = field_cell();
    if (!cell || cell->m_road == 0)
        return;
    static const SkinPath k_box("items.prize_box");
    const SharedPtr<Token> box = create_kind<Token>(k_box);
    // A prize there would be told of the start in turn and replace itself without end.
    if (dynamic_cast<Prize*>(box.get()))
        rtti::detail::throw_not_kind(rtti::TypeName<Prize>::get(), "a token other than a prize");
    leave_cell();
    box->set_cell(m_cell);
    box->set_prize(m_prize);
    m_field->add_item(box.get());
    m_removed = true;
}

void Prize::on_game_state(GameState state, GameState* result)
{
    // The win waits for the prize; any other state passes. The state the field is in stays (not
    // play): the fly-in and the border's sweep, or the opponent's turn, go on.
    if (state == gs_win && result && m_field && !m_removed)
        *result = m_field->m_state;
}

void Prize::on_halfway()
{
    if (!m_field || m_removed)
        return;
    if (m_field->m_cargo_given.connection_count() == 0) {
        open();
        return;
    }
    Field::CargoInfo info;
    info.type = static_cast<CargoType>(6);
    info.prize = SharedPtr<Prize>(this);
    m_field->m_cargo_given.emit(info);
}

void Prize::open()
{
    if (!m_field || m_removed || is_opening())
        return;
    static const SkinPath k_block("items.prize_block");
    const SharedPtr<Block> block = create_kind<Block>(k_block);
    leave_cell();
    block->set_cell(m_cell);
    block->set_prize(m_prize);
    m_field->add_item(block.get());
    block->appear();
    static const StrCache k_sound("open_light2");
    GameHost::play_sound(k_sound);
    m_waits.push_back(open_name());
    if (!m_sprite) {
        // Nothing could play the opening or end it.
        SpriteLogic::Event event;
        event.name = open_name();
        on_logic_event(event);
        return;
    }
    static const StrCache k_state("state");
    m_sprite->set_state(k_state, 1);
}

void Prize::on_logic_event(const SpriteLogic::Event& event)
{
    Token::on_logic_event(event);
    if (event.name == open_name())
        m_removed = true;
}

} // namespace tev
