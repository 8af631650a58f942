// A level's start on a loaded board, a saved field's resume, and the kinds the level draws from
// the profile's known token kinds.
#include <algorithm>
#include <cstdlib>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/base/crtrand.h"
#include "engine/render/font.h"
#include "engine/render/texture.h"
#include "engine/res/res.h"
#include "engine/skin/skinreader.h"
#include "game/data/gamedata.h"
#include "game/data/gamerecords.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
#include "game/field/field.h"

namespace tev {

namespace {

// Fight levels scale the sides by the game kind's record, in integer divisions.
void scale_fighters(Field& f, const Profile& profile)
{
    const GameKindData& r = GameData::kind(profile.m_game_kind);
    Field::Fighter& player = f.m_fighters[0];
    Field::Fighter& enemy = f.m_fighters[1];
    player.current = profile.m_health_rate * r.m_player_health / 100;
    enemy.current = r.m_enemy_health * enemy.health / 100;
    enemy.iq = r.m_enemy_iq * enemy.iq / 100;
}

void complete_generation(Field& f)
{
    auto left = [&f] { return f.m_kind_count - static_cast<int>(f.m_generation.size()); };
    if (f.m_rules == gr_fight) {
        f.add_kinds(ct_attack, 1);
        f.add_kinds(ct_heal, 1);
        f.add_kinds(ct_mana, 1);
    } else {
        f.add_kinds(ct_powerup, 1);
        f.add_kinds(ct_gold, std::min(left(), 3));
    }
    f.add_kinds(ct_none, left());
}

const CargoData* cargo_of(const GameData& data, StrCache kind)
{
    const auto it = data.m_cargo.find(kind);
    return it == data.m_cargo.end() ? nullptr : &it->second;
}

// Loads the sample or font a handle names unless it is loaded, so that the frame that first plays
// or shows it opens no file. A file that is not there is left to its first use to report.
void preload(const ResHandleBase& handle)
{
    Res* res = Res::instance();
    if (!res || handle.name().empty() || handle.is_loaded())
        return;
    FilePath name = handle.name();
    if (res->find_file(name))
        handle.resolve();
}

void preload_sound(StrCache id)
{
    if (const SoundData* sound = GameData::sound(id))
        preload(sound->m_sample);
}

void preload_talk(StrCache id)
{
    if (const TalkData* talk = GameData::talk(id); talk && !talk->m_sound.empty())
        preload_sound(talk->m_sound);
}

// The samples and fonts of a sprite tree made already (the game data's effects); textures stay lazy.
void preload_sprite(Sprite* sprite)
{
    if (!sprite)
        return;
    static const StrCache k_sample = rtti::TypeName<Sample>::get();
    static const StrCache k_font = rtti::TypeName<Font>::get();
    sprite->enum_resources([](ResHandleBase& handle) {
        if (handle.type() == k_sample || handle.type() == k_font)
            preload(handle);
    });
}

// Everything the field's frames may play in this level, and the font of its floating texts, loaded
// before its first frame: the level's own sounds, the named sounds and talks its rules and items
// play, and the powerups' effects.
void preload_level_sounds(const Field& f)
{
    for (const SampleVariants& list : f.m_explode_token_samples)
        for (const ResHandle<Sample>& sample : list)
            preload(sample);
    for (const SampleVariants* list : {&f.m_explode_samples, &f.m_explode_tones})
        for (const ResHandle<Sample>& sample : *list)
            preload(sample);
    for (const ResHandle<Sample>* sample :
         {&f.m_plate_sample, &f.m_chain_sample, &f.m_liana_sample, &f.m_gloom_sample, &f.m_select_sample,
          &f.m_swap_sample, &f.m_mismatch_sample, &f.m_win_sample, &f.m_fail_sample})
        preload(*sample);
    if (!GameData::instance())
        return;
    // The stalemate strike, the items' sounds (blocks, prizes, liana) and the talks of the board.
    for (const char* id : {"earthquake", "take_thing", "stone_fall", "prize_appear", "open_light2", "liana_grow"})
        preload_sound(StrCache(id));
    for (const char* id : {"m3_first_prize", "m3_nippers_fail", "powerup_not_ready"})
        preload_talk(StrCache(id));
    if (!f.m_bad_talk.empty())
        preload_talk(f.m_bad_talk);
    if (f.m_rules == gr_fight) {
        for (const char* id : {"extra_move", "shield_reflect", "shield_appear"})
            preload_sound(StrCache(id));
        for (const char* id : {"m3_fight_wait", "m3_fight_4x"})
            preload_talk(StrCache(id));
    } else {
        for (const char* id : {"use_bonus_time", "bonus_unready", "use_bonus_hammer", "use_bonus_dynamite",
                               "use_bonus_shocker", "use_bonus_frog"})
            preload_sound(StrCache(id));
        for (PowerupData& powerup : GameData::instance()->m_powerups)
            for (PowerupLevel& level : powerup.m_levels)
                preload_sprite(level.m_effect.get());
    }
    if (f.m_rules == gr_trail) {
        // The train's strikes, one sound per bomb level, and their effects.
        const std::vector<PowerupLevel>& bombs = GameData::powerup(pu_bomb).m_levels;
        for (std::size_t level = 1; level < bombs.size(); ++level) {
            preload_sound(StrCache("head_power" + std::to_string(level)));
            preload_sprite(bombs[level].m_effect.get());
        }
    }
    // The floating texts' font, read from the skin without making the sprite.
    static const SkinPath k_font("effects.floating_text.font");
    if (skin_node_exists(k_font, true)) {
        ResHandle<Font> font("");
        read_skin_value(k_font, font);
        preload(font);
    }
}

// Loads the textures and fonts of an effect prototype that are not loaded, for the rest of the
// level.
void hold_textures(Field& f, const SharedPtr<Sprite>& prototype)
{
    if (!prototype)
        return;
    static const StrCache k_texture = rtti::TypeName<Texture>::get();
    static const StrCache k_font = rtti::TypeName<Font>::get();
    Field::HeldTextures& held = f.m_effect_textures;
    bool any = false;
    prototype->enum_resources([&](ResHandleBase& handle) {
        if ((handle.type() != k_texture && handle.type() != k_font) || handle.name().empty() || handle.is_loaded())
            return;
        handle.resolve();
        if (handle.is_loaded()) {
            held.handles.push_back(&handle);
            any = true;
        }
    });
    if (any)
        held.prototypes.push_back(prototype);
}

// The effects a strike shows by the dozen: the powerups' at the profile's levels (every bomb level
// on a trail, whose head strikes with them), the shocker's beam, the plates' hits and the floating
// texts of the cargo it takes. A texture or font that cannot be loaded is left to the first frame
// that shows it, as before.
void hold_effect_textures(Field& f)
{
    Res* res = Res::instance();
    const GameData* data = GameData::instance();
    if (!res || !data)
        return;
    const Res::ScopedFallback quiet(*res, [](const ResKey&, SharedPtr<ResRecord>& record, const std::string&) {
        record = SharedPtr<ResRecord>();
        return true;
    });
    if (f.m_rules != gr_fight) {
        const Profile* profile = Profile::current();
        for (int p = 0; profile && p < Profile::owned_powerups; ++p) {
            const std::vector<PowerupLevel>& levels = GameData::powerup(static_cast<Powerup>(p)).m_levels;
            const int level = profile->m_powerups[static_cast<std::size_t>(p)].level;
            if (level > 0 && static_cast<std::size_t>(level) < levels.size())
                hold_textures(f, levels[static_cast<std::size_t>(level)].m_effect);
        }
        if (f.m_rules == gr_trail) {
            const std::vector<PowerupLevel>& bombs = GameData::powerup(pu_bomb).m_levels;
            for (std::size_t level = 1; level < bombs.size(); ++level)
                hold_textures(f, bombs[level].m_effect);
        }
        static const SkinPath k_beam("effects.shocker_beam");
        if (skin_node_exists(k_beam, true))
            hold_textures(f, sprite_prototype(k_beam));
    }
    for (const PlateData& plate : data->m_plates)
        for (const SharedPtr<Sprite>& hit : plate.m_destroy)
            hold_textures(f, hit);
    static const SkinPath k_floating("effects.floating_text");
    if (skin_node_exists(k_floating, true))
        hold_textures(f, sprite_prototype(k_floating));
}

// A strike's frames make hundreds of tokens and effects at once. Heap pages are mapped on their
// first touch, each fault costing a frame more than its work: before the first frame, 4 MB of heap
// is touched and given back to the allocator, which keeps freed pages instead of returning them
// to the system for a later frame to fault in again.
constexpr int k_spares_at_start = 256;

void reserve_heap()
{
#if defined(__GLIBC__)
    static const bool keeps = mallopt(M_TRIM_THRESHOLD, 256 << 20) != 0;
    (void)keeps;
    constexpr std::size_t k_block = 64 << 10; // below the size glibc maps apart from the heap
    constexpr int k_blocks = 64;
    std::vector<void*> blocks;
    blocks.reserve(k_blocks);
    for (int i = 0; i < k_blocks; ++i) {
        auto* block = static_cast<volatile char*>(std::malloc(k_block));
        if (!block)
            break;
        for (std::size_t at = 0; at < k_block; at += 4096)
            block[at] = 0;
        blocks.push_back(const_cast<char*>(block));
    }
    for (void* block : blocks)
        std::free(block);
#endif
}

} // namespace

void Field::start_new()
{
    Profile* profile = Profile::current();
    m_start_gold = profile ? profile->m_gold[0] : 0;
    if (m_rules == gr_normal) {
        const int prizes = static_cast<int>(mission().m_prizes.size());
        for (int i = 0; i < prizes; ++i)
            Quest::reset_prize(m_level, i);
    }
    // Items that a level start adds are told too: the loop reads the list's end afresh.
    for_each_item([](Item* item) { item->on_level_start(); });
    purge_items();
    if (m_rules == gr_trail)
        place_train();
    if (m_rules == gr_fight && profile)
        scale_fighters(*this, *profile);
    complete_generation(*this);
    fill({0, 0, m_size.x, m_size.y}, [](int, int) { return true; });
    m_initial_plates = count_plates();
    m_initial_blocks = m_blocks;
    m_initial_gloom = count_gloom_cells();
    m_initial_liana = count_ice_cells();
    m_halfway_done = false;
    for (const SharedPtr<Cell>& c : m_cells)
        if (c)
            c->clean = 0;
    preload_level_sounds(*this);
    hold_effect_textures(*this);
    stock_spare_tokens(k_spares_at_start);
    reserve_heap();
    set_state(gs_fly_in);
}

void Field::resume()
{
    preload_level_sounds(*this);
    hold_effect_textures(*this);
    stock_spare_tokens(k_spares_at_start);
    reserve_heap();
    build_border(false);
    if (m_rules == gr_trail)
        view_ahead_of_head();
    set_state(gs_border_in);
}

Field::HeldTextures::~HeldTextures()
{
    for (ResHandleBase* handle : handles)
        handle->release();
}

void Field::add_kinds(CargoType type, int count)
{
    const Profile* profile = Profile::current();
    const GameData* data = GameData::instance();
    if (!profile || !data)
        return;
    std::vector<StrCache> candidates;
    for (const StrCache& kind : profile->m_known_tokens) {
        const CargoData* cargo = cargo_of(*data, kind);
        // A kind the level already draws would only weigh double and leave the board a kind short.
        const bool listed =
            std::any_of(m_generation.begin(), m_generation.end(), [&](const auto& g) { return g.first == kind; });
        if (cargo && cargo->m_type == type && !listed)
            candidates.push_back(kind);
    }
    crt_random_shuffle(candidates.begin(), candidates.end());
    auto score = [&](StrCache kind) {
        const CargoData& cargo = *cargo_of(*data, kind);
        const bool colour_new = std::none_of(m_generation.begin(), m_generation.end(), [&](const auto& g) {
            const CargoData* other = cargo_of(*data, g.first);
            return other && other->m_color == cargo.m_color;
        });
        return 10 * cargo.m_count + (colour_new ? 5 : 0);
    };
    for (int i = 0; i < count && !candidates.empty(); ++i) {
        auto best = candidates.begin();
        int best_score = score(*best);
        for (auto it = best + 1; it != candidates.end(); ++it) {
            const int s = score(*it);
            if (s > best_score) {
                best = it;
                best_score = s;
            }
        }
        m_generation.emplace_back(*best, 100);
        candidates.erase(best);
    }
}

} // namespace tev
