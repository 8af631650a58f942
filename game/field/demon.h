#pragma once

// An item that possesses one token: it sits on the token, waits 10 to 30 s of field time, turns
// red over 15 s and then costs the player 15 s of play time and leaves. Destroying the token first
// drives it away at no cost. Either way the field counts it as killed when it is purged. The field's
// refill brings demons with new tokens (Field::attach_new_token).
//
// The target is weak: the field's item list and cells own the token. A demon read from a record
// also holds its target strongly until the field has checked that the target is one of its listed
// tokens (release_read_hold), so that a record naming a token nothing else holds never leaves the
// stream with a dangling object.
//
// The record (version 0): the item record, the target as a shared reference, the wait and the
// fade. A short record fails with "unexpected end of buffer.", a later version with "unsupported
// version.".

#include "engine/base/sharedptr.h"
#include "game/field/item.h"
#include "game/field/token.h"

namespace tev {

class Demon : public Item {
public:
    static constexpr int fade_ms = 15000;
    // Play time an expired demon costs.
    static constexpr int penalty_ms = 15000;

    Demon() = default;
    Demon(const Demon&) = default;

    void write(BStream& s) const override;
    void read(BStream& s) override;
    // On its token while the token lives.
    Vector2<float> position() const override;
    // Draws the wait (10000..29999 ms) and starts the fade at full length.
    void on_attached() override;
    void on_detached() override;
    void update(int dt) override;

    void set_target(const SharedPtr<Token>& token) { m_target = token; }
    SharedPtr<Token> target() const { return m_target.lock(); }
    void release_read_hold() { m_read_hold = nullptr; }

    WeakPtr<Token> m_target;
    i32 m_wait = 0;
    i32 m_fade = 0;

private:
    SharedPtr<Token> m_read_hold;
};

} // namespace tev

TEV_TYPE_NAME(tev::Demon, "class tev::Demon");
