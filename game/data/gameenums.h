#pragma once

// The six enumerations the field, the game data, the profile and the screens share. Each is a
// 32-bit value read and written by name in the skin and the console through its name table
// (registered by register_game_types, game/data/registergame.h); a name that is not in the table
// fails in the enumeration descriptor, and so does writing a value without a name.

#include "engine/base/typedesc.h"
#include "engine/base/types.h"

namespace tev {

class TStream;

// The states of a match-3 level, in the order it passes through them; play rules run below
// gs_fail. Only the outcome (fail, win) has a text name. A mission's result is the state its
// level ended in: gs_play while undecided.
enum GameState : i32 {
    gs_fly_in = 0, // normal rules: the cells fly to their homes
    gs_border_in = 1, // the border is built and the light sweeps in
    gs_play = 2, // the board is played; the player's turn in fight rules
    gs_opponent = 3, // fight rules: the computer's turn
    gs_fail = 4,
    gs_win = 5,
    gs_border_out = 6, // after the owner has shown the result
    gs_fall_out = 7, // not in trail rules: the cells fall off the screen
    gs_gone = 8,
};

enum GameRules : i32 {
    gr_normal = 0,
    gr_trail = 1,
    gr_fight = 2,
};

// The player's difficulty, kept in the profile.
enum GameKind : i32 {
    gk_relaxed = 0,
    gk_normal = 1,
};

// relax_clock is not a powerup of the player: it names the record that stands for the clock while
// the profile's game kind is relaxed.
enum Powerup : i32 {
    pu_hammer = 0,
    pu_clock = 1,
    pu_bomb = 2,
    pu_nippers = 3,
    pu_shocker = 4,
    pu_frog = 5,
    pu_relax_clock = 6,
};
inline constexpr int powerup_count = 7;

// What a cargo token gives when it reaches the bottom of the field.
enum CargoType : i32 {
    ct_none = -1,
    ct_gold = 0,
    ct_powerup = 1,
    ct_attack = 2,
    ct_heal = 3,
    ct_mana = 4,
};

enum SpellType : i32 {
    st_none = -1,
    st_aura = 0,
};
inline constexpr int spell_count = 1;

TStream& operator<<(TStream& s, GameState v);
TStream& operator>>(TStream& s, GameState& v);
TStream& operator<<(TStream& s, GameRules v);
TStream& operator>>(TStream& s, GameRules& v);
TStream& operator<<(TStream& s, GameKind v);
TStream& operator>>(TStream& s, GameKind& v);
TStream& operator<<(TStream& s, Powerup v);
TStream& operator>>(TStream& s, Powerup& v);
TStream& operator<<(TStream& s, CargoType v);
TStream& operator>>(TStream& s, CargoType& v);
TStream& operator<<(TStream& s, SpellType v);
TStream& operator>>(TStream& s, SpellType& v);

} // namespace tev

TEV_TYPE_NAME(tev::GameState, "enum tev::GameState");
TEV_TYPE_NAME(tev::GameRules, "enum tev::GameRules");
TEV_TYPE_NAME(tev::GameKind, "enum tev::GameKind");
TEV_TYPE_NAME(tev::Powerup, "enum tev::Powerup");
TEV_TYPE_NAME(tev::CargoType, "enum tev::CargoType");
TEV_TYPE_NAME(tev::SpellType, "enum tev::SpellType");
