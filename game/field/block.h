#pragma once

// Tokens the player brings somewhere instead of matching them.
//
// A Block is a stone big token that falls with the board and is collected when it comes to rest
// on the bottom: above a hole, above the board's edge, or on a token that blocks sliding. It then
// shakes its "image" and, on the sprite logic's "fall", drops a copy of its picture off the
// screen and goes. The field counts the blocks on the board in m_blocks, through the attach and
// detach hooks. A block given by an opening prize first plays its appearing effect, during which
// it does not fall; the logic's "appeared" ends it, and a block that has appeared resting on the
// bottom is collected there, since it will never arrive anywhere.
//
// A Box stands on a road level's board: it never falls, swaps or goes by hits; tokens falling onto
// it slide aside, and the road's head collects it when it passes within 60 pixels.
//
// Records: Block is version 0 then the BigToken record (two zero bytes before the token record);
// Box is version 0 then the token record. The appearing flag is not stored. A later version fails
// with "unsupported version.", a short record with "unexpected end of buffer.".

#include "game/field/bigtoken.h"

namespace tev {

class Block : public BigToken {
public:
    Block() = default;
    Block(const Block&) = default;

    void write(BStream& s) const override;
    void read(BStream& s) override;
    void on_attached() override;
    void on_detached() override;
    // The token's handling, then "sound", "appeared" and "fall".
    void on_logic_event(const SpriteLogic::Event& event) override;
    // The token's update; while appearing, the prize mark (which carries the appearing effect)
    // runs on the field clock even when the block is not drawn.
    void update(int dt) override;
    bool can_fall() const override { return !m_appearing && BigToken::can_fall(); }
    bool is_block() const override { return true; }
    // The token's snap, then the collection when the block rests on the bottom.
    void snap_to_cell() override;
    // With an "image", the shake and the wait for "fall"; without, the big token's destroy.
    void destroy(int group) override;

    // Starts the appearing effect on the prize mark's picture (on the block's own sprite when the
    // mark has none) and awaits "appeared"; a block without any sprite has appeared at once.
    void appear();
    // Whether the rectangle rests on the bottom: some covered cell has no cell one step along
    // gravity, or one holding a token that blocks sliding.
    bool rests_on_bottom() const;

    bool m_appearing = false;

private:
    // Killed with 1 when, at rest, it rests on the bottom.
    void collect_if_resting();
    void appeared();
    // The copy of the picture that drops off the screen, then the big token's destroy.
    void drop();
};

class Box : public Token {
public:
    Box() = default;
    Box(const Box&) = default;

    void write(BStream& s) const override;
    void read(BStream& s) override;
    // The token's update, then the collection by a head within 60 pixels.
    void update(int dt) override;
    bool can_fall() const override { return false; }
    // Fixed unless its cell is being cleaned (or it stands on no cell).
    bool is_fixed() const override;
    bool can_swap() const override { return false; }
    bool can_destroy() const override { return false; }
    bool diverts_fall() const override { return true; }
    bool blocks_slide() const override { return true; }

    // The distance at or within which the head collects a box.
    static constexpr float reach = 60.0f;
};

} // namespace tev

TEV_TYPE_NAME(tev::Block, "class tev::Block");
TEV_TYPE_NAME(tev::Box, "class tev::Box");
