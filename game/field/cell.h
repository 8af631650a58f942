#pragma once

// One square of the match-3 field: at most one token, and the board decorations the rules act on
// (plate, ice or liana, road, gloom), each shown by a sprite cloned from the game data's prototypes
// and drawn by the field pass by pass. The field's grid owns cells through SharedPtr<Cell>; a copy
// shares the sprites and the token of the cell it copies.
//
// The record (version 2; versions 0 and 1 are read): plate, ice, road, clean as int32, the token as
// a shared reference, the gloom byte. A short record fails with "unexpected end of buffer.", a later
// version with "unsupported version."; the cell is then left partly read.
//
// A decoration state the game data has no prototype for (no record, no variants, an empty gloom
// list, road mask 0) gives the cell no sprite of that kind.

#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/base/typedesc.h"
#include "engine/base/types.h"
#include "engine/sprites/sprite.h"
#include "game/field/token.h"

namespace tev {

class Artist;
class Field;

class Cell : public BinaryIO {
public:
    // Draws m_variation (0..255) from the random generator, then builds the sprites.
    Cell();
    Cell(const Cell&) = default;
    Cell& operator=(const Cell&) = delete;
    ~Cell() override;

    void write(BStream& s) const override;
    // Then the plate, ice and gloom sprites are built anew; the road sprite is kept.
    void read(BStream& s) override;

    // Logs "!m_token && clean <= 0" when the cell is taken or clean, and stores the token anyway.
    void set_token(Token* token);
    // Only when the cell holds that token.
    void release_token(Token* token);
    // Each setter does nothing for an unchanged value; otherwise it drops the member's sprite and
    // rebuilds. A plate clears the road, and a road clears the plate.
    void set_plate(i32 plate);
    void set_ice(i32 ice);
    void set_road(i32 road);
    void set_gloom(bool gloom);
    void set_position(const Vector2<float>& position);
    void set_scale(float scale);
    void set_fall_delay(float delay) { m_fall_delay = delay; }

    // Builds the missing sprites and places them all.
    void update_sprites();
    // Ticks the plate, ice, gloom and road sprites to the time.
    void update(int time);
    // Layer 1: the plate unless it is 3; 2: plate 3; 3: the road; 9: the ice, then the gloom.
    void draw(int layer, Artist& artist);
    // Asks the memory for the sprites draw would read in the layer; a hint only.
    void prefetch(int layer) const;
    // Clears the gloom with the "effects.gloom_disappear" effect merged into the gloom sprite, and
    // raises the field's gloom flag; nothing without gloom or its sprite.
    void clear_gloom(Field& field);
    // A fleeting clone of the plate state's blink prototype under the plate sprite.
    void blink();
    // One step of the tumble off the screen; the first call draws the velocity and spin.
    void fall(int dt_ms);

    i32 clean = 0;
    SharedPtr<Token> m_token;
    i32 m_plate = 0;
    i32 m_ice = 0;
    i32 m_road = 0;
    bool m_gloom = false;
    Vector2<float> m_position{0.0f, 0.0f};
    float m_scale = 1.0f;
    float m_angle = 0.0f;
    float m_spin = 0.0f;
    bool m_falling = false;
    Vector2<float> m_velocity{0.0f, 0.0f};
    float m_fall_delay = 0.0f;
    SharedPtr<Sprite> m_plate_sprite;
    SharedPtr<Sprite> m_ice_sprite;
    SharedPtr<Sprite> m_gloom_sprite;
    SharedPtr<Sprite> m_road_sprite;
    i32 m_variation = 0;
};

} // namespace tev

TEV_TYPE_NAME(tev::Cell, "class tev::Cell");
