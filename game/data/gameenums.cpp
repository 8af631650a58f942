/*
 * Gives the six game enumerations their text form. Each stream operator hands its value to the
 * shared enumeration reader or writer, which works by the name table that register_game_types
 * fills for that type. Registration must therefore come before the first read or write by name,
 * including the load of the game data.
 */
#include "game/data/gameenums.h"

#include "engine/base/enumdesc.h"
#include "engine/base/tstream.h"
#include "game/data/registergame.h"

namespace tev {

TStream& operator<<(TStream& s, GameState v) { return rtti::write_enum(s, v); }
TStream& operator>>(TStream& s, GameState& v) { return rtti::read_enum(s, v); }
TStream& operator<<(TStream& s, GameRules v) { return rtti::write_enum(s, v); }
TStream& operator>>(TStream& s, GameRules& v) { return rtti::read_enum(s, v); }
TStream& operator<<(TStream& s, GameKind v) { return rtti::write_enum(s, v); }
TStream& operator>>(TStream& s, GameKind& v) { return rtti::read_enum(s, v); }
TStream& operator<<(TStream& s, Powerup v) { return rtti::write_enum(s, v); }
TStream& operator>>(TStream& s, Powerup& v) { return rtti::read_enum(s, v); }
TStream& operator<<(TStream& s, CargoType v) { return rtti::write_enum(s, v); }
TStream& operator>>(TStream& s, CargoType& v) { return rtti::read_enum(s, v); }
TStream& operator<<(TStream& s, SpellType v) { return rtti::write_enum(s, v); }
TStream& operator>>(TStream& s, SpellType& v) { return rtti::read_enum(s, v); }

// Defined beside the enumerations' readers, which every user of the game data links, so the block
// is present wherever the game's types are.
void register_game_types()
{
    using rtti::register_enum;
    register_enum<GameState>({{"fail", gs_fail}, {"win", gs_win}});
    register_enum<GameRules>({{"normal", gr_normal}, {"trail", gr_trail}, {"fight", gr_fight}});
    register_enum<GameKind>({{"relaxed", gk_relaxed}, {"normal", gk_normal}});
    // The relax_clock name is needed although the player never holds that powerup: through it the
    // skin's "powerups" section fills slot 6, which GameData::powerup gives for the clock in
    // relaxed play.
    register_enum<Powerup>({{"hammer", pu_hammer},
                            {"clock", pu_clock},
                            {"bomb", pu_bomb},
                            {"nippers", pu_nippers},
                            {"shocker", pu_shocker},
                            {"frog", pu_frog},
                            {"relax_clock", pu_relax_clock}});
    // Each name is paired with its value, so the order here is free: "powerup" stands last but has
    // the value 1.
    register_enum<CargoType>({{"none", ct_none},
                              {"gold", ct_gold},
                              {"attack", ct_attack},
                              {"heal", ct_heal},
                              {"mana", ct_mana},
                              {"powerup", ct_powerup}});
    register_enum<SpellType>({{"none", st_none}, {"aura", st_aura}});
}

} // namespace tev
